#include "occupancy/occupancy_map.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "image/map_decoder.h"
#include "image/png_writer.h"
#include "image/printable_text.h"
#include "image/regular_file.h"
#include "occupancy/map_description.h"
#include "occupancy/occupancy_cells.h"
#include "occupancy/occupancy_image.h"
#include "world/map_view.h"

namespace {

// Images are decoded as RGBA, alpha 255 where the file has none.
constexpr int DECODED_CHANNELS = 4;

// A map-server description holds a few short lines.
constexpr std::size_t DESCRIPTION_MAX_BYTES = std::size_t(1) << 20;

struct PixelsFreer {
    unsigned char* pixels;
    ~PixelsFreer() { std::free(pixels); }
};

// Converts what the decoder gave by the rules, its alpha counting in a pixel's mean where it has
// one; or returns the decoder's reason when it gave nothing.
std::string convertDecoded(const std::string& reason, const DecodedMap& decoded,
                           const OccupancyRules& rules, OccupancyMap& out) {
    if (!reason.empty()) return reason;
    PixelsFreer freer{decoded.pixels};
    const int channels = decoded.alpha ? 4 : 3;
    startMap(decoded.width, decoded.height, out);
    const std::size_t rowBytes = std::size_t(decoded.width) * DECODED_CHANNELS;
    for (int y = 0; y < decoded.height; ++y)
        fillMapRow(rules, decoded.pixels + std::size_t(y) * rowBytes, DECODED_CHANNELS, channels, y,
                   out);
    return {};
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
    DecodedMap decoded;
    const std::string reason = loadMapFile(path.c_str(), decoded, DECODED_CHANNELS);
    out.systemError = decoded.systemError;
    return convertDecoded(reason, decoded, rules, out);
}

std::string loadDescribed(const std::string& path, UnknownCells unknown, OccupancyMap& out,
                          std::string& notice, std::vector<std::string>* inputs) {
    std::vector<unsigned char> content;
    std::string reason = readRegularFile(path.c_str(), DESCRIPTION_MAX_BYTES, "map description",
                                         content, &out.systemError);
    MapDescription description;
    if (reason.empty())
        reason =
            parseMapDescription(std::string(content.begin(), content.end()), path, description);
    if (!reason.empty()) return printableName(path) + ": " + reason;
    description.rules.unknown = unknown;
    if (inputs) inputs->push_back(description.imagePath);
    reason = loadImage(description.imagePath, description.rules, out);
    if (!reason.empty())
        return printableName(description.imagePath) + " (the image of " + printableName(path) +
               "): " + reason;
    if (description.placesMap) {
        char edge[32];
        std::snprintf(edge, sizeof edge, "%g", double(WORLD_SIZE));
        notice = printableName(path) +
                 ": resolution and origin do not apply: the simulator's world is " + edge +
                 " units on a side, whatever the map's size";
    }
    return {};
}

}  // namespace

std::string convertOccupancyImage(const unsigned char* data, std::size_t size,
                                  const OccupancyRules& rules, OccupancyMap& out) {
    out = {};
    DecodedMap decoded;
    const std::string reason = decodeMap(data, size, decoded, DECODED_CHANNELS);
    return convertDecoded(reason, decoded, rules, out);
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
            if (!reason.empty()) reason = printableName(path) + ": " + reason;
        }
    } catch (const std::bad_alloc&) {
        reason = printableName(path) + ": not enough memory for the map";
        out.systemError = ENOMEM;
    }
    if (!reason.empty()) {
        const int systemError = out.systemError;
        out = {};
        out.systemError = systemError;
        notice.clear();
    }
    return reason;
}

std::string writeMapPng(const OccupancyMap& map, std::FILE* file) {
    std::vector<unsigned char> grey(std::size_t(map.width) * std::size_t(map.height));
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = map.rgb[i * 3];
    return writePngStream(file, grey.data(), map.width, map.height, 1);
}
