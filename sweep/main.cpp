// robotnav-sweep: many windowless runs over maps and random starts, their tables and their
// coverage plot. sweep_options.* reads the command line, run_plan.* names the maps' folders and
// makes each run's command line, run_pool.* runs them a few at a time and ends them on a signal,
// run_record.* reads what a run folder holds, sweep_settings.* records what the runs are made
// with, sweep_tables.* makes sweep.csv and sweep.json and writes outputs whole, comparison.*
// sets named methods side by side (statistics.* holds its quantiles and its test),
// coverage_plot.* draws coverage.png and coverage.svg with gnuplot.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "image/printable_text.h"
#include "image/regular_file.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/folder_lock.h"
#include "session/standard_output.h"
#include "session/step_keys.h"
#include "sweep/comparison.h"
#include "sweep/coverage_plot.h"
#include "sweep/run_plan.h"
#include "sweep/run_pool.h"
#include "sweep/run_record.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_settings.h"
#include "sweep/sweep_tables.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* RUNNER_LOG = "runner.log";
constexpr const char* FOLDER_HELD = "another robotnav-sweep is writing into it";

void say(const std::string& what) {
    std::fprintf(stderr, "robotnav-sweep: %s\n", what.c_str());
}

// The runner beside this program, as the build and an installation put them; else on PATH.
std::string findRunner() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string beside(self, static_cast<std::size_t>(n));
        // Keeps the text up to and including the last slash: "/opt/bin/robotnav-sweep" becomes
        // "/opt/bin/robotnav-headless". A file that can't be executed there sends the search on to
        // PATH.
        beside = beside.substr(0, beside.rfind('/') + 1) + "robotnav-headless";
        if (access(beside.c_str(), X_OK) == 0) return beside;
    }
    return findOnPath("robotnav-headless");
}

// The last line a program wrote into its log, for a message, with `found` true; or, when there
// is none, why not ("runner.log is empty", "runner.log: No such file or directory").
std::string lastWords(const std::string& log, bool& found) {
    std::vector<unsigned char> bytes;
    const std::string problem =
        readRegularFile(log.c_str(), 1 << 20, "longer than a run's words", bytes);
    const std::string name = fs::path(log).filename();
    found = false;
    if (!problem.empty()) return name + ": " + problem;
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return name + " is empty";
    found = true;
    const std::size_t newline = text.rfind('\n');
    return printableText(newline == std::string::npos ? text : text.substr(newline + 1), 300);
}

// Every map loaded by the runner itself, with the sweep's options, for no step, into a folder
// thrown away: the same rules as the runs', before any runs. Returns the sweep's status so far.
int checkMaps(const std::string& runner, const SweepOptions& options,
              const std::vector<SweepMap>& maps, RunPool& pool) {
    std::error_code error;
    std::string scratch = fs::temp_directory_path(error) / "robotnav-sweep-check.XXXXXX";
    if (error || mkdtemp(scratch.data()) == nullptr) {
        say("no temporary folder to check the maps in: " +
            (error ? error.message() : std::string(std::strerror(errno))));
        return EXIT_OUTPUT_FAILED;
    }
    SweepOptions check = options;
    check.seconds = "0";
    std::vector<Launch> launches;
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const std::string folder = scratch + "/" + std::to_string(m);
        launches.push_back(
            Launch{runnerWords(runner, check, SweepMethod{}, maps[m].path, options.seed, folder),
                   folder + ".log", ""});
    }
    int status = EXIT_COMPLETED;
    const bool whole =
        pool.runAll(launches, options.jobs, [&](std::size_t m, const LaunchEnd& end) {
            if (end.ok()) return;
            if (!end.unstarted.empty()) {
                say("can't check " + printableName(maps[m].path) + ": " + end.said());
                status = EXIT_OUTPUT_FAILED;
                return;
            }
            bool found = false;
            say("the runner refuses " + printableName(maps[m].path) + " (" + end.said() +
                "): " + lastWords(launches[m].logPath, found));
            status = EXIT_BAD_INPUT;
        });
    fs::remove_all(scratch, error);
    if (!whole) {
        say("interrupted while checking the maps, no run started");
        return EXIT_INTERRUPTED;
    }
    return status;
}

// Writes the outputs into `folder`: the tables, the comparison of named methods, the plot.
// Returns the sweep's status: 1 when a run failed or an output could not be written.
int writeOutputs(const std::string& folder, const nlohmann::ordered_json& settings,
                 const std::vector<SweepRow>& rows, const SweepGroups& groups, RunPool& pool) {
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    int status = EXIT_COMPLETED;
    std::size_t failed = 0;
    for (const SweepRow& row : rows) failed += row.failed();
    if (failed > 0) status = EXIT_OUTPUT_FAILED;
    std::vector<std::pair<std::string, std::string>> tables = {
        {SWEEP_CSV, sweepCsv(rows)}, {SWEEP_JSON, sweepJson(settings, rows, groups)}};
    if (groups.named()) {
        const Comparison comparison = compareMethods(rows, groups);
        tables.insert(tables.end(), {{COMPARISON_MD, comparisonMarkdown(comparison, settings)},
                                     {COMPARISON_CSV, comparisonCsv(comparison)}});
    }
    for (const auto& [name, text] : tables) {
        const std::string problem = writeWhole(base + name, text);
        if (problem.empty()) continue;
        say("can't write " + printableName(problem));
        status = EXIT_OUTPUT_FAILED;
    }
    const std::vector<PlotResult> plots = drawCoverage(base, coverageBands(rows, groups), pool);
    if (pool.interrupted()) {
        say("interrupted while drawing the coverage plot, left out");
        return EXIT_INTERRUPTED;
    }
    for (const PlotResult& plot : plots)
        if (!plot.drawn) {
            say(plot.name + " left out: " + plot.problem);
            status = EXIT_OUTPUT_FAILED;
        }
    std::printf("%zu runs: %zu completed, %zu failed; outputs in %s\n", rows.size(),
                rows.size() - failed, failed, printableName(folder).c_str());
    return status;
}

// The folders in `folder` whose names `keep` takes, seeds in their numbers' order and other
// names as text.
std::vector<std::string> folderEntries(const std::string& folder,
                                       bool (*keep)(const std::string&)) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename();
        if (keep(name) && entry->is_directory(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() && std::all_of(a.begin(), a.end(), ::isdigit) &&
                       std::all_of(b.begin(), b.end(), ::isdigit)
                   ? a.size() < b.size()
                   : a < b;
    });
    return names;
}

bool anyName(const std::string& name) {
    return name[0] != '.';
}

// Locks the sweep's folder `folder` (made if missing) into `lock`. Returns an empty string, or
// the message that refuses it.
std::string lockSweepFolder(const std::string& folder, FolderLock& lock) {
    const std::string problem = lock.take(folder, FOLDER_HELD);
    return problem.empty() ? "" : "can't write into the sweep's folder " + problem;
}

// The maps' folders in `folder`: those `settings` records first, in its order (the sweep's), then
// any others.
std::vector<std::string> mapsInOrder(const std::string& folder,
                                     const nlohmann::ordered_json& settings) {
    std::vector<std::string> found = folderEntries(folder, mapFolderName);
    std::vector<std::string> maps;
    for (const std::string& map : settingsMapFolders(settings))
        if (std::find(found.begin(), found.end(), map) != found.end() &&
            std::find(maps.begin(), maps.end(), map) == maps.end())
            maps.push_back(map);
    for (const std::string& map : found)
        if (std::find(maps.begin(), maps.end(), map) == maps.end()) maps.push_back(map);
    return maps;
}

// The methods whose runs `folder` holds: the names its `settings` record, or else as its folders
// are laid out: DIR/<method>/<map>/<seed>/ when a folder in it holds a folder of folders (a run
// folder holds files alone), and otherwise DIR/<map>/<seed>/, one unnamed method's.
std::vector<std::string> folderMethods(const std::string& folder,
                                       const nlohmann::ordered_json& settings) {
    const std::vector<std::string> recorded = settingsMethods(settings);
    if (!recorded.empty()) return recorded;
    const std::vector<std::string> top = folderEntries(folder, mapFolderName);
    for (const std::string& first : top)
        for (const std::string& second : folderEntries(folder + "/" + first, anyName))
            if (!folderEntries(folder + "/" + first + "/" + second, anyName).empty()) {
                std::vector<std::string> methods;
                for (const std::string& name : top)
                    if (std::all_of(name.begin(), name.end(), folderNameByte))
                        methods.push_back(name);
                return methods;
            }
    return {""};
}

int collect(const std::string& folder, RunPool& pool) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        say("--collect " + printableName(folder) + ": not a folder");
        return EXIT_BAD_INPUT;
    }
    FolderLock lock;
    const std::string locked = lockSweepFolder(folder, lock);
    if (!locked.empty()) {
        say(locked);
        return EXIT_BAD_INPUT;
    }
    int status = EXIT_COMPLETED;
    nlohmann::ordered_json settings;
    bool found = false;
    const std::string unread = readSettings(folder, settings, found);
    if (!unread.empty()) {
        say(printableName(folder + "/" + SWEEP_SETTINGS) + ": " + unread +
            ": the tables record no settings");
        settings = nullptr;
        status = EXIT_OUTPUT_FAILED;
    }
    std::vector<SweepRow> rows;
    SweepGroups groups;
    groups.methods = folderMethods(folder, settings);
    for (const std::string& method : groups.methods) {
        const std::string methodBase = folder + "/" + methodFolder(method);
        for (const std::string& map : mapsInOrder(methodBase, settings)) {
            bool any = false;
            for (const std::string& seed : folderEntries(methodBase + map, anyName)) {
                const std::string run = methodBase + map + "/" + seed;
                SweepRow row{map, seed, RunRecord{}, "", method};
                const std::string problem = readRunFolder(run, *row.record);
                if (!problem.empty()) {
                    say(printableName(run) + ": left out: " + problem);
                    status = EXIT_OUTPUT_FAILED;
                    continue;
                }
                row.seed = row.record->seed();
                row.ended = row.record->ended();
                rows.push_back(row);
                any = true;
            }
            if (any && std::find(groups.maps.begin(), groups.maps.end(), map) == groups.maps.end())
                groups.maps.push_back(map);
        }
    }
    if (rows.empty()) {
        say("no run folders with whole outputs in " + printableName(folder) +
            " (they are DIR/<map>/<seed>/, or DIR/<method>/<map>/<seed>/)");
        return EXIT_OUTPUT_FAILED;
    }
    const int written = writeOutputs(folder, settings, rows, groups, pool);
    return written != EXIT_COMPLETED ? written : status;
}

// A run's row, from how its runner ended and what it left in its folder.
SweepRow rowOf(const PlannedRun& run, const std::string& method, const std::string& map,
               const LaunchEnd& end) {
    SweepRow row{map, std::to_string(run.seed), RunRecord{}, "", method};
    const std::string problem = readRunFolder(run.folder, *row.record);
    if (!end.unstarted.empty() || !problem.empty()) {
        row.record.reset();
        row.ended = "failed: " + end.said();
        if (!end.unstarted.empty()) return row;
        bool found = false;
        const std::string words = end.ok() ? "" : lastWords(run.folder + RUNNER_LOG, found);
        row.ended += ": " + (found ? words : problem + (words.empty() ? "" : "; " + words));
        return row;
    }
    row.ended = row.record->ended();
    if (!end.ok() && row.ended == "completed")
        row.ended += ", but the runner ended with " + end.said();
    return row;
}

// The row of a run that --resume keeps: one whose folder holds the whole outputs of its seed's
// run, which a stop request did not cut short. Empty when it must run again.
std::optional<SweepRow> finishedRow(const PlannedRun& run, const std::string& method,
                                    const std::string& map) {
    SweepRow row{map, std::to_string(run.seed), RunRecord{}, "", method};
    if (!readRunFolder(run.folder, *row.record).empty() || row.record->seed() != row.seed ||
        endedByInterruption(row.record->ended()))
        return std::nullopt;
    row.ended = row.record->ended();
    return row;
}

// Holds the sweep's folder for this sweep: locked, and of these settings (recorded there if new).
// Returns an empty string, or the message that refuses it.
std::string claimSweepFolder(const std::string& folder, const std::vector<SweepMap>& maps,
                             const std::vector<SweepMethod>& methods,
                             const nlohmann::ordered_json& settings, FolderLock& lock) {
    std::string problem = lockSweepFolder(folder, lock);
    if (!problem.empty()) return problem;
    nlohmann::ordered_json recorded;
    bool found = false;
    const std::string where = printableName(folder);
    problem = readSettings(folder, recorded, found);
    if (!problem.empty())
        return "can't sweep into " + where + ": its " + SWEEP_SETTINGS + ": " + problem;
    if (found) {
        const std::string difference = settingsDifference(recorded, settings);
        if (!difference.empty())
            return "can't sweep into " + where + ": it holds a sweep of other settings (" +
                   difference + "); give another --out";
        return "";
    }
    // Run folders without settings are a sweep's whose settings are unknown.
    std::error_code error;
    for (const SweepMethod& method : methods)
        for (const SweepMap& map : maps) {
            const std::string runs = methodFolder(method.name) + map.name;
            if (fs::exists(folder + "/" + runs, error))
                return "can't sweep into " + where + ": " + runs + "/ holds runs of no " +
                       "recorded settings (no " + SWEEP_SETTINGS + "); give another --out";
        }
    problem = writeWhole(folder + "/" + SWEEP_SETTINGS, settingsText(settings));
    return problem.empty() ? "" : "can't write " + printableName(problem);
}

int sweep(const SweepOptions& options, RunPool& pool) {
    const std::string runner = findRunner();
    if (runner.empty()) {
        say("robotnav-headless is neither beside this program nor on PATH");
        return EXIT_BAD_INPUT;
    }
    const std::vector<SweepMap> maps = nameMaps(options.maps);
    const std::vector<PlannedRun> runs = planRuns(runner, options, maps);
    if (options.list) {
        const std::string problem = listProblem(runs);
        if (!problem.empty()) {
            say("--list: " + problem);
            return EXIT_BAD_INPUT;
        }
    }
    const int checked = checkMaps(runner, options, maps, pool);
    if (checked != EXIT_COMPLETED) return checked;
    const std::string folder = absolutePath(options.outDir);
    const nlohmann::ordered_json settings = sweepSettings(options, maps);
    const std::vector<SweepMethod> methods = sweepMethods(options);
    FolderLock lock;
    // A list's runs are this sweep's too, wherever they run: --collect finds their settings.
    const std::string refused = claimSweepFolder(folder, maps, methods, settings, lock);
    if (!refused.empty()) {
        say(refused);
        return EXIT_BAD_INPUT;
    }
    if (options.list) {
        for (const PlannedRun& run : runs) std::printf("%s\n", shellLine(run.words).c_str());
        return EXIT_COMPLETED;
    }
    std::vector<SweepRow> rows(runs.size());
    std::vector<std::size_t> toRun;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string& map = maps[runs[i].map].name;
        std::optional<SweepRow> kept =
            options.resume ? finishedRow(runs[i], methods[runs[i].method].name, map) : std::nullopt;
        if (kept)
            rows[i] = *kept;
        else
            toRun.push_back(i);
    }
    if (options.resume)
        std::printf("resuming: %zu of %zu runs finished already, %zu to run\n",
                    runs.size() - toRun.size(), runs.size(), toRun.size());
    std::vector<Launch> launches;
    for (const std::size_t i : toRun) {
        std::error_code error;
        fs::create_directories(runs[i].folder, error);
        if (error) {
            say("can't make the run folder " + printableName(runs[i].folder) + ": " +
                error.message());
            return EXIT_OUTPUT_FAILED;
        }
        launches.push_back(Launch{runs[i].words, runs[i].folder + RUNNER_LOG, ""});
    }
    std::size_t done = 0;
    const bool whole =
        pool.runAll(launches, options.jobs, [&](std::size_t launch, const LaunchEnd& end) {
            const PlannedRun& run = runs[toRun[launch]];
            SweepRow& row = rows[toRun[launch]];
            row = rowOf(run, methods[run.method].name, maps[run.map].name, end);
            const std::string group = (row.method.empty() ? "" : row.method + " ") + row.map;
            std::printf("[%zu/%zu] %s seed %llu: %s\n", ++done, toRun.size(), group.c_str(),
                        run.seed, printableText(row.ended, 300).c_str());
            std::fflush(stdout);
        });
    if (!whole) {
        say("interrupted: every run it started has ended; robotnav-sweep --resume with the same " +
            std::string("options runs the rest, and --collect ") + printableName(options.outDir) +
            " makes the tables of those that finished");
        return EXIT_INTERRUPTED;
    }
    SweepGroups groups;
    for (const SweepMethod& method : methods) groups.methods.push_back(method.name);
    for (const SweepMap& map : maps) groups.maps.push_back(map.name);
    return writeOutputs(folder, settings, rows, groups, pool);
}

}  // namespace

int main(int argc, char** argv) {
    openStandardDescriptors();
    RunPool pool;
    SweepOptions options;
    const std::string problem = parseSweepOptions(argc, argv, options);
    if (!problem.empty()) return refuseCommandLine("robotnav-sweep", problem, SWEEP_USAGE_LINE);
    if (options.help || options.version) {
        std::fputs((options.help ? sweepUsage() : sweepVersion()).c_str(), stdout);
        return finishStandardOutput("robotnav-sweep", EXIT_COMPLETED);
    }
    return finishStandardOutput("robotnav-sweep", !options.collectDir.empty()
                                                      ? collect(options.collectDir, pool)
                                                      : sweep(options, pool));
}
