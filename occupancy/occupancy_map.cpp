#include "occupancy/occupancy_map.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "occupancy/input_file.h"
#include "occupancy/map_description.h"
#include "occupancy/occupancy_cells.h"
#include "occupancy/occupancy_image.h"
#include "occupancy/pnm_image.h"
#include "world/map_decoder.h"
#include "world/map_view.h"

namespace {

// Images other than PNM are decoded as RGBA, alpha 255 where the file has none.
constexpr int DECODED_CHANNELS = 4;

struct PixelsFreer {
    unsigned char* pixels;
    ~PixelsFreer() { std::free(pixels); }
};

std::uint16_t bigEndian16(const unsigned char* bytes) {
    return std::uint16_t(bytes[0] << 8 | bytes[1]);
}

// Whether the file's pixels carry alpha, which then counts in their mean. The decoder reports
// 2 or 4 channels for those, but also 4 for a CMYK JPEG and for every PSD: a JPEG has no alpha,
// and a PSD has it when its header counts more channels than its colour mode has (1 grey, else 3).
bool hasAlpha(const unsigned char* data, std::size_t size, const DecodedMap& decoded) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return false;
    if (size >= 26 && std::memcmp(data, "8BPS", 4) == 0)
        return bigEndian16(data + 12) > (bigEndian16(data + 24) == 1 ? 1 : 3);
    return decoded.channels == 2 || decoded.channels == 4;
}

bool endsWith(const std::string& text, const char* ending) {
    const std::string tail(ending);
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool isDescription(const std::string& path) {
    return endsWith(path, ".yaml") || endsWith(path, ".yml");
}

std::string loadImage(const std::string& path, const OccupancyRules& rules, OccupancyMap& out) {
    std::vector<unsigned char> content;
    std::string reason = readInputFile(path, IMAGE_FILE_MAX, content);
    if (reason.empty()) reason = convertOccupancyImage(content.data(), content.size(), rules, out);
    return reason;
}

std::string loadDescribed(const std::string& path, UnknownCells unknown, OccupancyMap& out,
                          std::string& notice, std::vector<std::string>* inputs) {
    std::vector<unsigned char> content;
    std::string reason = readInputFile(path, YAML_FILE_MAX, content);
    MapDescription description;
    if (reason.empty())
        reason =
            parseMapDescription(std::string(content.begin(), content.end()), path, description);
    if (!reason.empty()) return path + ": " + reason;
    description.rules.unknown = unknown;
    if (inputs) inputs->push_back(description.imagePath);
    reason = loadImage(description.imagePath, description.rules, out);
    if (!reason.empty()) return description.imagePath + " (the image of " + path + "): " + reason;
    if (description.placesMap) {
        char edge[32];
        std::snprintf(edge, sizeof edge, "%g", double(WORLD_SIZE));
        notice = path + ": resolution and origin do not apply: the simulator's world is " + edge +
                 " units on a side, whatever the map's size";
    }
    return {};
}

}  // namespace

std::string convertOccupancyImage(const unsigned char* data, std::size_t size,
                                  const OccupancyRules& rules, OccupancyMap& out) {
    out = {};
    if (looksLikePnm(data, size)) return convertPnm(data, size, rules, out);
    DecodedMap decoded;
    std::string reason = decodeMap(data, size, decoded, DECODED_CHANNELS);
    if (!reason.empty()) return reason;
    PixelsFreer freer{decoded.pixels};
    const int channels = hasAlpha(data, size, decoded) ? 4 : 3;
    startMap(decoded.width, decoded.height, out);
    const std::size_t rowBytes = std::size_t(decoded.width) * DECODED_CHANNELS;
    for (int y = 0; y < decoded.height; ++y)
        fillMapRow(rules, decoded.pixels + std::size_t(y) * rowBytes, DECODED_CHANNELS, channels, y,
                   out);
    return {};
}

std::string loadOccupancyMap(const std::string& path, UnknownCells unknown, OccupancyMap& out,
                             std::string& notice, std::vector<std::string>* inputs) {
    out = {};
    notice.clear();
    if (inputs) *inputs = {path};
    std::string reason;
    try {
        if (isDescription(path)) {
            reason = loadDescribed(path, unknown, out, notice, inputs);
        } else {
            OccupancyRules rules;
            rules.unknown = unknown;
            reason = loadImage(path, rules, out);
            if (!reason.empty()) reason = path + ": " + reason;
        }
    } catch (const std::bad_alloc&) {
        reason = path + ": not enough memory for the map";
    }
    if (!reason.empty()) {
        out = {};
        notice.clear();
    }
    return reason;
}
