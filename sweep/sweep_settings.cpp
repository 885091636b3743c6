#include "sweep/sweep_settings.h"

#include <unistd.h>

#include <algorithm>

#include "image/printable_text.h"
#include "image/regular_file.h"

namespace {

using nlohmann::ordered_json;

// The largest settings.json read: the maps' paths and the controller's command, and room to spare.
constexpr std::size_t MAX_SETTINGS_BYTES = 16 << 20;

ordered_json textOrNull(const std::string& text) {
    return text.empty() ? ordered_json() : ordered_json(text);
}

std::string shown(const ordered_json& value) {
    return printableText(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace), 120);
}

// The texts `key` of the objects of `settings`' array `list`, in their order: empty when it has
// none, or one of them is not an object with a text `key`.
std::vector<std::string> recordedNames(const ordered_json& settings, const char* list,
                                       const char* key) {
    const auto objects = settings.is_object() ? settings.find(list) : settings.end();
    if (objects == settings.end() || !objects->is_array()) return {};
    std::vector<std::string> names;
    for (const ordered_json& object : *objects) {
        const auto name = object.is_object() ? object.find(key) : object.end();
        if (name == object.end() || !name->is_string()) return {};
        names.push_back(name->get<std::string>());
    }
    return names;
}

}  // namespace

ordered_json sweepSettings(const SweepOptions& options, const std::vector<SweepMap>& maps) {
    ordered_json settings;
    settings["version"] = ROBOTNAV_VERSION;
    ordered_json files = ordered_json::array();
    for (const SweepMap& map : maps)
        files.push_back(ordered_json{{"folder", map.name}, {"file", absolutePath(map.path)}});
    settings["maps"] = files;
    settings["runs"] = options.runs;
    settings["seed"] = options.seed;
    settings["seconds"] = textOrNull(options.seconds);
    settings["controller"] = textOrNull(options.controller);
    // Only where one program drives a team: the settings of other sweeps are as they always were.
    if (!options.teamController.empty()) settings["team_controller"] = options.teamController;
    if (!options.methods.empty()) {
        ordered_json methods = ordered_json::array();
        for (const SweepMethod& method : options.methods) {
            ordered_json recorded{{"name", method.name}, {"command", method.command}};
            if (method.team) recorded["team"] = true;
            methods.push_back(recorded);
        }
        settings["methods"] = methods;
    }
    settings["drive"] =
        textOrNull(options.drivePath.empty() ? "" : absolutePath(options.drivePath));
    // Only a team's: a robot alone's settings are as they always were.
    if (!options.robots.empty()) settings["robots"] = std::stoi(options.robots);
    settings["occupancy"] = options.occupancy;
    settings["realism"] = options.realismWords;
    return settings;
}

std::vector<std::string> settingsMethods(const ordered_json& settings) {
    std::vector<std::string> names = recordedNames(settings, "methods", "name");
    for (std::size_t i = 0; i < names.size(); ++i)
        // A name that is no folder of the sweep's, such as "..", is no method's.
        if (names[i].empty() || names[i].size() > MAX_METHOD_NAME ||
            !std::all_of(names[i].begin(), names[i].end(), folderNameByte) ||
            std::find(names.begin(), names.begin() + long(i), names[i]) != names.begin() + long(i))
            return {};
    return names;
}

std::vector<std::string> settingsMapFolders(const ordered_json& settings) {
    return recordedNames(settings, "maps", "folder");
}

std::string readSettings(const std::string& folder, ordered_json& settings, bool& found) {
    const std::string path = folder + "/" + SWEEP_SETTINGS;
    std::vector<unsigned char> bytes;
    found = access(path.c_str(), F_OK) == 0;
    if (!found) return "";
    std::string problem =
        readRegularFile(path.c_str(), MAX_SETTINGS_BYTES, "longer than a sweep's settings", bytes);
    if (!problem.empty()) return problem;
    settings = ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) return "not a sweep's settings";
    return "";
}

std::string settingsDifference(const ordered_json& recorded, const ordered_json& asked) {
    // As settings.json would hold them: its numbers' types, text that is not UTF-8 made so.
    const ordered_json wanted = ordered_json::parse(settingsText(asked));
    std::string difference;
    const auto add = [&](const std::string& what) {
        difference += (difference.empty() ? "" : "; ") + what;
    };
    for (const auto& [name, value] : wanted.items()) {
        const auto there = recorded.find(name);
        if (there == recorded.end())
            add(name + " not recorded");
        else if (*there != value)
            add(name + " " + shown(*there) + ", not " + shown(value));
    }
    for (const auto& [name, value] : recorded.items())
        if (!wanted.contains(name)) add(name + " " + shown(value) + ", unknown here");
    return difference;
}

std::string settingsText(const ordered_json& settings) {
    return settings.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
