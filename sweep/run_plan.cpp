/*
 * Turns the sweep's options into the runs to make: one runner command line and one output folder
 * for each combination of method, map and seed. Folder names for the maps are settled first,
 * because planRuns builds the runs' folders from them and refers to a map by its index in that
 * list. The runs can then be started, or printed as shell lines once listProblem has found nothing
 * in their words. Nothing here creates a folder or starts a program; the working folder is the
 * only outside state read.
 */
#include "sweep/run_plan.h"

#include <unistd.h>

#include <climits>
#include <set>

#include "image/printable_text.h"

std::vector<SweepMap> nameMaps(const std::vector<std::string>& paths) {
    std::vector<SweepMap> maps;
    std::set<std::string> taken;
    for (const std::string& path : paths) {
        std::string file = path;
        while (file.size() > 1 && file.back() == '/') file.pop_back();
        const std::size_t slash = file.rfind('/');
        if (slash != std::string::npos) file = file.substr(slash + 1);
        // A dot in first place starts no extension, so ".png" becomes "_png", while
        // "office.v2.png" loses only ".png" and becomes "office_v2".
        const std::size_t dot = file.rfind('.');
        if (dot != std::string::npos && dot > 0) file.resize(dot);
        std::string name;
        for (const char c : file) name += folderNameByte(c) ? c : '_';
        if (name.empty()) name = "map";
        if (name.size() > MAX_MAP_NAME) name.resize(MAX_MAP_NAME);
        std::string unique = name;
        // Each candidate is looked up too, since a suffixed name may itself be taken: a.png,
        // a-2.png and b/a.png become a, a-2 and a-3.
        for (int n = 2; taken.count(unique) > 0; ++n) unique = name + "-" + std::to_string(n);
        taken.insert(unique);
        maps.push_back({path, unique});
    }
    return maps;
}

bool mapFolderName(const std::string& name) {
    return !name.empty() && name.find('.') == std::string::npos;
}

std::string methodFolder(const std::string& method) {
    return method.empty() ? "" : method + "/";
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    // Without a working folder the path stays relative.
    if (getcwd(here, sizeof here) == nullptr) return path;
    std::string folder = here;
    if (folder.back() != '/') folder += '/';
    // Only one leading "./" is dropped; "../" stays in the result unresolved.
    return folder + (path.rfind("./", 0) == 0 ? path.substr(2) : path);
}

std::vector<std::string> runnerWords(const std::string& runner, const SweepOptions& options,
                                     const SweepMethod& method, const std::string& map,
                                     unsigned long long seed, const std::string& folder) {
    std::vector<std::string> words = {runner, "--start", "random", "--seed", std::to_string(seed)};
    // An option left empty is omitted rather than passed as an empty word.
    if (!options.seconds.empty()) words.insert(words.end(), {"--seconds", options.seconds});
    if (!method.command.empty()) words.insert(words.end(), {wheelOption(method), method.command});
    if (!options.drivePath.empty())
        words.insert(words.end(), {"--drive", absolutePath(options.drivePath)});
    if (!options.robots.empty()) words.insert(words.end(), {"--robots", options.robots});
    if (options.occupancy) words.push_back("--occupancy");
    words.insert(words.end(), options.realismWords.begin(), options.realismWords.end());
    words.insert(words.end(), {"--out", folder, "--", absolutePath(map)});
    return words;
}

std::vector<PlannedRun> planRuns(const std::string& runner, const SweepOptions& options,
                                 const std::vector<SweepMap>& maps) {
    std::vector<PlannedRun> runs;
    const std::string out = absolutePath(options.outDir);
    const std::string base = out.back() == '/' ? out : out + "/";
    const std::vector<SweepMethod> methods = sweepMethods(options);
    for (std::size_t method = 0; method < methods.size(); ++method)
        for (std::size_t m = 0; m < maps.size(); ++m)
            for (long long r = 0; r < options.runs; ++r) {
                PlannedRun run;
                run.method = method;
                run.map = m;
                // Seeds count up from the first: seed 7 with 3 runs gives 7, 8 and 9 on each map.
                run.seed = options.seed + static_cast<unsigned long long>(r);
                // The closing '/' matters: the sweep appends the log's name directly to this
                // folder.
                run.folder = base + methodFolder(methods[method].name) + maps[m].name + "/" +
                             std::to_string(run.seed) + "/";
                run.words = runnerWords(runner, options, methods[method], maps[m].path, run.seed,
                                        run.folder);
                runs.push_back(run);
            }
    return runs;
}

// Bytes are compared as unsigned, so those of UTF-8 text from 0x80 up pass even where char is
// signed.
std::string listProblem(const std::vector<PlannedRun>& runs) {
    for (const PlannedRun& run : runs)
        for (const std::string& word : run.words)
            for (const char c : word)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    return "'" + printableText(word, 200) +
                           "' holds a control byte, which a line of the list cannot carry";
    return "";
}

std::string shellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word counts as not plain and is written as '', or the shell would lose it.
        bool plain = !word.empty();
        for (const char c : word)
            plain = plain &&
                    ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string("_./,:=+-@%").find(c) != std::string::npos);
        if (plain) {
            line += word;
            continue;
        }
        line += '\'';
        // A quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
        // 'it'\''s'.
        for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}
