#pragma once

#include <cstdint>

#include "world/map_view.h"
#include "world/team_view.h"
#include "world/vec3.h"

// The sensor fan: rays from -0.33 turns (a float) in steps of 0.005 added in double while the
// angle stays below 0.33 turns, each sampled from distance 0 in steps of 0.001 added in double
// while the distance stays below 0.2. Every sample marks its cell; a ray ends at the sample where
// the obstacle values it met add up to more than 5, so it only just enters an obstacle.

constexpr float FAN_FIRST = -0.33f;  // in turns
constexpr double FAN_INCREMENT = 0.005;
constexpr double FAN_BOUND = 0.33;
constexpr double TURNS_TO_RADIANS = 6.28318530717958;
constexpr float RAY_START = 0.0f;
constexpr double RAY_INCREMENT = 0.001;
constexpr double RAY_BOUND = 0.2;
constexpr double RAY_SUM_LIMIT = 5.0;

// How many values a loop from `first` in steps of `increment` takes below `bound`, with the
// roundings of the loop itself.
constexpr int stepsBelow(double first, double increment, double bound) {
    int count = 0;
    for (double v = first; v < bound; v += increment) ++count;
    return count;
}

constexpr int FAN_RAY_COUNT = stepsBelow(FAN_FIRST, FAN_INCREMENT, FAN_BOUND);
constexpr int RAY_SAMPLE_COUNT = stepsBelow(RAY_START, RAY_INCREMENT, RAY_BOUND);

// The distances along a ray, as repeated addition makes them; the same for every ray.
struct RayDistances {
    double r[RAY_SAMPLE_COUNT];
};

constexpr RayDistances makeRayDistances() {
    RayDistances distances{};
    double d = RAY_START;
    for (int i = 0; i < RAY_SAMPLE_COUNT; ++i, d += RAY_INCREMENT) distances.r[i] = d;
    return distances;
}

inline constexpr RayDistances RAY_DISTANCES = makeRayDistances();

// The direction of ray `k` of a fan about `forwardDirection`, turning toward `axleDirection`.
Vec2 fanRay(int k, Vec2 forwardDirection, Vec2 axleDirection);

// What the plain ray takes when nothing watches its samples.
struct IgnoreSamples {
    void operator()(int, Cell) const {}
};

// One ray from `origin` along `ray`: marks the cells its samples fall in and returns the distance
// of the sample that ended it, or RAY_BOUND. `visit(i, cell)` sees every sample taken, in order.
// The first sample in a cell of another robot of `team` ends the ray at once, and that cell is
// not marked: a robot is in the way, but it is no part of the map. This is the reference the wide
// ray is held to.
template <class Visit>
double castRayPlain(MapView map, MarkGrid& grid, Vec2 origin, Vec2 ray, Visit&& visit,
                    TeamView team = {}) {
    double sum = 0.0;
    // A ray takes several samples in each cell it crosses: the value is the cell's, and marking
    // the cell again changes nothing, so only a new cell is looked up and marked.
    Cell last;
    double value = 0.0;
    for (int i = 0; i < RAY_SAMPLE_COUNT; ++i) {
        const double r = RAY_DISTANCES.r[i];
        const Cell cell = map.cellOf(float(origin.x + ray.x * r), float(origin.y + ray.y * r));
        visit(i, cell);
        if (i == 0 || !(cell == last)) {
            value = map.obstacleValue(cell);
            if (map.contains(cell) && team.othersAt(map.index(cell))) return r;
            map.markSeen(grid, cell, value);
            if (map.contains(cell) && !blocked(value)) team.saw(map.index(cell));
            last = cell;
        }
        sum = sum + value;
        if (sum > RAY_SUM_LIMIT) return r;
    }
    return RAY_BOUND;
}

// The same ray, with every result and mark of castRayPlain, computing the cells of its samples
// several at a time. Only where wideRaysAvailable().
double castRayWide(MapView map, MarkGrid& grid, Vec2 origin, Vec2 ray, TeamView team = {});

// Whether this processor runs castRayWide.
bool wideRaysAvailable();
