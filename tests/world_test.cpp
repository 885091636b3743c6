// The world model on maps made in memory: the obstacle test, the world-to-cell rule, the map
// picture, the marking rule and the initial state; and, in child processes, the construction
// from "sensors.jpg" in the working directory, with its load failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tests/map_painter.h"
#include "world/marks.h"
#include "world/robot_world.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A map whose pixel at (column, image row from the top) has the blue component blue(column, row)
// and red and green 0, or the red and green given.
MapPainter blueMap(int width, int height, const std::function<int(int, int)>& blue) {
    return std::move(MapPainter(width, height, 0).each(MapPainter::BLUE, blue));
}

MapPainter colourMap(int width, int height, int red, int green,
                     const std::function<int(int, int)>& blue) {
    return std::move(blueMap(width, height, blue)
                         .each(MapPainter::RED, [=](int, int) { return red; })
                         .each(MapPainter::GREEN, [=](int, int) { return green; }));
}

// A picture's lines without their newlines; fails unless it is 60 lines of 60 characters each.
std::vector<std::string> pictureLines(const std::string& picture) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < picture.size()) {
        std::size_t end = picture.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the picture's last line has no newline";
            end = picture.size();
        }
        lines.push_back(picture.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(lines.size(), 60u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].size(), 60u) << "line " << k;
        EXPECT_EQ(lines[k].find_first_not_of("X "), std::string::npos) << "line " << k;
    }
    return lines;
}

// ---- Obstacle value ----

TEST(ObstacleValue, IsTheBlueComponentWithRowZeroAtTheBottom) {
    // Top row first, as loaded: blue 0, 127, 128 on top and 255, 1, 200 at the bottom.
    const int blues[2][3] = {{0, 127, 128}, {255, 1, 200}};
    RobotWorld world =
        colourMap(3, 2, 90, 170, [&](int column, int row) { return blues[row][column]; }).build();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_DOUBLE_EQ(world.obstacleValue(x, y), blues[1 - y][x] / 255.0)
                << "x " << x << ", y " << y;
}

TEST(ObstacleValue, IsOneEverywhereOffTheImage) {
    RobotWorld world = MapPainter(5, 4, 0).build();
    const int offMap[][2] = {{-1, 0}, {5, 0}, {0, -1}, {0, 4},       {-1, -1},
                             {5, 4},  {4, 4}, {5, 3},  {INT_MIN, 0}, {0, INT_MAX}};
    for (const auto& p : offMap)
        EXPECT_EQ(world.obstacleValue(p[0], p[1]), 1.0) << p[0] << ", " << p[1];
    EXPECT_EQ(world.obstacleValue(4, 3), 0.0);
}

// Blocked from blue 128 up; red and green change nothing, in the value or in the picture.
TEST(ObstacleValue, BlockedFromBlue128WhateverRedAndGreen) {
    struct Pixel {
        int red, green, blue;
        bool blocked;
    };
    const Pixel pixels[] = {{255, 255, 127, false}, {0, 0, 128, true},      {255, 255, 0, false},
                            {0, 0, 255, true},      {128, 128, 127, false}, {127, 127, 128, true},
                            {255, 0, 127, false},   {0, 255, 128, true}};
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << "rgb " << p.red << " " << p.green << " " << p.blue);
        RobotWorld world =
            colourMap(1, 1, p.red, p.green, [&](int, int) { return p.blue; }).build();
        EXPECT_EQ(world.obstacleValue(0, 0) > 0.5, p.blocked);
        std::string line(60, p.blocked ? 'X' : ' ');
        for (const std::string& l : pictureLines(world.mapPicture())) EXPECT_EQ(l, line);
    }
}

// ---- World to cell ----

TEST(WorldToCell, TruncatesTowardZero) {
    struct Case {
        int width, height;
        float x, y;
        int column, row;
    };
    const Case cases[] = {
        {200, 100, 1.51f, 1.49f, 100, 49},
        {200, 100, 2.9f, 2.9f, 193, 96},
        {600, 10, -0.001f, 0.0f, 0, 0},
        {7, 5, -0.0001f, -0.0001f, 0, 0},
        {200, 100, -0.001f, -0.02f, 0, 0},
        // Toward zero, not down: -1.33 is column -1 and -66.7 is row -66.
        {200, 100, -0.02f, -2.0f, -1, -66},
        {200, 100, 0.0f, 2.999f, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " map, (" << c.x << ", " << c.y << ")");
        RobotWorld world = MapPainter(c.width, c.height, 0).build();
        Cell cell = world.view().cellOf(c.x, c.y);
        EXPECT_EQ(cell.column, c.column);
        EXPECT_EQ(cell.row, c.row);
    }
}

TEST(WorldToCell, PastTheFarEdgeIsOffTheMap) {
    RobotWorld world = MapPainter(13, 9, 0).build();
    Cell cell = world.view().cellOf(world.size + 0.001f, world.size + 0.001f);
    EXPECT_GE(cell.column, 13);
    EXPECT_GE(cell.row, 9);
    EXPECT_FALSE(world.known.contains(cell.column, cell.row));
}

// ---- Map picture ----

// A pseudo-random pattern of blocked pixels, the same on every run.
bool patternBlocked(int column, int row) {
    std::uint32_t h = (std::uint32_t(column) * 73856093u) ^ (std::uint32_t(row) * 19349663u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return (h >> 15) & 1;
}

TEST(MapPicture, SixtyBySixtyShowsEachImageRowBottomFirst) {
    // Image rows as they should print, top row first; all different, so no mix-up of rows
    // can go unseen.
    std::vector<std::string> imageRows(60);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c) imageRows[r] += patternBlocked(c, r) ? 'X' : ' ';
    ASSERT_EQ(std::set<std::string>(imageRows.begin(), imageRows.end()).size(), 60u);

    const MapPainter map =
        blueMap(60, 60, [](int c, int r) { return patternBlocked(c, r) ? 128 : 127; });
    std::vector<std::string> lines = pictureLines(map.build().mapPicture());
    ASSERT_EQ(lines.size(), 60u);
    for (int k = 0; k < 60; ++k) {
        EXPECT_EQ(lines[k], imageRows[59 - k])
            << "line " << k << " must show image row " << 59 - k << " from the top";
    }
}

TEST(MapPicture, SmallMapRepeatsColumnsAndRows) {
    // Two columns, three rows: top row X at the left, middle row free, bottom row X at the right.
    const bool blocked[3][2] = {{true, false}, {false, false}, {false, true}};
    const MapPainter map = blueMap(2, 3, [&](int c, int r) { return blocked[r][c] ? 255 : 0; });
    std::vector<std::string> lines = pictureLines(map.build().mapPicture());
    ASSERT_EQ(lines.size(), 60u);
    for (int k = 0; k < 60; ++k) {
        std::string expected = k < 20   ? std::string(30, ' ') + std::string(30, 'X')
                               : k < 40 ? std::string(60, ' ')
                                        : std::string(30, 'X') + std::string(30, ' ');
        EXPECT_EQ(lines[k], expected) << "line " << k;
    }
}

TEST(MapPicture, LargeMapNeverShowsItsRightmostColumnOrTopRow) {
    struct Size {
        int width, height;
    };
    for (Size s : {Size{61, 61}, Size{120, 90}, Size{200, 61}}) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        // Only the rightmost column and the top row are blocked.
        const MapPainter map = blueMap(
            s.width, s.height, [&](int c, int r) { return c == s.width - 1 || r == 0 ? 255 : 0; });
        for (const std::string& line : pictureLines(map.build().mapPicture()))
            EXPECT_EQ(line, std::string(60, ' '));
    }
    // The column just left of the rightmost one is sampled by the last picture column.
    const MapPainter map = blueMap(61, 61, [](int c, int) { return c == 59 ? 255 : 0; });
    for (const std::string& line : pictureLines(map.build().mapPicture()))
        EXPECT_EQ(line, std::string(59, ' ') + "X");
}

// ---- Marks ----

// One sensor sample's mark, as the sweeps make it: blocked (above 0.5, a blue byte of 128 or more)
// sets MARK_OBSTACLE over anything; free raises only a lower mark to MARK_FREE; cells off the grid
// are left alone.
void markSeen(RobotWorld& world, int column, int row, double value) {
    world.view().markSeen(world.known, {column, row}, value);
}

TEST(MarkSeen, RaisesFreeAndSetsObstacle) {
    struct Case {
        std::uint8_t before;
        double value;
        std::uint8_t after;
    };
    const Case cases[] = {
        {MARK_UNKNOWN, 0.0, MARK_FREE},
        {MARK_UNKNOWN, 1.0, MARK_OBSTACLE},
        {MARK_UNKNOWN, 0.5, MARK_FREE},
        {MARK_UNKNOWN, 127 / 255.0, MARK_FREE},
        {MARK_UNKNOWN, 128 / 255.0, MARK_OBSTACLE},
        {MARK_FREE, 0.0, MARK_FREE},
        {MARK_FREE, 1.0, MARK_OBSTACLE},
        {MARK_ROBOT, 0.0, MARK_ROBOT},
        {MARK_ROBOT, 0.3, MARK_ROBOT},
        {MARK_ROBOT, 0.6, MARK_OBSTACLE},
        {MARK_ROBOT, 1.0, MARK_OBSTACLE},
        {MARK_OBSTACLE, 0.0, MARK_OBSTACLE},
        {MARK_OBSTACLE, 1.0, MARK_OBSTACLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mark " << int(c.before) << ", value " << c.value);
        RobotWorld world = MapPainter(4, 3, 0).build();
        // Cell (2, 1) is at index 1 * 4 + 2; no other cell may change.
        std::vector<std::uint8_t> expected(12, MARK_UNKNOWN);
        world.known.cells[6] = c.before;
        markSeen(world, 2, 1, c.value);
        expected[6] = c.after;
        EXPECT_EQ(world.known.cells, expected);
    }
}

TEST(MarkSeen, DropsMarksOffTheGrid) {
    RobotWorld world = MapPainter(4, 3, 0).build();
    const int offGrid[][2] = {{-1, 0}, {4, 0}, {0, -1},      {0, 3},       {-1, -1}, {4, 3},
                              {4, 2},  {3, 3}, {INT_MIN, 0}, {0, INT_MAX}, {-1, 3}};
    for (const auto& p : offGrid) {
        markSeen(world, p[0], p[1], 1.0);
        markSeen(world, p[0], p[1], 0.0);
    }
    EXPECT_EQ(world.known.cells, std::vector<std::uint8_t>(12, MARK_UNKNOWN));
    // The corners are still on it.
    markSeen(world, 3, 2, 1.0);
    markSeen(world, 0, 0, 0.0);
    std::vector<std::uint8_t> expected(12, MARK_UNKNOWN);
    expected[11] = MARK_OBSTACLE;
    expected[0] = MARK_FREE;
    EXPECT_EQ(world.known.cells, expected);
}

// The ground's grey for every byte a mark could be, as both the texture (blink off) and the
// runner's learnt.png show it: the integer part of 255 * mark / 16, 255 from 16 on.
TEST(GroundGrey, IsTheMarkScaledToSixteenthsOfFullBrightness) {
    for (int mark = 0; mark < 256; ++mark)
        EXPECT_EQ(groundGrey(std::uint8_t(mark)), mark >= 16 ? 255 : (255 * mark) / 16) << mark;
}

// ---- Initial state ----

TEST(RobotWorldState, StartsWithTheRobotInTheMiddleAtRest) {
    RobotWorld world = blueMap(7, 5, [](int c, int r) { return c * 30 + r; }).build();
    EXPECT_EQ(world.width, 7);
    EXPECT_EQ(world.height, 5);
    EXPECT_EQ(world.map.width, 7);
    EXPECT_EQ(world.map.height, 5);
    EXPECT_EQ(world.known.width, 7);
    EXPECT_EQ(world.known.height, 5);
    EXPECT_EQ(world.known.cells, std::vector<std::uint8_t>(35, MARK_UNKNOWN));
    EXPECT_EQ(world.texture, std::vector<std::uint8_t>(35, 0));
    EXPECT_EQ(world.size, 3.0f);
    EXPECT_EQ(world.time, 0.0);
    EXPECT_EQ(world.leftWheel.x, 1.5f);
    EXPECT_EQ(world.leftWheel.y, 1.53f);
    EXPECT_EQ(world.leftWheel.z, 0.0f);
    // Half and 0.49 of the size, formed in double precision and stored as floats.
    EXPECT_EQ(world.rightWheel.x, float(3.0f * 0.5));
    EXPECT_EQ(world.rightWheel.y, float(3.0f * 0.49));
    EXPECT_EQ(world.rightWheel.z, 0.0f);
    EXPECT_EQ(world.rightWheel.x, 1.5f);
    EXPECT_EQ(world.rightWheel.y, 1.47f);
    EXPECT_EQ(world.leftSpeed, 0.0f);
    EXPECT_EQ(world.rightSpeed, 0.0f);
}

// ---- Construction from "sensors.jpg" ----

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary folder, removed with everything in it.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = testing::TempDir() + "world_test.XXXXXX";
        if (char* made = mkdtemp(pattern.data())) path = made;
        if (path.empty()) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct ChildRun {
    bool aborted = false;  // ended by SIGABRT
    bool exited = false;
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs `body` in a child process whose working directory is `folder`, with standard output and
// standard error going to files read back afterwards. The child ends with status 0 after `body`.
ChildRun runInFolder(const std::string& folder, const std::function<void()>& body) {
    TempFolder streams;
    const std::string outPath = streams.path + "/stdout", errPath = streams.path + "/stderr";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(120);
        if (chdir(folder.c_str()) != 0) _exit(121);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    ChildRun run;
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "waitpid: " << std::strerror(errno);
    run.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    run.exited = WIFEXITED(status);
    if (run.exited) run.exitStatus = WEXITSTATUS(status);
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

// The program's construction: the world is made once and never freed.
void constructWorld() {
    new RobotWorld();
}

void writeFile(const std::string& path, const Bytes& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// An uncompressed true-colour TGA, rows stored top first, of an RGB buffer given top row first.
Bytes tgaOf(const Bytes& rgb, int width, int height) {
    Bytes tga(18, 0);
    tga[2] = 2;  // uncompressed true colour
    tga[12] = std::uint8_t(width);
    tga[13] = std::uint8_t(width >> 8);
    tga[14] = std::uint8_t(height);
    tga[15] = std::uint8_t(height >> 8);
    tga[16] = 24;    // bits per pixel
    tga[17] = 0x20;  // first row at the top
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        tga.push_back(rgb[i + 2]);
        tga.push_back(rgb[i + 1]);
        tga.push_back(rgb[i]);
    }
    return tga;
}

TEST(RobotWorldLoad, FailureWritesTheReasonAndAbortsPrintingNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"no sensors.jpg", [](const std::string&) {},
         "Can't load sensor image file 'sensors.jpg': No such file or directory\n"},
        {"junk sensors.jpg",
         [](const std::string& folder) {
             writeFile(folder + "/sensors.jpg", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'});
         },
         "Can't load sensor image file 'sensors.jpg': Image not of any known type, or corrupt\n"},
        {"sensors.jpg a folder",
         [](const std::string& folder) { mkdir((folder + "/sensors.jpg").c_str(), 0700); },
         "Can't load sensor image file 'sensors.jpg': Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.prepare(folder.path);
        ChildRun run = runInFolder(folder.path, constructWorld);
        EXPECT_TRUE(run.aborted) << "exited " << run.exited << " with status " << run.exitStatus;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST(RobotWorldLoad, GoodMapPrintsItsPictureAndNothingElse) {
    // 75 by 45: columns and rows are both skipped and repeated by the sampling.
    const MapPainter map =
        colourMap(75, 45, 255, 7, [](int c, int r) { return patternBlocked(c, r) ? 200 : 40; });
    const Bytes rgb = map.rgb();
    TempFolder folder;
    writeFile(folder.path + "/sensors.jpg", tgaOf(rgb, 75, 45));
    ChildRun run = runInFolder(folder.path, constructWorld);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    std::string picture = map.build().mapPicture();
    EXPECT_NE(picture.find('X'), std::string::npos);
    EXPECT_NE(picture.find(' '), std::string::npos);
    pictureLines(run.out);
    EXPECT_EQ(run.out, picture);
}

}  // namespace
