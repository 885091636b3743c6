// robotnav-map: converts an occupancy map as robotics keeps it (dark = occupied, an image or a
// map-server YAML file) into the simulator's obstacle map (light = blocked), a PNG.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image/printable_text.h"
#include "occupancy/map_output.h"
#include "occupancy/occupancy_map.h"
#include "world/map_view.h"

namespace {

// Also the status when the input cannot be loaded or an OUTPUT other than standard output cannot
// be written.
constexpr int USAGE_ERROR = 2;
// Standard output could not take what the program wrote to it.
constexpr int OUTPUT_LOST = 1;

const char* const USAGE = "usage: robotnav-map [OPTION...] INPUT OUTPUT.png\n";

// This text is a printf format with one argument, the world's size for %g; a literal percent sign
// in it would have to be doubled.
const char* const HELP =
    "\n"
    "Converts an occupancy map, dark = occupied, into the simulator's obstacle map: a PNG\n"
    "whose blue is 255 where blocked and 0 where free.\n"
    "\n"
    "INPUT is an image (PNG, JPEG, BMP, TGA, PSD, PGM, PPM, PBM or PAM) or a map-server YAML\n"
    "file (*.yaml, *.yml) naming its image, relative to the YAML file's folder, with the keys\n"
    "negate, occupied_thresh, free_thresh and mode. A pixel's occupancy is (255 - value) / 255,\n"
    "or value / 255 with negate: 1, value being the mean of its colour (and alpha) samples.\n"
    "Above occupied_thresh (0.65 without YAML) it is blocked, below free_thresh (0.196) free,\n"
    "and in between unknown. resolution and origin do not apply: the simulator's world is\n"
    "always %g units on a side.\n"
    "\n"
    "OUTPUT is written whole under a temporary name beside it and then renamed into place; a\n"
    "symbolic link is followed, and the file it names replaced. A device or a pipe is written\n"
    "as it is, and - is standard output (the summary line then goes to standard error).\n"
    "\n"
    "  --unknown blocked|free  how unknown cells are read (blocked by default)\n"
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "\n"
    "Errors go to standard error with exit status 2, and then nothing is written; OUTPUT\n"
    "must not be one of the files read. Standard output that cannot be written gives\n"
    "exit status 1.\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "robotnav-map: %s\n%s", message.c_str(), USAGE);
    return USAGE_ERROR;
}

// Whatever standard output did not take is said once, and ends the program with OUTPUT_LOST.
int finishStandardOutput(int status) {
    // The flush brings out errors still hidden in the buffer, and ferror those of earlier writes.
    // Without this check a full disk could go unnoticed and the program end with status 0.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "robotnav-map: standard output: cannot write: %s\n", std::strerror(errno));
    return OUTPUT_LOST;
}

// The reason OUTPUT may not be written when it is one of the files read, otherwise nothing.
std::string overwritesInput(const std::string& output, const std::vector<std::string>& inputs) {
    // The first entry is INPUT itself; a later one is the image its description names, which the
    // message says, since the user never typed that path.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!isSameFile(output, inputs[i])) continue;
        const std::string input =
            i == 0 ? "the input " + printableName(inputs[0])
                   : printableName(inputs[i]) + " (the image of " + printableName(inputs[0]) + ")";
        return "the same file as " + input + ", which it would overwrite";
    }
    return {};
}

double percent(std::size_t part, std::size_t whole) {
    // An empty map gives 0 rather than a division by zero. The product is taken in floating point,
    // so 1 of 3 is 33.3 and not 33.
    return whole ? 100.0 * part / whole : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    UnknownCells unknown = UnknownCells::Blocked;
    std::string paths[2];
    int pathCount = 0;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help and version act as soon as they are met: arguments after them are not looked at,
        // while an error before them wins.
        if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            std::printf("%s", USAGE);
            std::printf(HELP, double(WORLD_SIZE));
            return finishStandardOutput(0);
        }
        if (!optionsEnd && arg == "--version") {
            std::printf("robotnav-map %s\n", ROBOTNAV_VERSION);
            return finishStandardOutput(0);
        }
        // The rfind from position 0 is a prefix test. "--unknown=" with nothing after it gives an
        // empty value, refused below like any other wrong word.
        if (!optionsEnd && (arg == "--unknown" || arg.rfind("--unknown=", 0) == 0)) {
            std::string value;
            if (arg != "--unknown") {
                value = arg.substr(std::strlen("--unknown="));
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like, and steps past it so that the
                // loop does not read it again as a path.
                value = argv[++i];
            } else {
                return usageError("--unknown needs a value: blocked or free");
            }
            if (value == "blocked") {
                unknown = UnknownCells::Blocked;
            } else if (value == "free") {
                unknown = UnknownCells::Free;
            } else {
                return usageError("--unknown is blocked or free, not '" + printableText(value) +
                                  "'");
            }
        } else if (!optionsEnd && arg == "--") {
            // From here on each argument is a path, which allows names that begin with a dash.
            optionsEnd = true;
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to match and falls through to the paths, where it can name
            // standard output.
            return usageError("unknown option '" + printableText(arg) + "'");
        } else if (pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            return usageError("one INPUT and one OUTPUT, not more");
        }
    }
    if (pathCount < 2) return usageError("needs an INPUT and an OUTPUT");

    // Installed before the write begins, so that no temporary file exists without its clean-up.
    removeTemporaryOnEndingSignals();
    const std::string& output = paths[1];
    const std::string outputName = output == "-" ? "standard output" : printableName(output);
    OccupancyMap map;
    std::string notice;
    std::vector<std::string> inputs;
    std::string reason = loadOccupancyMap(paths[0], unknown, map, notice, &inputs);
    // The check needs the list of files read, complete only once loading has succeeded, and has to
    // come before the write, which would replace the input.
    if (reason.empty()) {
        reason = overwritesInput(output, inputs);
        if (!reason.empty()) reason = outputName + ": " + reason;
    }
    if (!reason.empty()) {
        std::fprintf(stderr, "robotnav-map: %s\n", reason.c_str());
        return USAGE_ERROR;
    }
    // The PNG and the summary cannot share a file.
    const bool pngOnStandardOutput = isStandardOutput(output);
    reason = writeMapOutput(map, output);
    if (!reason.empty()) {
        std::fprintf(stderr, "robotnav-map: %s: %s\n", outputName.c_str(), reason.c_str());
        // The status tells the two cases apart: 1 when the PNG was bound for standard output, 2
        // for another OUTPUT.
        return pngOnStandardOutput ? OUTPUT_LOST : USAGE_ERROR;
    }
    // Standard error keeps the note out of a PNG or a summary sent to standard output.
    if (!notice.empty()) std::fprintf(stderr, "robotnav-map: note: %s\n", notice.c_str());
    const std::size_t cells = std::size_t(map.width) * std::size_t(map.height);
    // The two shares overlap, as unknown cells are also counted as they were read. Of 100 cells
    // with 40 blocked, 10 of those unknown, it prints 40.0% blocked and 10.0% unknown.
    std::fprintf(pngOnStandardOutput ? stderr : stdout,
                 "%s: %d x %d, %.1f%% blocked, %.1f%% unknown (read as %s)\n", outputName.c_str(),
                 map.width, map.height, percent(map.blockedCells, cells),
                 percent(map.unknownCells, cells),
                 unknown == UnknownCells::Blocked ? "blocked" : "free");
    return finishStandardOutput(0);
}
