#include "world/realism.h"

#include <algorithm>
#include <cmath>

#include "world/robot_world.h"
#include "world/shortest_decimal.h"
#include "world/step_draws.h"

bool Realism::operator==(const Realism& other) const {
    // The seed matters only where something is drawn.
    return rangeSigma == other.rangeSigma && rangeProportional == other.rangeProportional &&
           odometrySigma == other.odometrySigma && slipSigma == other.slipSigma &&
           walls == other.walls && (!draws() || seed == other.seed);
}

std::string outsideRange(double value, double max) {
    if (value >= 0.0 && value <= max) return "";
    return "from 0 to " + shortestFixed(max);
}

bool wallModeOf(const std::string& name, WallMode& mode) {
    if (name == "spec")
        mode = WallMode::SPEC;
    else if (name == "hold")
        mode = WallMode::HOLD;
    else
        return false;
    return true;
}

const char* wallModeName(WallMode mode) {
    return mode == WallMode::HOLD ? "hold" : "spec";
}

void RobotWorld::slipFactors(int k, double& left, double& right) const {
    StepDraws(realism.seed, stepCount, std::uint32_t(k))
        .gaussians(DrawPurpose::SLIP, 0, left, right);
    left = 1.0 + realism.slipSigma * left;
    right = 1.0 + realism.slipSigma * right;
}

void RobotWorld::tellReadings(int k, const Vec3& leftBefore, const Vec3& rightBefore) {
    Robot& robot = this->robot(k);
    const StepDraws draws(realism.seed, stepCount, std::uint32_t(k));
    if (realism.rangeNoise()) {
        // Pairs of rays share a polar draw of two Gaussians and a draw of two uniforms, at the
        // index of the pair's first ray; the last ray of an odd fan uses the first of its pair.
        constexpr int PAIRS = (FAN_RAY_COUNT + 1) / 2;
        static_assert(PAIRS <= StepDraws::MAX_GAUSSIAN_PAIRS, "a fan's pairs are drawn at once");
        double gaussian[2][PAIRS];
        draws.gaussianPairs(DrawPurpose::RANGE_GAUSSIAN, 0, 2, PAIRS, gaussian[0], gaussian[1]);
        for (int ray = 0; ray < FAN_RAY_COUNT; ray += 2) {
            double uniform[2] = {0.0, 0.0};
            if (realism.rangeProportional > 0.0)
                draws.uniforms(DrawPurpose::RANGE_UNIFORM, std::uint32_t(ray), uniform[0],
                               uniform[1]);
            for (int i = 0; i < 2 && ray + i < FAN_RAY_COUNT; ++i) {
                const double range = robot.rayRanges[ray + i];
                const double told = range + realism.rangeSigma * gaussian[i][ray / 2] +
                                    realism.rangeProportional * range * uniform[i];
                robot.toldRanges[ray + i] = std::min(std::max(told, 0.0), RAY_BOUND);
            }
        }
    }
    if (realism.odometryNoise()) {
        // A random walk: each step adds a Gaussian whose variance is sigma^2 x the distance the
        // wheel moved, so that the drift's spread after a distance d is sigma x sqrt(d).
        const Vec3* const before[2] = {&leftBefore, &rightBefore};
        const Vec3* const after[2] = {&robot.leftWheel, &robot.rightWheel};
        for (int wheel = 0; wheel < 2; ++wheel) {
            const double dx = double(after[wheel]->x) - before[wheel]->x;
            const double dy = double(after[wheel]->y) - before[wheel]->y;
            const double spread = realism.odometrySigma * std::sqrt(std::sqrt(dx * dx + dy * dy));
            double gx = 0.0;
            double gy = 0.0;
            draws.gaussians(DrawPurpose::ODOMETRY, std::uint32_t(wheel), gx, gy);
            robot.drift[wheel][0] += spread * gx;
            robot.drift[wheel][1] += spread * gy;
        }
        for (int wheel = 0; wheel < 2; ++wheel)
            robot.toldWheels[wheel] = {float(after[wheel]->x + robot.drift[wheel][0]),
                                       float(after[wheel]->y + robot.drift[wheel][1]), 0.0f};
    }
}
