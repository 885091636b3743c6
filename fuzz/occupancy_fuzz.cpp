// Fuzzes the occupancy map converter: every input is tried both as an occupancy image (decoded as
// every map is, PBM, PGM, PPM and PAM through libnetpbm) and as the text of a map-server YAML
// description. Each must be converted or refused with a reason, keeping the
// promises checked here; a broken one aborts, which the fuzzer keeps as a crash. The input's last
// byte picks the rules the image is read by:
//   bit 0  negate
//   bit 1  the scale mode
//   bit 2  unknown cells free
//   bit 3  the thresholds 0.5 and 0.5
//
// Built like the map fuzzer (see CMakeLists.txt here), and run on a corpus folder it grows, with
// any seed files (PGM, PAM, YAML) in a second folder:
//   cmake --build build-fuzz --target robotnav_occupancy_fuzz
//   build-fuzz/fuzz/robotnav_occupancy_fuzz -max_len=4096 -max_total_time=300 CORPUS [SEEDS]

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/map_decoder.h"
#include "occupancy/map_description.h"
#include "occupancy/occupancy_image.h"

namespace {

[[noreturn]] void fail(const char* what, int line) {
    std::fprintf(stderr, "occupancy_fuzz.cpp:%d: broken: %s\n", line, what);
    std::abort();
}

#define EXPECT(condition)                             \
    do {                                              \
        if (!(condition)) fail(#condition, __LINE__); \
    } while (0)

OccupancyRules rulesFrom(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t control = size > 0 ? data[size - 1] : 0;
    OccupancyRules rules;
    rules.negate = (control & 1) != 0;
    if (control & 2) rules.mode = MapMode::Scale;
    if (control & 4) rules.unknown = UnknownCells::Free;
    if (control & 8) rules.occupiedThresh = rules.freeThresh = 0.5;
    return rules;
}

// A converted map holds only the two levels, and its counts agree.
void checkMap(const std::string& reason, const OccupancyMap& map) {
    if (!reason.empty()) {
        EXPECT(map.cells.empty() && map.width == 0 && map.height == 0);
        return;
    }
    EXPECT(map.width > 0 && map.width <= MAP_MAX_EDGE);
    EXPECT(map.height > 0 && map.height <= MAP_MAX_EDGE);
    const std::size_t cells = std::size_t(map.width) * std::size_t(map.height);
    EXPECT(map.cells.size() == cells);
    std::size_t blocked = 0;
    for (const unsigned char cell : map.cells) {
        EXPECT(cell == 0 || cell == 255);
        blocked += cell == 255;
    }
    EXPECT(blocked == map.blockedCells);
    EXPECT(map.unknownCells <= cells);
}

void checkDescription(const std::string& reason, const MapDescription& description) {
    if (!reason.empty()) {
        EXPECT(description.imagePath.empty());
        return;
    }
    EXPECT(!description.imagePath.empty());
    const OccupancyRules& rules = description.rules;
    EXPECT(rules.freeThresh >= 0.0 && rules.occupiedThresh <= 1.0);
    EXPECT(rules.freeThresh <= rules.occupiedThresh);
}

}  // namespace

// libnetpbm refuses a damaged PAM header by jumping out of its parser, which loses the few bytes
// of the header line it was reading; that is the library's, and bounded by one a file.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libnetpbm.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OccupancyMap map;
    checkMap(convertOccupancyImage(data, size, rulesFrom(data, size), map), map);

    MapDescription description;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkDescription(parseMapDescription(text, "maps/map.yaml", description), description);
    return 0;
}
