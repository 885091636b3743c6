/*
 * Turns an occupancy image, or a map-server description that names one, into a map of one byte a
 * cell. A description is read and parsed first, and its rules then steer the same image path a
 * bare image takes with the default rules. The decoder drives that path by calling ConvertedRows
 * back, first with the size and then with rows, which are converted straight into the caller's
 * map. Failures travel up as text, with the system's error number carried inside the map. The
 * outermost functions wipe a half-filled map before they return a reason.
 */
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

// Converts the decoder's rows by the rules as they come, their alpha counting in a pixel's mean
// where the file has one: only the map is ever held whole.
class ConvertedRows : public MapRows {
  public:
    ConvertedRows(const OccupancyRules& rules, OccupancyMap& out) : rules_(rules), out_(out) {}

    // The file's own alpha sets the divisor, not the four channels every row arrives with. A black
    // pixel averaged with a filled-in alpha of 255 would come to 63.75 instead of 0. Running out
    // of memory is reported to the decoder as false instead of an exception.
    bool begin(int width, int height, int, bool alpha) override {
        channels_ = alpha ? 4 : 3;
        try {
            startMap(width, height, out_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    void row(int y, const unsigned char* pixels) override {
        fillMapRow(rules_, pixels, DECODED_CHANNELS, channels_, y, out_);
    }

  private:
    const OccupancyRules& rules_;
    OccupancyMap& out_;
    int channels_ = 3;
};

// Only the text's ASCII capitals are folded, so the ending must be given in lower case: "MAP.YAML"
// matches ".yaml". The length check comes first because the subtraction below would wrap on a
// shorter text.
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
    ConvertedRows rows(rules, out);
    int systemError = 0;
    const std::string reason = loadMapFileRows(path.c_str(), DECODED_CHANNELS, rows, systemError);
    out.systemError = systemError;
    return reason;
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
    // Set after parsing, since the description supplies the rest of the rules but this choice is
    // the caller's.
    description.rules.unknown = unknown;
    // Recorded before the image is opened, so the caller learns of the image even when loading it
    // fails.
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

// On failure the map goes back to its default state, dropping rows converted before the error, and
// its systemError is 0.
std::string convertOccupancyImage(const unsigned char* data, std::size_t size,
                                  const OccupancyRules& rules, OccupancyMap& out) {
    out = {};
    ConvertedRows rows(rules, out);
    int systemError = 0;
    const std::string reason = decodeMapRows(data, size, DECODED_CHANNELS, rows, systemError);
    if (!reason.empty()) out = {};
    return reason;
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
        // Kept aside because resetting the map would wipe the error number along with the cells.
        const int systemError = out.systemError;
        out = {};
        out.systemError = systemError;
        notice.clear();
    }
    return reason;
}

std::string writeMapPng(const OccupancyMap& map, std::FILE* file) {
    return writePngStream(file, map.cells.data(), map.width, map.height, 1);
}

// The pixels come from malloc and pass to whoever takes the result, so they must be released with
// free, not delete. Cells 255, 0 become the bytes 255 255 255 0 0 0.
DecodedMap decodedMapOf(const OccupancyMap& map) {
    const std::size_t count = map.cells.size();
    auto* pixels = static_cast<unsigned char*>(std::malloc(count * 3));
    if (!pixels) throw std::bad_alloc();
    for (std::size_t i = 0; i < count; ++i)
        pixels[i * 3] = pixels[i * 3 + 1] = pixels[i * 3 + 2] = map.cells[i];
    return {pixels, map.width, map.height, 3, false};
}
