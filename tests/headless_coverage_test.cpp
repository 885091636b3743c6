// coverage.csv and the summary's reachable members: the counts of the marks a row gives, the rows'
// times, and the times at which the reachable share first reached each mark, on painted maps whose
// reachable cells are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "session/coverage_file.h"
#include "session/mark_counts.h"
#include "session/run_outputs.h"
#include "tests/held_keys.h"
#include "tests/map_painter.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

// The counts of the whole grid, cell by cell, from the map's own blocked rule.
MarkCounts plainCounts(const RobotWorld& world) {
    MarkCounts counts;
    for (int y = 0; y < world.height; ++y)
        for (int x = 0; x < world.width; ++x) {
            const std::uint8_t mark = world.known.at(x, y);
            counts.free += mark == MARK_FREE;
            counts.track += mark == MARK_ROBOT;
            counts.obstacle += mark == MARK_OBSTACLE;
            if (blocked(world.obstacleValue(x, y))) continue;
            ++counts.floor;
            counts.floorSeen += mark == MARK_FREE || mark == MARK_ROBOT;
        }
    return counts;
}

// Counted many cells at a time, the counts are the cell-by-cell ones: grids shorter than the
// counting lane, exactly one lane, one with a tail, and many lanes, holding every mark and bytes
// no mark has, over maps with blues either side of the blocked bound.
TEST(MarkCountsTest, AreTheCellByCellCountsWhateverTheGridsSize) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{10, 4}, Size{16, 15}, Size{17, 16}, Size{61, 59}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        std::uint32_t state = 2026u;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 24;
        };
        RobotWorld world = MapPainter(size.width, size.height, 0)
                               .each(MapPainter::BLUE, [&](int, int) { return 126 + next() % 4; })
                               .build();
        const std::uint8_t marks[] = {MARK_UNKNOWN, MARK_FREE, MARK_ROBOT, MARK_OBSTACLE, 1, 4,
                                      255};
        for (std::uint8_t& cell : world.known.cells) cell = marks[next() % 7];
        const MarkCounts counts = markCounts(world.known, freeFloor(world));
        const MarkCounts plain = plainCounts(world);
        EXPECT_EQ(counts.free, plain.free);
        EXPECT_EQ(counts.track, plain.track);
        EXPECT_EQ(counts.obstacle, plain.obstacle);
        EXPECT_EQ(counts.floor, plain.floor);
        EXPECT_EQ(counts.floorSeen, plain.floorSeen);
        EXPECT_GT(plain.floorSeen, 0);
        EXPECT_LT(plain.floor, static_cast<long long>(world.known.cells.size()));
    }
}

// The counts the step keeps as it marks are the whole grid's, step after step, and the cells it
// lists as seen first those it turned free or track: on the bundled
// map driven through its walls and on a small map of grey and solid walls, driven out over its
// edge and back, where the axle's track crosses blocked cells that the fan then marks obstacles;
// and in a copy of a world, which steps on from the counts it was made with.
TEST(MarkCountsTest, TheStepKeepsTheWholeGridsCounts) {
    struct Leg {
        const char* keys;
        int steps;
    };
    const Leg legs[] = {{"uo", 900}, {"ul", 120}, {"uo", 700},
                        {"jl", 500}, {"o", 200},  {"uo", 1200}};
    const int copiedAfter = 3;  // legs
    const std::function<RobotWorld()> maps[] = {
        [] { return RobotWorld(SensorImage(ROBOTNAV_SOURCE_DIR "/maps/sensors.jpg")); },
        [] {
            return MapPainter(300, 300, 26)
                .paint(183, 195, 0, 300, 255)
                .paint(30, 270, 200, 206, 128)
                .paint(60, 66, 15, 170, 127)
                .paint(200, 300, 100, 112, 100)
                .build();
        }};
    for (const auto& makeWorld : maps) {
        RobotWorld world = makeWorld();
        SCOPED_TRACE(std::to_string(world.width) + " x " + std::to_string(world.height));
        const std::vector<std::uint8_t> floor = freeFloor(world);
        long long step = 0;
        // Cells whose track the fan marked an obstacle in a later step.
        long long tracksSeenBlocked = 0;
        const auto drive = [&](RobotWorld& w, const Leg& leg) {
            for (int i = 0; i < leg.steps; ++i, ++step) {
                const std::vector<std::uint8_t> before = w.known.cells;
                w.advance(STEP_SECONDS, heldDriveKeys(leg.keys));
                ASSERT_TRUE(w.known.counts == markCounts(w.known, floor)) << "step " << step;
                // The cells seen first are those the step turned free or track, each once (the
                // axle's track on a blocked cell, seen blocked later in the step, among them).
                std::vector<std::uint32_t> seenFirst;
                for (std::size_t c = 0; c < before.size(); ++c) {
                    const std::uint8_t now = w.known.cells[c];
                    tracksSeenBlocked += before[c] == MARK_ROBOT && now == MARK_OBSTACLE;
                    if (MarkCounts::seen(now) && !MarkCounts::seen(before[c]))
                        seenFirst.push_back(std::uint32_t(c));
                }
                std::vector<std::uint32_t> listed;
                for (const std::uint32_t c : w.known.newlySeen) {
                    ASSERT_FALSE(MarkCounts::seen(before[c])) << "step " << step;
                    if (MarkCounts::seen(w.known.cells[c]) || w.known.cells[c] == MARK_OBSTACLE)
                        listed.push_back(c);
                }
                std::sort(listed.begin(), listed.end());
                ASSERT_EQ(listed.size(), w.known.newlySeen.size()) << "step " << step;
                listed.erase(std::remove_if(listed.begin(), listed.end(),
                                            [&](std::uint32_t c) {
                                                return !MarkCounts::seen(w.known.cells[c]);
                                            }),
                             listed.end());
                ASSERT_EQ(listed, seenFirst) << "step " << step;
            }
        };
        for (int k = 0; k < copiedAfter; ++k) ASSERT_NO_FATAL_FAILURE(drive(world, legs[k]));
        RobotWorld copy = world;
        for (int k = copiedAfter; k < int(std::size(legs)); ++k) {
            ASSERT_NO_FATAL_FAILURE(drive(world, legs[k]));
            ASSERT_NO_FATAL_FAILURE(drive(copy, legs[k]));
        }
        EXPECT_GT(tracksSeenBlocked, 0);
    }
}

// A scratch file, removed at the end.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        char name[] = "/tmp/coverage-file-test-XXXXXX";
        path = mkdtemp(name);
        path += "/coverage.csv";
    }
    ~ScratchFile() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
    std::string text() const {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
};

// A 60 by 60 map (cells of 0.05 world units) and a room of 10 by 10 free cells inside walls one
// cell thick around the default start's cell (30, 30): columns and rows 25 to 34 inside.
void walledRoom(MapPainter& p) {
    p.paint(24, 36, 24, 25, 255).paint(24, 36, 35, 36, 255);
    p.paint(24, 25, 24, 36, 255).paint(35, 36, 24, 36, 255);
}

// Marks cell (x, y) as a step would, its counts and the cells seen first following.
void mark(RobotWorld& world, int x, int y, std::uint8_t m) {
    world.known.mark(world.view().index({x, y}), m, !blocked(world.obstacleValue(x, y)));
}

// Marks the first `count` cells of the room free, row by row: all lie within what a step from
// the default start can mark, where the reachable count looks.
void markRoom(RobotWorld& world, int count) {
    for (int i = 0; i < count; ++i) mark(world, 25 + i % 10, 25 + i / 10, MARK_FREE);
}

const char* const HEADER =
    "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share,path_length\n";

// The reachable cells are counted from the start's cell through free cells sharing an edge, and
// the summary says so, not the free floor's count; a share is reached at the end of the first step
// whose count is at least that share of them, exactly.
TEST(CoverageFileTest, TheSharesAreReachedOfTheCellsJoinedToTheStartAtTheirFirstStep) {
    struct Case {
        const char* name;
        std::function<void(MapPainter&)> paint;
        long long reachable;
        // The steps at whose end each share is reached, as the room is marked by the steps
        // (after step n, the first marked[n] cells of the room are free).
        std::array<long long, SHARE_MARKS.size()> steps;
    };
    const std::vector<int> marked = {49, 50, 74, 75, 89, 90, 100};
    const Case cases[] = {
        {"closed room", walledRoom, 100, {2, 4, 6}},
        {"a one-cell gap in the wall joins the room to the floor outside",
         [](MapPainter& p) {
             walledRoom(p);
             p.paint(35, 36, 30, 31, 0);
         },
         3600 - 44 + 1,
         {-1, -1, -1}},
        {"a corner of the room meets the outside only diagonally",
         [](MapPainter& p) {
             walledRoom(p);
             p.paint(36, 60, 35, 36, 255).paint(35, 36, 36, 60, 255);
             p.paint(34, 35, 34, 35, 0);
         },
         100,
         {2, 4, 6}},
        {"blocked start", [](MapPainter& p) { p.paint(30, 31, 30, 31, 255); }, 0, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPainter painter(60, 60, 0);
        c.paint(painter);
        RobotWorld world = painter.build();
        CoverageFile coverage;
        coverage.begin(world);
        const ScratchFile file;
        std::FILE* out = createTemporaryFile(file.path);
        ASSERT_NE(out, nullptr);
        coverage.open(out);
        for (std::size_t n = 0; n < marked.size(); ++n) {
            markRoom(world, marked[n]);
            coverage.add(world, static_cast<long long>(n));
        }
        ASSERT_EQ(coverage.close(world, static_cast<long long>(marked.size())), "");
        RunSummary summary;
        coverage.report(world, summary);
        EXPECT_EQ(summary.reachableCells, c.reachable);
        EXPECT_EQ(summary.stepsToShare, c.steps);
        EXPECT_DOUBLE_EQ(summary.reachableSeenShare,
                         c.reachable > 0 ? 100.0 / double(c.reachable) : 0.0);
        // One row, at the end: 0.07 s.
        const MarkCounts counts = plainCounts(world);
        char row[128];
        std::snprintf(row, sizeof row, "0.07,100,0,0,%.6f,%.6f,0.000000\n", counts.floorSeenShare(),
                      summary.reachableSeenShare);
        EXPECT_EQ(file.text(), HEADER + std::string(row));
    }
}

// A row at the end of each whole second, each with that moment's counts, and one at the end of
// the run unless the run ended on a whole second: a run of no step has its end row alone.
TEST(CoverageFileTest, HasARowEachSecondAndOneAtTheEnd) {
    struct Case {
        long long steps;
        const char* times;
    };
    for (const Case& c :
         {Case{0, "0.00 "}, Case{99, "0.99 "}, Case{100, "1.00 "}, Case{101, "1.00 1.01 "},
          Case{250, "1.00 2.00 2.50 "}, Case{300, "1.00 2.00 3.00 "}}) {
        SCOPED_TRACE(c.steps);
        MapPainter painter(60, 60, 0);
        walledRoom(painter);
        RobotWorld world = painter.build();
        // A track cell in the room from the start; after step n, n / 10 of the room's other cells
        // free (99 at most), and from step 150 on an obstacle seen on the wall. The left wheel
        // goes by (1.5, 2) and back, step by step, the right one stands: the axle's midpoint goes
        // 1.25 a step, exactly.
        mark(world, 34, 34, MARK_ROBOT);
        CoverageFile coverage;
        coverage.begin(world);
        const ScratchFile file;
        std::FILE* out = createTemporaryFile(file.path);
        ASSERT_NE(out, nullptr);
        coverage.open(out);
        for (long long n = 0; n < c.steps; ++n) {
            markRoom(world, int(std::min<long long>(n / 10, 99)));
            if (n == 150) mark(world, 24, 30, MARK_OBSTACLE);
            const float way = n % 2 == 0 ? 1.0f : -1.0f;
            world.leftWheel.x += 1.5f * way;
            world.leftWheel.y += 2.0f * way;
            coverage.add(world, n);
        }
        ASSERT_EQ(coverage.close(world, c.steps), "");
        RunSummary summary;
        coverage.report(world, summary);
        EXPECT_EQ(summary.pathLength, 1.25 * double(c.steps));
        const std::string text = file.text();
        ASSERT_EQ(text.compare(0, std::string(HEADER).size(), HEADER), 0) << text;
        std::istringstream rows(text.substr(std::string(HEADER).size()));
        std::string row;
        std::string times;
        while (std::getline(rows, row)) {
            const std::string time = row.substr(0, row.find(','));
            times += time + " ";
            // The counts after the row's step, as they were then, over 3556 free cells of which
            // 100 are reachable.
            const long long steps = std::llround(std::stod(time) * 100);
            const long long free = steps == 0 ? 0 : std::min<long long>((steps - 1) / 10, 99);
            const long long seen = free + 1;
            char expected[128];
            std::snprintf(expected, sizeof expected, "%s,%lld,1,%d,%.6f,%.6f,%.6f", time.c_str(),
                          free, steps > 150 ? 1 : 0, double(seen) / 3556.0, double(seen) / 100.0,
                          1.25 * double(steps));
            EXPECT_EQ(row, expected);
        }
        EXPECT_EQ(times, c.times);
    }
}

}  // namespace
