#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session/output_folder.h"
#include "session/run_outputs.h"
#include "session/track_outputs.h"
#include "tests/map_painter.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

// learnt.png shows what the ground shows with the blink off: for every byte value a mark could
// take, the grey is the ground's grey for the cell's mark, the rows turned over so that the top
// row comes first as in the map image.
TEST(LearntGreysTest, AreTheGroundsGreysTopRowFirst) {
    const int width = 17;
    const int height = 16;
    RobotWorld world = MapPainter(width, height, 0).build();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) world.known.at(x, y) = std::uint8_t(y * width + x);
    const std::vector<std::uint8_t> greys = learntGreys(world);
    ASSERT_EQ(greys.size(), world.known.cells.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(greys[std::size_t(height - 1 - y) * width + x],
                      groundGrey(world.known.at(x, y)))
                << "mark " << int(world.known.at(x, y));
}

// The summary counts marks over the whole grid and the share of the map's free cells seen free
// or crossed, whatever marks the blocked cells hold.
TEST(RunSummaryTest, CountsTheMarksAndTheShareOfTheFreeFloorSeen) {
    RobotWorld world = MapPainter(10, 4, 0).paint(0, 10, 3, 4, 255).paint(0, 2, 0, 3, 127).build();
    // The top row is blocked; the two left columns below it have blue 127, still free (blocked
    // is from 128 on): 30 free cells, 6 of them seen free or crossed.
    world.known.at(5, 0) = MARK_FREE;
    world.known.at(6, 0) = MARK_FREE;
    world.known.at(0, 1) = MARK_FREE;
    world.known.at(1, 2) = MARK_FREE;
    world.known.at(7, 0) = MARK_ROBOT;
    world.known.at(8, 1) = MARK_ROBOT;
    world.known.at(3, 3) = MARK_OBSTACLE;
    world.known.at(4, 3) = MARK_OBSTACLE;
    world.known.at(5, 3) = MARK_FREE;  // a blocked cell: counted as free, not as free floor seen
    RunSummary summary;
    countMarks(world, summary);
    EXPECT_EQ(summary.cellsFree, 5);
    EXPECT_EQ(summary.cellsTrack, 2);
    EXPECT_EQ(summary.cellsObstacle, 2);
    EXPECT_DOUBLE_EQ(summary.freeSeenShare, 6.0 / 30.0);
}

// summary.json, one member a line: the start as --start takes it, the seed whole to 64 bits, and
// the time of each share reached in the runner's seconds, null where it never was.
TEST(RunSummaryTest, TheJsonHasOneMemberALineTheSharesTimesAndTheStart) {
    RunSummary s;
    s.steps = 1234;
    s.wallSeconds = 0.5;
    s.collisions = 3;
    s.pathLength = 1.0 / 3.0;
    s.cellsFree = 10;
    s.cellsTrack = 2;
    s.cellsObstacle = 4;
    s.freeSeenShare = 0.25;
    s.reachableCells = 48;
    s.reachableSeenShare = 0.75;
    s.stepsToShare = {5, 1234, -1};
    s.start = {0.125, 2.5, -90};
    s.seed = 18446744073709551615u;
    s.ended = "interrupted at step 1234";
    EXPECT_EQ(summaryJson(s),
              "{\n"
              "  \"steps\": 1234,\n"
              "  \"sim_seconds\": 12.34,\n"
              "  \"wall_seconds\": 0.500000,\n"
              "  \"realtime_factor\": 24.7,\n"
              "  \"collisions\": 3,\n"
              "  \"path_length\": 0.333333,\n"
              "  \"cells_free\": 10,\n"
              "  \"cells_track\": 2,\n"
              "  \"cells_obstacle\": 4,\n"
              "  \"free_seen_share\": 0.250000,\n"
              "  \"reachable_cells\": 48,\n"
              "  \"reachable_seen_share\": 0.750000,\n"
              "  \"seconds_to_share\": {\"0.5\": 0.05, \"0.75\": 12.34, \"0.9\": null},\n"
              "  \"start\": [0.125, 2.5, -90],\n"
              "  \"seed\": 18446744073709551615,\n"
              "  \"ended\": \"interrupted at step 1234\"\n"
              "}\n");
}

// The real-time factor as the summary lines and the progress line say it: whole from 1 on, and
// with its first two digits below, so that a run slower than real time does not say 0.
TEST(RunSummaryTest, SaysTheRealTimeFactorWholeOrWithItsDigitsBelowOne) {
    const struct {
        long long steps;
        double wallSeconds;
        const char* text;
    } cases[] = {
        {30000, 1.28, "234"}, {100, 1.0, "1"},    {100, 0.96, "1"},      {100, 4.0, "0.25"},
        {100, 3.0, "0.33"},   {1, 10.0, "0.001"}, {1000, 200.0, "0.05"}, {0, 0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(realtimeFactorText(c.steps, c.wallSeconds), c.text)
            << c.steps << " steps in " << c.wallSeconds << " s";
    RunSummary slow;
    slow.steps = 100;
    slow.wallSeconds = 8.0;
    EXPECT_NE(summaryText(slow, "out").find(" s: 0.12 times real time\n"), std::string::npos)
        << summaryText(slow, "out");
}

// The overlay's colours, as the README gives them: each background and mark, and the track from
// blue at its first step to magenta at its last, over whatever lies beneath.
TEST(TrackLayerTest, TheOverlayShowsEachMarkAndTheTrackFromItsFirstToItsLastColour) {
    const int side = 30;  // cells of 0.1 world units
    RobotWorld world = MapPainter(side, side, 0).paint(20, 30, 0, 30, 255).build();
    world.known.at(2, 20) = MARK_FREE;
    world.known.at(3, 20) = MARK_ROBOT;
    world.known.at(4, 20) = MARK_OBSTACLE;
    world.known.at(12, 5) = MARK_FREE;  // under the track
    TrackLayer layer(side, side, 3);
    const auto visit = [&](int x, int y, long long n, bool collided) {
        world.leftWheel.x = world.rightWheel.x = (x + 0.5f) * 0.1f;
        world.leftWheel.y = world.rightWheel.y = (y + 0.5f) * 0.1f;
        layer.add(world, n, collided);
    };
    visit(5, 5, 0, false);
    visit(12, 5, 1, false);
    visit(25, 5, 2, false);
    const std::vector<std::uint8_t> rgb = layer.overlay(world);
    ASSERT_EQ(rgb.size(), std::size_t(side) * side * 3);
    const auto colour = [&](int x, int y) {
        const std::uint8_t* p = &rgb[(std::size_t(side - 1 - y) * side + x) * 3];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    struct Case {
        int x, y;
        const char* what;
        const char* rgb;
    };
    const Case cases[] = {
        {1, 1, "free floor", "96,96,96"},
        {22, 1, "blocked", "32,32,40"},
        {2, 20, "seen free", "150,170,150"},
        {3, 20, "crossed by the axle", "200,200,170"},
        {4, 20, "seen blocked", "235,150,50"},
        {5, 5, "the first step's track", "40,110,255"},
        {12, 5, "the middle step's track, over a mark", "135,75,243"},
        {25, 5, "the last step's track, over a wall", "230,40,230"},
    };
    for (const Case& c : cases) EXPECT_EQ(colour(c.x, c.y), c.rgb) << c.what;

    // A collision is a red square, over the track, a cell or more on each side.
    visit(25, 5, 2, true);
    const std::vector<std::uint8_t> hit = layer.overlay(world);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint8_t* p = &hit[(std::size_t(side - 1 - (5 + dy)) * side + 25 + dx) * 3];
            EXPECT_EQ(p[0] * 65536 + p[1] * 256 + p[2], 0xff0000) << dx << "," << dy;
        }
}

// A scratch output folder, removed at the end.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/output-folder-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name) << text;
    }
    // "name=content ..." of the folder's files, by name.
    std::string contents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& name : names) {
            std::ostringstream text;
            text << std::ifstream(path + "/" + name).rdbuf();
            out += name + "=" + text.str() + " ";
        }
        return out;
    }
};

// The outputs of a run replace an earlier run's; when one cannot be written, the earlier file of
// its name goes too and no summary is put in place, so what is left is this run's alone.
TEST(OutputFolderTest, HoldsOneRunsOutputsEachWholeSummaryOnlyBesideAllOfThem) {
    struct Case {
        const char* name;
        const char* failing;  // the output that could not be written whole, or none
        const char* left;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"all written", "", "a=new-a b=new-b summary=new-summary ", {}},
        {"the first failed",
         "a",
         "b=new-b ",
         {"/a: full",
          "/summary: left out, as the "
          "outputs before it are not all there"}},
        {"the summary failed", "summary", "a=new-a b=new-b ", {"/summary: full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        for (const char* name : {"a", "b", "summary"})
            scratch.write(name, std::string("old-") + name);
        OutputFolder folder;
        ASSERT_EQ(folder.open(scratch.path), "");
        std::vector<OutputFolder::Output> outputs;
        for (const char* name : {"a", "b", "summary"}) {
            const bool fails = std::string(name) == c.failing;
            scratch.write(name + std::string(".part"), fails ? "cut" : std::string("new-") + name);
            outputs.push_back({name, fails ? "full" : ""});
        }
        std::vector<std::string> expected;
        for (const std::string& why : c.missing) expected.push_back(scratch.path + why);
        EXPECT_EQ(folder.publish(outputs), expected);
        EXPECT_EQ(scratch.contents(), c.left);
    }
}

// A folder that a run holds is refused to a second one until the first lets it go; a folder is
// made with its parents.
TEST(OutputFolderTest, IsRefusedWhileAnotherRunHoldsIt) {
    const ScratchFolder scratch;
    const std::string path = scratch.path + "/made/deep";
    {
        OutputFolder first;
        ASSERT_EQ(first.open(path), "");
        OutputFolder second;
        EXPECT_EQ(second.open(path), path + ": another run is writing into it");
    }
    OutputFolder after;
    EXPECT_EQ(after.open(path), "");
    scratch.write("file", "");
    OutputFolder underFile;
    EXPECT_EQ(underFile.open(scratch.path + "/file/out"),
              scratch.path + "/file/out: Not a directory");
}

}  // namespace
