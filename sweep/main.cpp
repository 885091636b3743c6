// robotnav-sweep: many windowless runs over maps and random starts, their tables and their
// coverage plot. sweep_options.* reads the command line, run_plan.* names the maps' folders and
// makes each run's command line, run_pool.* runs them a few at a time and ends them on a signal,
// run_record.* reads what a run folder holds, sweep_tables.* makes sweep.csv and sweep.json and
// writes outputs whole, coverage_plot.* draws coverage.png with gnuplot.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/printable_text.h"
#include "image/regular_file.h"
#include "session/exit_status.h"
#include "session/standard_output.h"
#include "sweep/coverage_plot.h"
#include "sweep/run_plan.h"
#include "sweep/run_pool.h"
#include "sweep/run_record.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_tables.h"

namespace {

void say(const std::string& what) {
    std::fprintf(stderr, "robotnav-sweep: %s\n", what.c_str());
}

// The runner beside this program, as the build and an installation put them; else on PATH.
std::string findRunner() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<std::size_t>(n));
        beside = beside.substr(0, beside.rfind('/') + 1) + "robotnav-headless";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return findOnPath("robotnav-headless");
}

// Makes `folder` and the folders above it. Returns an empty string, or why not.
std::string makeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return printableName(part) + ": " + std::strerror(errno);
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return printableName(folder) + ": not a folder";
    return "";
}

// Removes `folder` and all in it, links themselves and not what they name.
void removeTree(const std::string& folder) {
    nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int, FTW*) {
            remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// The last lines a program wrote into its log, on one line, for a message.
std::string lastWords(const std::string& log) {
    std::vector<unsigned char> bytes;
    readRegularFile(log.c_str(), 1 << 20, "longer than a run's words", bytes);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return printableText(newline == std::string::npos ? text : text.substr(newline + 1), 300);
}

// Every map loaded by the runner itself, with the sweep's options, for no step, into a folder
// thrown away: the same rules as the runs', before any runs. Returns the sweep's status so far.
int checkMaps(const std::string& runner, const SweepOptions& options,
              const std::vector<SweepMap>& maps, RunPool& pool) {
    std::string scratch = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    scratch += "/robotnav-sweep-check.XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) {
        say("no temporary folder to check the maps in: " + std::string(std::strerror(errno)));
        return EXIT_OUTPUT_FAILED;
    }
    SweepOptions check = options;
    check.seconds = "0";
    check.controller.clear();
    std::vector<Launch> launches;
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const std::string folder = scratch + "/" + std::to_string(m);
        launches.push_back(Launch{runnerWords(runner, check, maps[m].path, options.seed, folder),
                                  folder + ".log", ""});
    }
    int status = EXIT_COMPLETED;
    const bool whole =
        pool.runAll(launches, options.jobs, [&](std::size_t m, const LaunchEnd& end) {
            if (end.ok()) return;
            say("the runner refuses " + printableName(maps[m].path) + " (" + end.said() +
                "): " + lastWords(launches[m].logPath));
            status = EXIT_BAD_INPUT;
        });
    removeTree(scratch);
    if (!whole) {
        say("interrupted while checking the maps, no run started");
        return EXIT_INTERRUPTED;
    }
    return status;
}

// Writes the three outputs into `folder`. Returns the sweep's status: 1 when a run failed or an
// output could not be written.
int writeOutputs(const std::string& folder, const std::vector<SweepRow>& rows,
                 const std::vector<std::string>& maps, RunPool& pool) {
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    int status = EXIT_COMPLETED;
    std::size_t failed = 0;
    for (const SweepRow& row : rows) failed += row.failed();
    if (failed > 0) status = EXIT_OUTPUT_FAILED;
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{"sweep.csv", sweepCsv(rows)},
          std::pair<std::string, std::string>{"sweep.json", sweepJson(rows, maps)}}) {
        const std::string problem = writeWhole(base + name, text);
        if (problem.empty()) continue;
        say("can't write " + printableName(problem));
        status = EXIT_OUTPUT_FAILED;
    }
    const PlotResult plot = drawCoverage(base, coverageBands(rows, maps), pool);
    if (pool.interrupted()) {
        say("interrupted while drawing coverage.png, left out");
        return EXIT_INTERRUPTED;
    }
    if (!plot.drawn) {
        say("coverage.png left out: " + plot.problem);
        status = EXIT_OUTPUT_FAILED;
    }
    std::printf("%zu runs: %zu completed, %zu failed; outputs in %s\n", rows.size(),
                rows.size() - failed, failed, printableName(folder).c_str());
    return status;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.empty() || name[0] == '.') continue;
        if (stat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    // Seeds in their numbers' order, other names as text.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() && std::all_of(a.begin(), a.end(), ::isdigit) &&
                       std::all_of(b.begin(), b.end(), ::isdigit)
                   ? a.size() < b.size()
                   : a < b;
    });
    return names;
}

int collect(const std::string& folder, RunPool& pool) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        say("--collect " + printableName(folder) + ": not a folder");
        return EXIT_BAD_INPUT;
    }
    std::vector<SweepRow> rows;
    std::vector<std::string> maps;
    std::size_t leftOut = 0;
    for (const std::string& map : folderEntries(folder)) {
        bool any = false;
        for (const std::string& seed : folderEntries(folder + "/" + map)) {
            const std::string run = folder + "/" + map + "/" + seed;
            SweepRow row{map, seed, RunRecord{}, ""};
            row.record->map = map;
            const std::string problem = readRunFolder(run, *row.record);
            if (!problem.empty()) {
                say(printableName(run) + ": left out: " + problem);
                ++leftOut;
                continue;
            }
            row.seed = row.record->seed;
            row.ended = row.record->ended;
            rows.push_back(row);
            any = true;
        }
        if (any) maps.push_back(map);
    }
    if (rows.empty()) {
        say("no run folders with whole outputs in " + printableName(folder) +
            " (they are DIR/<map>/<seed>/)");
        return EXIT_OUTPUT_FAILED;
    }
    const int status = writeOutputs(folder, rows, maps, pool);
    return status == EXIT_COMPLETED && leftOut > 0 ? EXIT_OUTPUT_FAILED : status;
}

// A run's row, from how its runner ended and what it left in its folder.
SweepRow rowOf(const PlannedRun& run, const std::string& map, const LaunchEnd& end) {
    SweepRow row{map, std::to_string(run.seed), RunRecord{}, ""};
    row.record->map = map;
    const std::string problem = readRunFolder(run.folder, *row.record);
    if (!problem.empty()) {
        row.record.reset();
        row.ended = "failed: " + end.said() + ": " +
                    (end.ok() ? problem : lastWords(run.folder + "runner.log"));
        return row;
    }
    row.ended = row.record->ended;
    if (!end.ok() && row.ended == "completed")
        row.ended += ", but the runner ended with " + end.said();
    return row;
}

int sweep(const SweepOptions& options, RunPool& pool) {
    const std::string runner = findRunner();
    if (runner.empty()) {
        say("robotnav-headless is neither beside this program nor on PATH");
        return EXIT_BAD_INPUT;
    }
    const std::vector<SweepMap> maps = nameMaps(options.maps);
    const std::vector<PlannedRun> runs = planRuns(runner, options, maps);
    if (options.list)
        for (const std::string& word : runs.front().words)
            if (word.find('\n') != std::string::npos) {
                say("--list: '" + printableText(word) + "' holds a newline, which would split " +
                    "its command line");
                return EXIT_BAD_INPUT;
            }
    const int checked = checkMaps(runner, options, maps, pool);
    if (checked != EXIT_COMPLETED) return checked;
    if (options.list) {
        for (const PlannedRun& run : runs) std::printf("%s\n", shellLine(run.words).c_str());
        return EXIT_COMPLETED;
    }
    std::vector<Launch> launches;
    for (const PlannedRun& run : runs) {
        const std::string problem = makeFolders(run.folder.substr(0, run.folder.size() - 1));
        if (!problem.empty()) {
            say("can't make the run folders: " + problem);
            return EXIT_BAD_INPUT;
        }
        launches.push_back(Launch{run.words, run.folder + "runner.log", ""});
    }
    std::vector<SweepRow> rows(runs.size());
    std::size_t done = 0;
    const bool whole =
        pool.runAll(launches, options.jobs, [&](std::size_t i, const LaunchEnd& end) {
            rows[i] = rowOf(runs[i], maps[runs[i].map].name, end);
            std::printf("[%zu/%zu] %s seed %llu: %s\n", ++done, runs.size(), rows[i].map.c_str(),
                        runs[i].seed, printableText(rows[i].ended, 300).c_str());
            std::fflush(stdout);
        });
    if (!whole) {
        say("interrupted: every run it started has ended; robotnav-sweep --collect " +
            printableName(options.outDir) + " makes the tables of those that finished");
        return EXIT_INTERRUPTED;
    }
    std::vector<std::string> names;
    for (const SweepMap& map : maps) names.push_back(map.name);
    return writeOutputs(absolutePath(options.outDir), rows, names, pool);
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    RunPool pool;
    SweepOptions options;
    const std::string problem = parseSweepOptions(argc, argv, options);
    if (!problem.empty()) {
        say(problem);
        std::fputs(SWEEP_USAGE_LINE, stderr);
        return EXIT_BAD_INPUT;
    }
    if (options.help) {
        std::fputs(sweepUsage().c_str(), stdout);
        return finishStandardOutput("robotnav-sweep", EXIT_COMPLETED);
    }
    return finishStandardOutput("robotnav-sweep", !options.collectDir.empty()
                                                      ? collect(options.collectDir, pool)
                                                      : sweep(options, pool));
}
