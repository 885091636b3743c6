// The whole step pinned to the bit: a fixed drive on the bundled map must leave the world in the
// state whose hash is written below, on every machine and in every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ios>
#include <sstream>
#include <string>

#include "tests/determinism.h"

namespace {

// The hash of the drive on maps/sensors.jpg. It changes only with the map or the step's
// results; a new value here is a behaviour change and must be explained.
constexpr std::uint64_t EXPECTED_HASH = 0x6fe38e971491e2efULL;

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value << "ULL";
    return out.str();
}

TEST(Determinism, TheFixedDriveOnTheBundledMapEndsInTheKnownState) {
    RobotWorld world{SensorImage(ROBOTNAV_SOURCE_DIR "/maps/sensors.jpg")};
    testing::internal::CaptureStdout();
    const std::uint64_t hash = driveTimelineHash(world);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(hex(hash), hex(EXPECTED_HASH)) << "the drive ended in a different state";
    int steps = 0;
    for (const DriveLeg& leg : driveTimeline()) steps += leg.steps;
    std::printf("drive of %d steps: %zu bytes of collision lines, hash %s\n", steps, printed.size(),
                hex(hash).c_str());
}

}  // namespace
