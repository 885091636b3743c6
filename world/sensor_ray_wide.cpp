#include "world/sensor_fan.h"

#include "world/float_narrowing.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace {

// The samples whose cells are worked out together, eight at a time, before they are looked up
// and marked in order: enough to keep the vector units busy, few enough that a ray ending early
// (50 samples on a floor of blue 26) computes few cells it never reaches. The first block is
// short, for the rays that end at once against a wall or a robot beside the axle; the blocks
// are as many as they would be were all of them long.
constexpr int FIRST_BLOCK = 16;
constexpr int BLOCK = 64;
constexpr int BLOCKS = 1 + (RAY_SAMPLE_COUNT - FIRST_BLOCK + BLOCK - 1) / BLOCK;
static_assert(FIRST_BLOCK % 8 == 0 && BLOCK % 8 == 0 && FIRST_BLOCK <= BLOCK);

// The first sample of a block.
constexpr int blockStart(int block) {
    return block == 0 ? 0 : FIRST_BLOCK + (block - 1) * BLOCK;
}

// Eight at a time: the cells past the last sample in its eight are worked out too.
constexpr int PADDED_SAMPLES = (RAY_SAMPLE_COUNT + 7) / 8 * 8;

// Stands for the blue of a cell off the map, which reads as 1.0, blocked.
constexpr unsigned OFF_MAP = 256;
// The index of every cell off the map; a grid holds fewer cells.
constexpr std::uint32_t OFF_GRID = 0xFFFFFFFF;

// The ray distances in whole eights. The distances past the last sample repeat it: their cells
// are its cell, so they show no change of cell and are never looked up. In pairs, each eight
// lies in the order 0, 1, 4, 5, 2, 3, 6, 7: four results in the high halves of 64-bit lanes
// of each half come out in order when those of both are shuffled together.
struct BlockDistances {
    alignas(32) double r[PADDED_SAMPLES];
};

constexpr BlockDistances makeBlockDistances(bool inPairs) {
    constexpr int PAIRED_ORDER[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    BlockDistances distances{};
    for (int i = 0; i < PADDED_SAMPLES; ++i) {
        const int sample = inPairs ? i / 8 * 8 + PAIRED_ORDER[i % 8] : i;
        distances.r[i] = RAY_DISTANCES.r[sample < RAY_SAMPLE_COUNT ? sample : RAY_SAMPLE_COUNT - 1];
    }
    return distances;
}

constexpr BlockDistances IN_ORDER = makeBlockDistances(false);
constexpr BlockDistances IN_PAIRS = makeBlockDistances(true);

// How the cells along one coordinate of a ray are worked out, from the coordinate at the ray's
// origin and its part of the ray's direction, over an edge of `count` cells.
struct Axis {
    enum Mode { CONVERSION, WHOLE_THIRDS, THIRDS } mode;
    double origin;
    double ray;
    int count;
    // For the integer modes: the coordinate's sign, the magic that narrows it, and the binade's
    // unbiased exponent.
    bool negative;
    double magic;
    int exponent;
    // Whether the first and the last sample's cells lie on the map's edge of cells; the cells
    // run monotonely along the ray, so every sample's does then.
    bool onMap;

    // The cell numbers from 0 below this lie on the map. A negative coordinate's cells are
    // worked out as its magnitude's, of which only cell 0 is the map's (truncation toward zero
    // puts the coordinates just below 0 in it); the others lie off the map whatever they are.
    unsigned limit() const { return mode != CONVERSION && negative ? 1 : unsigned(count); }
};

// A coordinate of positive doubles in one binade [2^e, 2^(e+1)) narrows to floatSteps(v, magic)
// steps of 2^(e-23) (float_narrowing.h). The cell, the integer part of that float times
// count / 3, is then floor(steps * count / 3 / 2^(23 - e)): the high 32 bits of the steps times
// count / 3 * 2^(9 + e), in integers. A negative coordinate narrows and truncates as its
// magnitude does. Where a ray leaves the binade, or the coordinate is zero, not normal, below
// 2^-9 or so large that the scaled factor would not fit 32 bits, the conversion serves.
// `ends` and `cells` are the coordinate and the cell of the ray's first and last sample.
__attribute__((always_inline)) inline Axis axisOf(float origin, float ray, int count,
                                                  const double* ends, const unsigned* cells) {
    const double start = ends[0];
    const double end = ends[1];
    const bool negative = start < 0.0;
    const double magic = narrowingMagic(negative ? -start : start, negative ? -end : end);
    const int exponent = int(signAndExponent(start) & 0x7FF) - 1023;
    const unsigned first = cells[0];
    const unsigned last = cells[1];
    const bool onMap = first < unsigned(count) && last < unsigned(count);
    Axis axis{Axis::CONVERSION, origin, ray, count, negative, magic, exponent, onMap};
    // The scaled factor must fit 32 bits; the steps (at most 2^24) times it then fit 64.
    constexpr int SMALLEST_EXPONENT = -9;
    constexpr int LARGEST_EXPONENT = 22;
    const bool whole = count % 3 == 0;
    if (magic != 0.0 && exponent >= SMALLEST_EXPONENT && exponent <= LARGEST_EXPONENT &&
        (std::uint64_t(whole ? count / 3 : count) << (9 + exponent)) < (std::uint64_t(1) << 32))
        axis.mode = whole ? Axis::WHOLE_THIRDS : Axis::THIRDS;
    return axis;
}

// The cells of four coordinates formed in double along edges of `counts` cells, with the
// roundings of MapView::cellOf: narrowed to float by two conversions, widened, multiplied by the
// cell count and by the double nearest a third, and truncated. A truncation no int can hold
// gives INT_MIN, as truncateToCell does.
__attribute__((target("avx2"), always_inline)) inline __m128i cellsOf(__m256d coordinates,
                                                                      __m256d counts) {
    const __m256d narrowed = _mm256_cvtps_pd(_mm256_cvtpd_ps(coordinates));
    return _mm256_cvttpd_epi32(
        _mm256_mul_pd(_mm256_mul_pd(narrowed, counts), _mm256_set1_pd(1.0 / 3.0)));
}

// The cells along one coordinate of eight samples from sample i on, by cellsOf.
struct CellsByConversion {
    __m256d origin;
    __m256d ray;
    __m256d count;

    __attribute__((target("avx2"))) explicit CellsByConversion(const Axis& axis)
        : origin(_mm256_set1_pd(axis.origin)),
          ray(_mm256_set1_pd(axis.ray)),
          count(_mm256_set1_pd(double(axis.count))) {}

    __attribute__((target("avx2"), always_inline)) __m128i four(const double* r) const {
        return cellsOf(_mm256_add_pd(origin, _mm256_mul_pd(ray, _mm256_load_pd(r))), count);
    }

    __attribute__((target("avx2"), always_inline)) __m256i operator()(int i) const {
        return _mm256_set_m128i(four(IN_ORDER.r + i + 4), four(IN_ORDER.r + i));
    }
};

// The same cells by the integers of axisOf, for a ray whose coordinate stays in one binade: each
// lane does floatSteps and keeps the high half of its product with the scaled factor. WHOLE: the
// cell count is a multiple of 3, so that count / 3 is the factor and no division remains;
// otherwise the quotient by 3 is floor(n * (2^32 + 2) / 3 / 2^32), right for every n below 2^31.
template <bool WHOLE>
struct CellsByInteger {
    __m256d origin;
    __m256d ray;
    __m256d magic;
    __m256i factor;

    __attribute__((target("avx2"))) explicit CellsByInteger(const Axis& axis)
        : origin(_mm256_set1_pd(axis.negative ? -axis.origin : axis.origin)),
          ray(_mm256_set1_pd(axis.negative ? -axis.ray : axis.ray)),
          magic(_mm256_set1_pd(axis.magic)),
          factor(_mm256_set1_epi64x(std::int64_t(WHOLE ? axis.count / 3 : axis.count)
                                    << (9 + axis.exponent))) {}

    // Four cells, each in the high half of a 64-bit lane.
    __attribute__((target("avx2"), always_inline)) __m256i four(const double* r) const {
        const __m256d steps =
            _mm256_add_pd(_mm256_add_pd(origin, _mm256_mul_pd(ray, _mm256_load_pd(r))), magic);
        const __m256i n = _mm256_mul_epu32(_mm256_castpd_si256(steps), factor);
        if (WHOLE) return n;
        return _mm256_mul_epu32(_mm256_srli_epi64(n, 32), _mm256_set1_epi64x(0x55555556));
    }

    __attribute__((target("avx2"), always_inline)) __m256i operator()(int i) const {
        return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(four(IN_PAIRS.r + i)),
                                                     _mm256_castsi256_ps(four(IN_PAIRS.r + i + 4)),
                                                     0xDD));
    }
};

// Each of eight cells beside the cell before it: the last of `before`, then the first seven of
// `cells`.
__attribute__((target("avx2"), always_inline)) inline __m256i previousCells(__m256i cells,
                                                                            __m256i before) {
    return _mm256_alignr_epi8(cells, _mm256_permute2x128_si256(before, cells, 0x21), 12);
}

// ON_MAP: every sample of the ray lies on the map. TEAM: `team` is a team's view, with other
// robots and a record of the cells seen; otherwise it has neither.
template <class Columns, class Rows, bool ON_MAP, bool TEAM>
__attribute__((target("avx2"))) double castRayCells(MapView map, MarkGrid& grid, const Axis& x,
                                                    const Axis& y, TeamView team) {
    const std::uint8_t* const cells = grid.cells.data();
    const std::uint8_t* const blues = map.blue;
    const Columns columnsAt(x);
    const Rows rowsAt(y);

    // The grid index of each of a block's samples' cells, or OFF_GRID off the map, and in lane 7
    // the index of the sample before those in hand. The cells off the map all read alike, so one
    // index serves them all.
    alignas(32) std::uint32_t index[BLOCK];
    __m256i lastIndex = _mm256_setzero_si256();
    const __m256i columnLimit = _mm256_set1_epi32(int(x.limit() - 1));
    const __m256i rowLimit = _mm256_set1_epi32(int(y.limit() - 1));
    const __m256i width = _mm256_set1_epi32(map.width);
    double sum = 0.0;
    // The blue of the cell in hand, or OFF_MAP.
    unsigned blue = 0;
    // Unrolled, so that every block's count of samples is a constant.
#pragma GCC unroll BLOCKS
    for (int block = 0; block < BLOCKS; ++block) {
        const int first = blockStart(block);
        const int end = first + (block == 0 ? FIRST_BLOCK : BLOCK);
        const int count = (end < RAY_SAMPLE_COUNT ? end : RAY_SAMPLE_COUNT) - first;
        // Bit i: sample first + i lies in another cell than the sample before it.
        std::uint64_t changes = block == 0 ? 1 : 0;
        for (int i = 0; i < count; i += 8) {
            const __m256i column = columnsAt(first + i);
            const __m256i row = rowsAt(first + i);
            __m256i cellIndex = _mm256_add_epi32(_mm256_mullo_epi32(row, width), column);
            if (!ON_MAP) {
                // Unsigned, a cell number off the map lies above the last one.
                const __m256i onMap = _mm256_and_si256(
                    _mm256_cmpeq_epi32(_mm256_min_epu32(column, columnLimit), column),
                    _mm256_cmpeq_epi32(_mm256_min_epu32(row, rowLimit), row));
                cellIndex =
                    _mm256_or_si256(cellIndex, _mm256_xor_si256(onMap, _mm256_set1_epi32(-1)));
            }
            _mm256_store_si256(reinterpret_cast<__m256i*>(index + i), cellIndex);
            const __m256i same = _mm256_cmpeq_epi32(cellIndex, previousCells(cellIndex, lastIndex));
            changes |= std::uint64_t(~_mm256_movemask_ps(_mm256_castsi256_ps(same)) & 0xFF) << i;
            lastIndex = cellIndex;
        }

        // In sample order: a new cell is looked up and marked as MapView::markSeen marks it, and
        // every sample adds the value of its cell. Adding 0 leaves the sum as it is, so the
        // samples of a cell of blue 0 need no additions.
        int sample = first;
        for (;;) {
            // Cell after cell of blue 0 already marked, behind a cell of blue 0: nothing to
            // add and nothing to mark, so only whether the next cell is one needs looking up,
            // and in a team whether no robot covers it (the loop below tells whose a covered
            // cell is); this robot saw it.
            if (blue == 0)
                while (changes != 0) {
                    const std::uint32_t cell = index[__builtin_ctzll(changes)];
                    if (!ON_MAP && cell == OFF_GRID) break;
                    if ((blues[cell] | unsigned(cells[cell] < MARK_FREE) |
                         (TEAM ? unsigned(cellBit(team.covered, cell)) : 0u)) != 0)
                        break;
                    if (TEAM) team.sawInTeam(cell);
                    changes &= changes - 1;
                }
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
            const std::uint32_t cell = index[next - first];
            if (!ON_MAP && cell == OFF_GRID) {
                blue = OFF_MAP;
                continue;
            }
            if (TEAM && team.othersAtInTeam(cell)) return RAY_DISTANCES.r[next];
            blue = blues[cell];
            const std::uint8_t mark = cells[cell];
            if (blue >= BLOCKED_BLUE) {
                if (mark != MARK_OBSTACLE) grid.mark(cell, MARK_OBSTACLE, false);
            } else {
                if (mark < MARK_FREE) grid.mark(cell, MARK_FREE, true);
                if (TEAM) team.sawInTeam(cell);
            }
        }
    }
    return RAY_BOUND;
}

template <class Columns, class Rows>
__attribute__((target("avx2"))) double castRayIn(MapView map, MarkGrid& grid, const Axis& x,
                                                 const Axis& y, TeamView team) {
    const bool onMap = x.onMap && y.onMap;
    if (team.robotCells)
        return onMap ? castRayCells<Columns, Rows, true, true>(map, grid, x, y, team)
                     : castRayCells<Columns, Rows, false, true>(map, grid, x, y, team);
    return onMap ? castRayCells<Columns, Rows, true, false>(map, grid, x, y, team)
                 : castRayCells<Columns, Rows, false, false>(map, grid, x, y, team);
}

template <class Columns>
__attribute__((target("avx2"))) double castRayAlong(MapView map, MarkGrid& grid, const Axis& x,
                                                    const Axis& y, TeamView team) {
    switch (y.mode) {
        case Axis::WHOLE_THIRDS:
            return castRayIn<Columns, CellsByInteger<true>>(map, grid, x, y, team);
        case Axis::THIRDS:
            return castRayIn<Columns, CellsByInteger<false>>(map, grid, x, y, team);
        case Axis::CONVERSION:
            break;
    }
    return castRayIn<Columns, CellsByConversion>(map, grid, x, y, team);
}

}  // namespace

// Along a ray each coordinate runs monotonely from its first sample to its last, so where both
// ends share a binade every sample does.
__attribute__((target("avx2"))) double castRayWide(MapView map, MarkGrid& grid, Vec2 origin,
                                                   Vec2 ray, TeamView team) {
    // The first and the last sample's coordinates, x's and then y's, and their cells.
    const __m256d ends = _mm256_add_pd(
        _mm256_set_pd(origin.y, origin.y, origin.x, origin.x),
        _mm256_mul_pd(_mm256_set_pd(ray.y, ray.y, ray.x, ray.x),
                      _mm256_set_pd(RAY_DISTANCES.r[RAY_SAMPLE_COUNT - 1], RAY_DISTANCES.r[0],
                                    RAY_DISTANCES.r[RAY_SAMPLE_COUNT - 1], RAY_DISTANCES.r[0])));
    const __m128i endCells =
        cellsOf(ends, _mm256_set_pd(map.height, map.height, map.width, map.width));
    alignas(32) double at[4];
    alignas(16) unsigned cells[4];
    _mm256_store_pd(at, ends);
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), endCells);
    const Axis x = axisOf(origin.x, ray.x, map.width, at, cells);
    const Axis y = axisOf(origin.y, ray.y, map.height, at + 2, cells + 2);
    switch (x.mode) {
        case Axis::WHOLE_THIRDS:
            return castRayAlong<CellsByInteger<true>>(map, grid, x, y, team);
        case Axis::THIRDS:
            return castRayAlong<CellsByInteger<false>>(map, grid, x, y, team);
        case Axis::CONVERSION:
            break;
    }
    return castRayAlong<CellsByConversion>(map, grid, x, y, team);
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
