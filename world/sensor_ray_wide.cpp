#include "world/sensor_fan.h"

#include "world/float_narrowing.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace {

// The samples whose cells are worked out together, eight at a time, before they are looked up
// and marked in order: enough to keep the vector units busy, few enough that a ray ending early
// (50 samples on a floor of blue 26) computes few cells it never reaches.
constexpr int BLOCK = 64;
constexpr int BLOCKS = (RAY_SAMPLE_COUNT + BLOCK - 1) / BLOCK;
// Eight at a time: the cells past the last sample in its eight are worked out too.
constexpr int PADDED_SAMPLES = (RAY_SAMPLE_COUNT + 7) / 8 * 8;

// Stands for the blue of a cell off the map, which reads as 1.0, blocked.
constexpr unsigned OFF_MAP = 256;

// The ray distances in whole eights. The distances past the last sample repeat it: their cells
// are its cell, so they show no change of cell and are never looked up.
struct BlockDistances {
    alignas(32) double r[PADDED_SAMPLES];
};

constexpr BlockDistances makeBlockDistances() {
    BlockDistances distances{};
    for (int i = 0; i < PADDED_SAMPLES; ++i)
        distances.r[i] = RAY_DISTANCES.r[i < RAY_SAMPLE_COUNT ? i : RAY_SAMPLE_COUNT - 1];
    return distances;
}

constexpr BlockDistances BLOCK_DISTANCES = makeBlockDistances();

struct FourCells {
    __m128i column;
    __m128i row;
};

// Narrowing a double to float and widening it again, by conversion: right for every double.
struct NarrowByConversion {
    __attribute__((target("avx2"))) __m256d operator()(__m256d v) const {
        return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
    }
};

// The same by addition, as narrowByAddition does it.
struct NarrowByAddition {
    __m256d magic;
    __attribute__((target("avx2"))) __m256d operator()(__m256d v) const {
        return _mm256_sub_pd(_mm256_add_pd(v, magic), magic);
    }
};

// The cells of four samples at distances `r`, with the roundings of MapView::cellOf: each
// coordinate is formed in double and narrowed to float, widened, multiplied by the cell count and
// by the double nearest a third, and truncated. A truncation no int can hold gives INT_MIN, as
// truncateToCell does.
template <class NarrowX, class NarrowY>
__attribute__((target("avx2"))) inline FourCells cellsAt(__m256d r, __m256d originX,
                                                         __m256d originY, __m256d rayX,
                                                         __m256d rayY, __m256d columns,
                                                         __m256d rows, NarrowX narrowX,
                                                         NarrowY narrowY) {
    const __m256d third = _mm256_set1_pd(1.0 / 3.0);
    const __m256d x = narrowX(_mm256_add_pd(originX, _mm256_mul_pd(rayX, r)));
    const __m256d y = narrowY(_mm256_add_pd(originY, _mm256_mul_pd(rayY, r)));
    return {_mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_mul_pd(x, columns), third)),
            _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_mul_pd(y, rows), third))};
}

// Each of eight cells beside the cell before it: the last of `before`, then the first seven of
// `cells`.
__attribute__((target("avx2"))) inline __m256i previousCells(__m256i cells, __m256i before) {
    return _mm256_alignr_epi8(cells, _mm256_permute2x128_si256(before, cells, 0x21), 12);
}

template <class NarrowX, class NarrowY>
__attribute__((target("avx2"))) double castRayNarrowing(MapView map, MarkGrid& grid, Vec2 origin,
                                                        Vec2 ray, TeamView team, NarrowX narrowX,
                                                        NarrowY narrowY) {
    const std::uint8_t* const cells = grid.cells.data();
    const __m256d originX = _mm256_set1_pd(origin.x);
    const __m256d originY = _mm256_set1_pd(origin.y);
    const __m256d rayX = _mm256_set1_pd(ray.x);
    const __m256d rayY = _mm256_set1_pd(ray.y);
    const __m256d columns = _mm256_set1_pd(double(map.width));
    const __m256d rows = _mm256_set1_pd(double(map.height));

    // The cells of a block's samples, and in lane 7 the cell of the sample before those in hand.
    alignas(32) int column[BLOCK];
    alignas(32) int row[BLOCK];
    __m256i lastColumn = _mm256_setzero_si256();
    __m256i lastRow = _mm256_setzero_si256();
    const unsigned width = unsigned(map.width);
    const unsigned height = unsigned(map.height);
    double sum = 0.0;
    // The blue of the cell in hand, or OFF_MAP.
    unsigned blue = 0;
    for (int block = 0; block < BLOCKS; ++block) {
        const int first = block * BLOCK;
        const int count = RAY_SAMPLE_COUNT - first < BLOCK ? RAY_SAMPLE_COUNT - first : BLOCK;
        // Bit i: sample first + i lies in another cell than the sample before it.
        std::uint64_t changes = block == 0 ? 1 : 0;
        for (int i = 0; i < count; i += 8) {
            const double* r = BLOCK_DISTANCES.r + first + i;
            const FourCells low = cellsAt(_mm256_load_pd(r), originX, originY, rayX, rayY, columns,
                                          rows, narrowX, narrowY);
            const FourCells high = cellsAt(_mm256_load_pd(r + 4), originX, originY, rayX, rayY,
                                           columns, rows, narrowX, narrowY);
            const __m256i cellColumn = _mm256_set_m128i(high.column, low.column);
            const __m256i cellRow = _mm256_set_m128i(high.row, low.row);
            _mm256_store_si256(reinterpret_cast<__m256i*>(column + i), cellColumn);
            _mm256_store_si256(reinterpret_cast<__m256i*>(row + i), cellRow);
            const __m256i same = _mm256_and_si256(
                _mm256_cmpeq_epi32(cellColumn, previousCells(cellColumn, lastColumn)),
                _mm256_cmpeq_epi32(cellRow, previousCells(cellRow, lastRow)));
            changes |= std::uint64_t(~_mm256_movemask_ps(_mm256_castsi256_ps(same)) & 0xFF) << i;
            lastColumn = cellColumn;
            lastRow = cellRow;
        }

        // In sample order: a new cell is looked up and marked as MapView::markSeen marks it, and
        // every sample adds the value of its cell. Adding 0 leaves the sum as it is, so the
        // samples of a cell of blue 0 need no additions.
        int sample = first;
        for (;;) {
            const int next = changes != 0 ? first + __builtin_ctzll(changes) : first + count;
            if (blue != 0) {
                const double value = blue == OFF_MAP ? 1.0 : blue * (1.0 / 255.0);
                for (; sample < next; ++sample) {
                    sum = sum + value;
                    if (sum > RAY_SUM_LIMIT) return RAY_DISTANCES.r[sample];
                }
            }
            if (changes == 0) break;
            changes &= changes - 1;
            sample = next;
            const unsigned c = unsigned(column[next - first]);
            const unsigned r = unsigned(row[next - first]);
            if (c < width && r < height) {
                const std::size_t index = std::size_t(r) * width + c;
                if (team.othersAt(index)) return RAY_DISTANCES.r[next];
                blue = map.blue[index];
                const std::uint8_t mark = cells[index];
                if (blue >= BLOCKED_BLUE) {
                    if (mark != MARK_OBSTACLE) grid.mark(index, MARK_OBSTACLE, false);
                } else {
                    if (mark < MARK_FREE) grid.mark(index, MARK_FREE, true);
                    team.saw(index);
                }
            } else {
                blue = OFF_MAP;
            }
        }
    }
    return RAY_BOUND;
}

}  // namespace

// Along a ray each coordinate runs monotonely from its first sample to its last, so where both
// ends share a binade every sample does.
__attribute__((target("avx2"))) double castRayWide(MapView map, MarkGrid& grid, Vec2 origin,
                                                   Vec2 ray, TeamView team) {
    const double last = RAY_DISTANCES.r[RAY_SAMPLE_COUNT - 1];
    const double magicX =
        narrowingMagic(origin.x + ray.x * RAY_DISTANCES.r[0], origin.x + ray.x * last);
    const double magicY =
        narrowingMagic(origin.y + ray.y * RAY_DISTANCES.r[0], origin.y + ray.y * last);
    const NarrowByAddition byAdditionX{_mm256_set1_pd(magicX)};
    const NarrowByAddition byAdditionY{_mm256_set1_pd(magicY)};
    const NarrowByConversion byConversion;
    if (magicX != 0.0)
        return magicY != 0.0
                   ? castRayNarrowing(map, grid, origin, ray, team, byAdditionX, byAdditionY)
                   : castRayNarrowing(map, grid, origin, ray, team, byAdditionX, byConversion);
    return magicY != 0.0
               ? castRayNarrowing(map, grid, origin, ray, team, byConversion, byAdditionY)
               : castRayNarrowing(map, grid, origin, ray, team, byConversion, byConversion);
}

bool wideRaysAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#else

// Elsewhere the wide ray is the plain one, and it is never picked.
double castRayWide(MapView map, MarkGrid& grid, Vec2 origin, Vec2 ray, TeamView team) {
    return castRayPlain(map, grid, origin, ray, IgnoreSamples{}, team);
}

bool wideRaysAvailable() {
    return false;
}

#endif
