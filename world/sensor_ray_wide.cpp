#include "world/sensor_fan.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace {

// The samples whose cells are worked out together, four to a vector, before they are looked up
// and marked in order: enough to keep the vector units busy, few enough that a ray ending early
// (50 samples on a floor of blue 26) computes few cells it never reaches.
constexpr int BLOCK = 32;
constexpr int BLOCKS = (RAY_SAMPLE_COUNT + BLOCK - 1) / BLOCK;

// The ray distances in whole blocks. The distances past the last sample repeat it: their cells
// are its cell, so they show no change of cell and are never looked up.
struct BlockDistances {
    alignas(32) double r[BLOCKS * BLOCK];
};

constexpr BlockDistances makeBlockDistances() {
    BlockDistances distances{};
    for (int i = 0; i < BLOCKS * BLOCK; ++i)
        distances.r[i] = RAY_DISTANCES.r[i < RAY_SAMPLE_COUNT ? i : RAY_SAMPLE_COUNT - 1];
    return distances;
}

constexpr BlockDistances BLOCK_DISTANCES = makeBlockDistances();

// Where the block's cells start in the buffers below: one slot before them holds the cell of the
// previous block's last sample, and the start stays 32-byte aligned.
constexpr int FIRST = 8;

}  // namespace

// The cells of four samples at once, with the roundings of MapView::cellOf: the coordinate is
// formed in double and narrowed to float, widened, multiplied by the cell count and by the double
// nearest a third, and truncated. A truncation no int can hold gives INT_MIN, as truncateToCell
// does.
__attribute__((target("avx2"))) double castRayWide(const MapView& map, std::uint8_t* cells,
                                                   Vec2 origin, Vec2 ray) {
    const __m256d originX = _mm256_set1_pd(origin.x);
    const __m256d originY = _mm256_set1_pd(origin.y);
    const __m256d rayX = _mm256_set1_pd(ray.x);
    const __m256d rayY = _mm256_set1_pd(ray.y);
    const __m256d columns = _mm256_set1_pd(double(map.width));
    const __m256d rows = _mm256_set1_pd(double(map.height));
    const __m256d third = _mm256_set1_pd(1.0 / 3.0);

    alignas(32) int column[FIRST + BLOCK] = {};
    alignas(32) int row[FIRST + BLOCK] = {};
    double sum = 0.0;
    double value = 0.0;
    for (int block = 0; block < BLOCKS; ++block) {
        const int first = block * BLOCK;
        const int count = RAY_SAMPLE_COUNT - first < BLOCK ? RAY_SAMPLE_COUNT - first : BLOCK;
        column[FIRST - 1] = column[FIRST + BLOCK - 1];
        row[FIRST - 1] = row[FIRST + BLOCK - 1];
        for (int i = 0; i < BLOCK; i += 4) {
            const __m256d r = _mm256_load_pd(BLOCK_DISTANCES.r + first + i);
            const __m128 x = _mm256_cvtpd_ps(_mm256_add_pd(originX, _mm256_mul_pd(rayX, r)));
            const __m128 y = _mm256_cvtpd_ps(_mm256_add_pd(originY, _mm256_mul_pd(rayY, r)));
            const __m256d cellX = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(x), columns), third);
            const __m256d cellY = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtps_pd(y), rows), third);
            _mm_store_si128(reinterpret_cast<__m128i*>(column + FIRST + i),
                            _mm256_cvttpd_epi32(cellX));
            _mm_store_si128(reinterpret_cast<__m128i*>(row + FIRST + i),
                            _mm256_cvttpd_epi32(cellY));
        }
        // Bit i: sample first + i lies in another cell than the sample before it.
        std::uint32_t changes = 0;
        for (int i = 0; i < BLOCK; i += 8) {
            const __m256i sameColumn = _mm256_cmpeq_epi32(
                _mm256_load_si256(reinterpret_cast<const __m256i*>(column + FIRST + i)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + FIRST - 1 + i)));
            const __m256i sameRow = _mm256_cmpeq_epi32(
                _mm256_load_si256(reinterpret_cast<const __m256i*>(row + FIRST + i)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + FIRST - 1 + i)));
            const unsigned same = unsigned(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(sameColumn, sameRow))));
            changes |= std::uint32_t(~same & 0xFFu) << i;
        }
        if (block == 0) changes |= 1u;

        // In sample order: a new cell is looked up and marked, and every sample adds the value of
        // its cell. Adding 0 leaves the sum as it is, so a free cell's samples need no additions.
        int sample = first;
        for (;;) {
            const int next = changes != 0 ? first + __builtin_ctz(changes) : first + count;
            if (value != 0.0)
                for (; sample < next; ++sample) {
                    sum = sum + value;
                    if (sum > RAY_SUM_LIMIT) return RAY_DISTANCES.r[sample];
                }
            if (changes == 0) break;
            changes &= changes - 1;
            sample = next;
            const Cell cell{column[FIRST + next - first], row[FIRST + next - first]};
            value = map.obstacleValue(cell);
            map.markSeen(cells, cell, value);
        }
    }
    return RAY_BOUND;
}

bool wideRaysAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

// Elsewhere the wide ray is the plain one, and it is never picked.
double castRayWide(const MapView& map, std::uint8_t* cells, Vec2 origin, Vec2 ray) {
    return castRayPlain(map, cells, origin, ray, IgnoreSamples{});
}

bool wideRaysAvailable() {
    return false;
}

#endif
