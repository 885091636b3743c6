#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless/run_outputs.h"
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

}  // namespace
