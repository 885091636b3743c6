#pragma once

#include <string>
#include <vector>

#include "sweep/sweep_options.h"

// A map of the sweep: the file as given, and the name of its folder in the sweep's folder.
struct SweepMap {
    std::string path;
    std::string name;
};

// Whether `name` can be a map's folder, as nameMaps makes them: no '.' in it.
bool mapFolderName(const std::string& name);

// The longest folder name a map gets, before a suffix that makes it unique.
constexpr std::size_t MAX_MAP_NAME = 64;

// The maps' folder names: each file's name without its folder and last extension, every byte
// outside letters, digits, '_' and '-' made '_' (a '.' too: the sweep's own files are the names
// with a '.' in its folder, and no hidden folder, "." or ".." can come of it), cut to
// MAX_MAP_NAME bytes, and "-2", "-3", ... after a name taken already.
std::vector<SweepMap> nameMaps(const std::vector<std::string>& paths);

// One run of the sweep: its method, its map, its seed, its folder and the runner's command line.
struct PlannedRun {
    std::size_t method = 0;  // in sweepMethods' order
    std::size_t map = 0;
    unsigned long long seed = 0;
    std::string folder;
    std::vector<std::string> words;
};

// `path` made absolute against the working folder, so that a command line runs from anywhere.
std::string absolutePath(const std::string& path);

// The runner's words for a run of `options` with `method`'s command at the wheels (none when
// empty) on `map` with `seed` into `folder`: the start drawn from the seed, the options every run
// shares, and the map after "--".
std::vector<std::string> runnerWords(const std::string& runner, const SweepOptions& options,
                                     const SweepMethod& method, const std::string& map,
                                     unsigned long long seed, const std::string& folder);

// The folder of a method's maps in the sweep's folder, with its '/': "NAME/", or "" for the
// unnamed method, whose maps' folders are the sweep's folder's own.
std::string methodFolder(const std::string& method);

// Every run of the sweep, method by method, map by map, seed by seed, with absolute paths:
// DIR/<method>/<map>/<seed>/ (DIR/<map>/<seed>/ for the unnamed method). A seed draws the same
// start for every method, so that methods are compared start by start.
std::vector<PlannedRun> planRuns(const std::string& runner, const SweepOptions& options,
                                 const std::vector<SweepMap>& maps);

// Why the runs' command lines cannot each be one line of a list: a word of one of them (a map's
// path, the controller's command, ...) holds a control byte, a newline first of all, which a
// reader of lines would take for the end of the line or worse. Empty when they can.
std::string listProblem(const std::vector<PlannedRun>& runs);

// `words` as one line a POSIX shell reads back as those words: a word of only safe characters
// as it is, any other in single quotes (a quote in it as '\'').
std::string shellLine(const std::vector<std::string>& words);
