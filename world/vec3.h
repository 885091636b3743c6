#pragma once

#include <cmath>

// A point or direction of the world or the camera. Components are stored as 32-bit floats;
// every sum and product is formed in double precision and narrowed only when it is stored.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    const float* data() const { return &x; }
};

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is handed to GL as three floats");

// The ground-plane part of a point or direction, as the sensor and axle sweeps take it.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline double lengthOf(const Vec3& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

inline Vec3 difference(const Vec3& a, const Vec3& b) {
    return {float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z)};
}

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {float(double(a.y) * b.z - double(a.z) * b.y),
            float(double(a.z) * b.x - double(a.x) * b.z),
            float(double(a.x) * b.y - double(a.y) * b.x)};
}

inline Vec3 scaled(const Vec3& v, double factor) {
    return {float(v.x * factor), float(v.y * factor), float(v.z * factor)};
}

// a + b * factor, component by component.
inline Vec3 plusScaled(const Vec3& a, const Vec3& b, double factor) {
    return {float(a.x + b.x * factor), float(a.y + b.y * factor), float(a.z + b.z * factor)};
}
