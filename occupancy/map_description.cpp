/*
 * Turns YAML text into an image path and the rules for reading its pixels, all or nothing.
 * parseMapDescription resets the result and passes the root node to readDescription, which checks
 * the keys in turn and stops at the first reason. The helpers write straight into the result, so
 * it is reset again on failure.
 */
#include "occupancy/map_description.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <exception>

#include "world/shortest_decimal.h"

namespace {

std::string readThreshold(const YAML::Node& map, const char* key, double& value) {
    const YAML::Node node = map[key];
    if (!node) return {};
    if (!node.IsScalar() || !YAML::convert<double>::decode(node, value))
        return std::string(key) + " is not a number";
    // The range test is negated so that NaN, which YAML can spell as .nan, is refused too: every
    // comparison with it is false.
    if (!(value >= 0.0 && value <= 1.0))
        return std::string(key) + " " + shortestNumber(value) + " is outside 0..1";
    return {};
}

std::string readNegate(const YAML::Node& map, bool& negate) {
    const YAML::Node node = map["negate"];
    if (!node) return {};
    int flag = -1;
    if (node.IsScalar() && YAML::convert<int>::decode(node, flag) && (flag == 0 || flag == 1)) {
        negate = flag == 1;
        return {};
    }
    // What is not the integer 0 or 1 may still be a YAML boolean such as true or no; 2 fails both
    // tries.
    if (node.IsScalar() && YAML::convert<bool>::decode(node, negate)) return {};
    return "negate is not 0 or 1";
}

std::string readMode(const YAML::Node& map, MapMode& mode) {
    const YAML::Node node = map["mode"];
    if (!node) return {};
    // A list or a nested map gives an empty name, which falls through to the last reason.
    const std::string name = node.IsScalar() ? node.Scalar() : std::string();
    if (name == "trinary") {
        mode = MapMode::Trinary;
    } else if (name == "scale") {
        mode = MapMode::Scale;
    } else if (name == "raw") {
        return "mode raw is not supported: its pixels are occupancy values, not shades (use "
               "trinary or scale)";
    } else {
        return "mode is not trinary, scale or raw";
    }
    return {};
}

std::string resolveImage(const YAML::Node& map, const std::string& descriptionPath,
                         std::string& imagePath) {
    const YAML::Node node = map["image"];
    if (!node) return "no image key: the description must name its image";
    if (!node.IsScalar() || node.Scalar().empty()) return "image is not a file name";
    const std::string& image = node.Scalar();
    // A quoted YAML string can hold a NUL by escape, and a C path would end there, naming a
    // different file.
    if (image.find('\0') != std::string::npos) return "image is not a file name";
    const std::size_t slash = descriptionPath.rfind('/');
    // For maps/office.yaml, the image office.png becomes maps/office.png. A description path
    // without a slash needs no prefix, as both names then start from the working directory.
    if (image[0] == '/' || slash == std::string::npos)
        imagePath = image;
    else
        imagePath = descriptionPath.substr(0, slash + 1) + image;
    return {};
}

std::string readDescription(const YAML::Node& map, const std::string& descriptionPath,
                            MapDescription& out) {
    if (!map.IsMap()) return "not a map-server description: no key: value lines";
    std::string reason = resolveImage(map, descriptionPath, out.imagePath);
    if (reason.empty()) reason = readThreshold(map, "occupied_thresh", out.rules.occupiedThresh);
    if (reason.empty()) reason = readThreshold(map, "free_thresh", out.rules.freeThresh);
    if (reason.empty()) reason = readNegate(map, out.rules.negate);
    if (reason.empty()) reason = readMode(map, out.rules.mode);
    if (!reason.empty()) return reason;
    // This waits until both keys are read, so a threshold given alone is compared with the other's
    // default. Equal thresholds pass.
    if (out.rules.freeThresh > out.rules.occupiedThresh)
        return "free_thresh " + shortestNumber(out.rules.freeThresh) +
               " is above occupied_thresh " + shortestNumber(out.rules.occupiedThresh);
    out.placesMap = bool(map["resolution"]) || bool(map["origin"]);
    return {};
}

}  // namespace

std::string parseMapDescription(const std::string& text, const std::string& descriptionPath,
                                MapDescription& out) {
    out = {};
    std::string reason;
    try {
        reason = readDescription(YAML::Load(text), descriptionPath, out);
    } catch (const YAML::ParserException& error) {
        // The most derived exception is caught first, or the broader handlers would take it and
        // lose the line. yaml-cpp counts lines from 0, hence the 1 added.
        reason = "not YAML: line " + std::to_string(error.mark.line + 1) + ": " + error.msg;
    } catch (const YAML::Exception& error) {
        reason = "not a map-server description: " + error.msg;
    } catch (const std::exception& error) {
        reason = error.what();
    }
    if (!reason.empty()) out = {};
    return reason;
}
