// Long drives on the bundled map: the robot is driven into walls, through them, out across the
// map's edge and back, with a seeded random key schedule after a scripted start. After every
// step the whole state is checked against what must hold whatever the keys did: finite wheels,
// marks that only rise and only take the four mark values, and a collision line exactly when
// the axle proper lies on a blocked or off-map cell, worked out here from the image's bytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/held_keys.h"
#include "world/robot_world.h"

namespace {

const char* const MAP_PATH = ROBOTNAV_SOURCE_DIR "/maps/sensors.jpg";

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build steps several times slower; it drives a shorter random part.
constexpr int RANDOM_STEPS = 6000;
#else
constexpr int RANDOM_STEPS = 20000;
#endif

// Standard output sent to a file of its own while it exists, so that what each step printed can
// be read back. Nothing else may print meanwhile (test failures are reported after it ends).
class StdoutTap {
  public:
    StdoutTap() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(1);
        ok_ = file_ != nullptr && saved_ >= 0 && dup2(fileno(file_), 1) >= 0;
    }
    ~StdoutTap() { restore(); }
    StdoutTap(const StdoutTap&) = delete;
    StdoutTap& operator=(const StdoutTap&) = delete;

    bool ok() const { return ok_; }

    // What was printed since the last call.
    std::string take() {
        std::fflush(stdout);
        std::string text;
        char buffer[256];
        for (;;) {
            const ssize_t n = pread(fileno(file_), buffer, sizeof buffer, offset_);
            if (n <= 0) break;
            text.append(buffer, std::size_t(n));
            offset_ += n;
        }
        return text;
    }

    void restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    off_t offset_ = 0;
    bool ok_ = false;
};

// The cells under the axle proper as the documented sweep takes them: t runs from the float -0.2
// in double steps of 0.01 while below 1.2; the samples with t in [0, 1] are the axle proper, at
// leftWheel + (rightWheel - leftWheel) * t. A cell is blocked off the image or where the
// image's blue byte is 128 or more (row 0 is the image's bottom row).
struct AxleProper {
    int samples = 0;
    bool blocked = false;
};

AxleProper axleProper(const RobotWorld& w) {
    const int width = w.map.width, height = w.map.height;
    const float axleX = float(double(w.rightWheel.x) - w.leftWheel.x);
    const float axleY = float(double(w.rightWheel.y) - w.leftWheel.y);
    AxleProper a;
    for (double t = double(-0.2f); t < 1.2; t += 0.01) {
        if (t < 0.0 || t > 1.0) continue;
        ++a.samples;
        const float x = float(w.leftWheel.x + axleX * t);
        const float y = float(w.leftWheel.y + axleY * t);
        const double column = std::trunc(double(x) * width / w.size);
        const double row = std::trunc(double(y) * height / w.size);
        if (column < 0 || column >= width || row < 0 || row >= height) {
            a.blocked = true;
            continue;
        }
        const std::size_t pixel = std::size_t(height - 1 - int(row)) * width + std::size_t(column);
        if (w.map.pixels[pixel * 3 + 2] >= 128) a.blocked = true;
    }
    return a;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Drives one world step by step and checks it after each step; the first problem ends the drive
// and is kept in `problem`.
class Drive {
  public:
    explicit Drive(RobotWorld& w) : w_(w), marks_(w.known.cells) {}

    std::string problem;
    long long steps = 0;
    long long collisions = 0;
    long long stepsWhollyOff = 0;     // both wheels outside the world square
    double furthestOut = 0.0;         // furthest a wheel got beyond the square's edge
    long long freeStepsAfterOff = 0;  // steps without collision after the first wholly off
    long long returns = 0;            // times clear on the map again after being wholly off

    bool ok() const { return problem.empty(); }
    bool whollyOff() const { return outside(w_.leftWheel) > 0.0 && outside(w_.rightWheel) > 0.0; }
    bool onMapClear() const {
        return outside(w_.leftWheel) == 0.0 && outside(w_.rightWheel) == 0.0;
    }

    // One step with `keys` held; returns whether it collided (false after a problem).
    bool step(const char* keys) {
        if (!ok()) return false;
        tap_.take();
        const bool collided = w_.advance(STEP_SECONDS, heldDriveKeys(keys));
        const std::string printed = tap_.take();
        ++steps;
        check(keys, printed, collided);
        if (collided) ++collisions;
        if (whollyOff()) {
            ++stepsWhollyOff;
            wasOff_ = true;
        } else if (wasOff_ && onMapClear()) {
            ++returns;
            wasOff_ = false;
        }
        if (stepsWhollyOff > 0 && !collided) ++freeStepsAfterOff;
        furthestOut = std::max({furthestOut, outside(w_.leftWheel), outside(w_.rightWheel)});
        return collided;
    }

    // Holds `keys` until `done` or `limit` steps; returns whether `done` came.
    template <class Done>
    bool until(const char* keys, long long limit, Done done) {
        for (long long i = 0; i < limit && ok(); ++i) {
            step(keys);
            if (done()) return true;
        }
        return false;
    }

    // Holds `keys` for `count` steps.
    void hold(const char* keys, long long count) {
        for (long long i = 0; i < count && ok(); ++i) step(keys);
    }

    void finish() { tap_.restore(); }
    bool tapOk() const { return tap_.ok(); }

  private:
    // How far a point lies outside the world square (0 inside or on it).
    double outside(const Vec3& p) const {
        const double size = w_.size;
        const double dx = p.x < 0 ? -double(p.x) : (p.x > size ? p.x - size : 0.0);
        const double dy = p.y < 0 ? -double(p.y) : (p.y > size ? p.y - size : 0.0);
        return std::max(dx, dy);
    }

    void fail(const char* keys, const std::string& what) {
        std::ostringstream out;
        out.precision(9);
        out << "step " << steps << " (keys \"" << keys << "\"): " << what << "; wheels ("
            << w_.leftWheel.x << ", " << w_.leftWheel.y << ") and (" << w_.rightWheel.x << ", "
            << w_.rightWheel.y << "), speeds " << w_.leftSpeed << " and " << w_.rightSpeed;
        problem = out.str();
    }

    void check(const char* keys, const std::string& printed, bool collided) {
        if (!finite(w_.leftWheel) || !finite(w_.rightWheel) || !std::isfinite(w_.leftSpeed) ||
            !std::isfinite(w_.rightSpeed))
            return fail(keys, "not finite");
        if (std::fabs(w_.leftSpeed) > 1.0f || std::fabs(w_.rightSpeed) > 1.0f)
            return fail(keys, "a speed beyond the limit of 1");

        const AxleProper axle = axleProper(w_);
        if (axle.samples != 100)
            return fail(keys, std::to_string(axle.samples) + " samples on the axle proper");
        if (!printed.empty()) return fail(keys, "printed \"" + printed + "\"");
        if (collided != axle.blocked)
            return fail(keys, std::string(collided ? "collided" : "did not collide") +
                                  " with the axle proper " + (axle.blocked ? "on" : "clear of") +
                                  " a blocked cell");
        if (axle.blocked && (w_.leftSpeed != 0.0f || w_.rightSpeed != 0.0f))
            return fail(keys, "speeds not stopped by the collision");

        // Marks only rise and only take the four values. Rows that no write touched are equal
        // to the copy byte for byte; only the others are gone through.
        const std::size_t width = std::size_t(w_.known.width);
        const std::uint8_t* now = w_.known.cells.data();
        std::uint8_t* before = marks_.data();
        for (std::size_t start = 0; start < marks_.size(); start += width) {
            if (std::memcmp(now + start, before + start, width) == 0) continue;
            for (std::size_t i = start; i < start + width; ++i) {
                const std::uint8_t m = now[i];
                if (m < before[i])
                    return fail(keys, "mark of cell " + std::to_string(i) + " fell from " +
                                          std::to_string(before[i]) + " to " + std::to_string(m));
                if (m != MARK_UNKNOWN && m != MARK_FREE && m != MARK_ROBOT && m != MARK_OBSTACLE)
                    return fail(keys,
                                "mark " + std::to_string(m) + " in cell " + std::to_string(i));
            }
            std::memcpy(before + start, now + start, width);
        }
    }

    RobotWorld& w_;
    std::vector<std::uint8_t> marks_;
    StdoutTap tap_;
    bool wasOff_ = false;
};

// Legs of the random part besides the drives to targets: backing, turns on the spot, arcs,
// coasting and both keys of one wheel together.
const char* const OTHER_LEGS[] = {"jl", "ul", "jo", "u", "o", "-", "uj", "jlo"};

// A number in [low, high) from the generator; std::mt19937's output is fixed by the standard,
// so the whole schedule is.
double uniform(std::mt19937& schedule, double low, double high) {
    return low + (high - low) * (double(schedule()) / 4294967296.0);
}

// The angle from the robot's forward direction to the point (x, y), in radians, positive when
// the point lies to the robot's left; and the point's distance from the axle's middle.
struct Bearing {
    double angle;
    double distance;
};

Bearing bearingTo(const RobotWorld& w, double x, double y) {
    const double axleX = double(w.rightWheel.x) - w.leftWheel.x;
    const double axleY = double(w.rightWheel.y) - w.leftWheel.y;
    const double forwardX = -axleY, forwardY = axleX;
    const double dx = x - (double(w.leftWheel.x) + w.rightWheel.x) / 2;
    const double dy = y - (double(w.leftWheel.y) + w.rightWheel.y) / 2;
    return {std::atan2(forwardX * dy - forwardY * dx, forwardX * dx + forwardY * dy),
            std::hypot(dx, dy)};
}

TEST(LongDrive, IntoWallsAcrossTheEdgeAndBackEveryStepChecked) {
    RobotWorld w{SensorImage(MAP_PATH)};
    ASSERT_EQ(w.map.width, 600);
    ASSERT_EQ(w.map.height, 600);
    Drive drive(w);
    ASSERT_TRUE(drive.tapOk()) << "standard output could not be redirected";

    // From the start, facing +x in the middle room, straight ahead: through the walls on the
    // way (creeping, every step a collision) and out across the east edge until the whole axle
    // is off the map; on a little further; then back until the robot is clear on the map.
    const bool out = drive.until("uo", 20000, [&] { return drive.whollyOff(); });
    if (out) drive.hold("uo", 300);
    const bool back = out && drive.until("jl", 20000, [&] {
        return drive.onMapClear() && drive.freeStepsAfterOff > 0;
    });
    const long long scriptedSteps = drive.steps;

    // Then random legs, most of them a drive to a random point: a turn on the spot toward it,
    // then ahead, steering with one wheel, through whatever walls lie between (the bundled map
    // has many). A quarter of the points lie up to 0.3 beyond an edge of the map.
    std::mt19937 schedule(20240611u);
    while (drive.ok() && drive.steps < scriptedSteps + RANDOM_STEPS) {
        if (schedule() % 10 < 7) {
            double x = uniform(schedule, 0.05, 2.95), y = uniform(schedule, 0.05, 2.95);
            if (schedule() % 4 == 0) {
                const double beyond = uniform(schedule, 0.0, 0.3);
                switch (schedule() % 4) {
                    case 0:
                        x = -beyond;
                        break;
                    case 1:
                        x = w.size + beyond;
                        break;
                    case 2:
                        y = -beyond;
                        break;
                    default:
                        y = w.size + beyond;
                        break;
                }
            }
            for (int i = 0; i < 400 && drive.ok(); ++i) {
                const double angle = bearingTo(w, x, y).angle;
                if (std::fabs(angle) < 0.15) break;
                drive.step(angle > 0 ? "jo" : "ul");
            }
            for (int i = 0; i < 3000 && drive.ok(); ++i) {
                const Bearing b = bearingTo(w, x, y);
                if (b.distance < 0.05) break;
                drive.step(b.angle > 0.3 ? "o" : b.angle < -0.3 ? "u" : "uo");
            }
        } else {
            const char* keys = OTHER_LEGS[schedule() % std::size(OTHER_LEGS)];
            drive.hold(keys, 10 + schedule() % 300);
        }
    }
    drive.finish();

    ASSERT_EQ(drive.problem, "");
    EXPECT_TRUE(out) << "the drive east did not leave the map within 20000 steps";
    EXPECT_TRUE(back) << "the robot did not come back onto the map";
    // Off the map every step is a collision, and the keys still creep the robot on: it can
    // leave the map wholly, a tenth of the drive's speed at a time.
    EXPECT_GT(drive.stepsWhollyOff, 0);
    EXPECT_GT(drive.furthestOut, 0.0);

    std::printf(
        "long drive: %lld steps (%lld scripted), %lld collisions, %lld steps with the "
        "axle wholly off the map, %lld returns onto it, a wheel at most %.4f beyond the edge\n",
        drive.steps, scriptedSteps, drive.collisions, drive.stepsWhollyOff, drive.returns,
        drive.furthestOut);
}

}  // namespace
