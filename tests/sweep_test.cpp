#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "session/usable_processors.h"
#include "sweep/run_plan.h"
#include "sweep/run_record.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_tables.h"

namespace {

std::string parse(std::vector<const char*> args, SweepOptions& options) {
    args.insert(args.begin(), "robotnav-sweep");
    return parseSweepOptions(int(args.size()), args.data(), options);
}

TEST(SweepOptionsTest, ARunningSweepsOptionsAreRead) {
    SweepOptions o;
    ASSERT_EQ(parse({"--runs", "3", "--seed=7", "--jobs", "2", "--seconds", "1.5", "--drive",
                     "d.txt", "--occupancy", "--out", "o", "a.png", "--", "--b.png"},
                    o),
              "");
    EXPECT_EQ(o.runs, 3);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.jobs, 2);
    EXPECT_EQ(o.seconds, "1.5");
    EXPECT_EQ(o.drivePath, "d.txt");
    EXPECT_TRUE(o.occupancy);
    EXPECT_EQ(o.maps, (std::vector<std::string>{"a.png", "--b.png"}));

    // Defaults: 8 runs from seed 1, a job a processor this process may run on.
    ASSERT_EQ(parse({"--out", "o", "m.png"}, o), "");
    EXPECT_EQ(o.runs, 8);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.jobs, (long long)usableProcessors());
    EXPECT_GE(o.jobs, 1);

    // The last seed may be the largest.
    ASSERT_EQ(parse({"--seed", "18446744073709551614", "--runs", "2", "--out", "o", "m"}, o), "");
    EXPECT_EQ(o.seed, 18446744073709551614ULL);

    ASSERT_EQ(parse({"--collect", "dir"}, o), "");
    EXPECT_EQ(o.collectDir, "dir");
}

TEST(SweepOptionsTest, BadCountsSeedsJobsAndMixturesAreRefused) {
    const struct {
        std::vector<const char*> args;
        const char* problem;
    } cases[] = {
        {{"--runs", "0", "--out", "o", "m"}, "--runs '0': runs on each map are 1 to 100000"},
        {{"--runs", "100001", "--out", "o", "m"},
         "--runs '100001': runs on each map are 1 to 100000"},
        {{"--runs", "-1", "--out", "o", "m"}, "--runs '-1': runs on each map are 1 to 100000"},
        {{"--runs", "1e2", "--out", "o", "m"}, "--runs '1e2': runs on each map are 1 to 100000"},
        {{"--jobs", "0", "--out", "o", "m"}, "--jobs '0': runs at a time are 1 to 1024"},
        {{"--jobs", "1025", "--out", "o", "m"}, "--jobs '1025': runs at a time are 1 to 1024"},
        {{"--jobs=", "--out", "o", "m"}, "--jobs '': runs at a time are 1 to 1024"},
        {{"--seed", "18446744073709551616", "--out", "o", "m"},
         "--seed '18446744073709551616': a seed is 0 to 2^64-1"},
        {{"--seed", "0x10", "--out", "o", "m"}, "--seed '0x10': a seed is 0 to 2^64-1"},
        {{"--seed", "18446744073709551615", "--runs", "2", "--out", "o", "m"},
         "--seed 18446744073709551615 with --runs 2: the last seed would pass 2^64-1"},
        {{"--seconds", "1e1", "--out", "o", "m"},
         "--seconds: bad time '1e1' (seconds, as in 12 or 0.35)"},
        {{"--drive", "d", "--controller", "c", "--out", "o", "m"},
         "--drive and --controller exclude each other"},
        {{"m"}, "--out DIR is needed"},
        {{"--out", "o"}, "no map given"},
        {{"--out", "o", "m", "--runs"}, "--runs needs a value"},
        {{"--out", "o", "m", "--list=yes"}, "--list takes no value"},
        {{"--out", "o", "m", "-x"}, "unknown option '-x'"},
        {{"--collect", "d", "--runs", "2"}, "--collect takes its folder alone"},
        {{"--collect", "d", "m"}, "--collect takes its folder alone"},
        {{"--collect", "d", "--seed", "1"}, "--collect takes its folder alone"},
        {{"--collect", "d", "--walls", "hold"}, "--collect takes its folder alone"},
        // In the runner's words, before any run starts.
        {{"--slip", "2", "--out", "o", "m"},
         "--slip takes a sigma from 0 to 1 (a plain decimal, as in 0.05), not '2'"},
        {{"--walls=stop", "--out", "o", "m"}, "--walls takes spec or hold, not 'stop'"},
    };
    for (const auto& c : cases) {
        SweepOptions o;
        EXPECT_EQ(parse(c.args, o), c.problem) << c.args[0] << " " << c.args[1];
    }
}

TEST(RunPlanTest, MapsGetSafeUniqueFolderNames) {
    const std::vector<SweepMap> maps = nameMaps(
        {"maps/sensors.jpg", "other/sensors.png", "sensors-2.png", "a b/$x;y.pgm", ".hidden.png",
         "rooms.yaml", "..", "/", std::string(100, 'n') + ".png", "sensors.jpg"});
    const std::vector<std::string> expected = {
        "sensors",  "sensors-2", "sensors-2-2",
        "_x_y",     "_hidden",   "rooms",
        "_",        "map",       std::string(MAX_MAP_NAME, 'n'),
        "sensors-3"};
    ASSERT_EQ(maps.size(), expected.size());
    for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(maps[i].name, expected[i]) << i;
    EXPECT_EQ(maps[3].path, "a b/$x;y.pgm");
}

// What `sh` makes of a line, word by word.
std::vector<std::string> shellWords(const std::string& line) {
    const std::string path = testing::TempDir() + "sweep_words_" + std::to_string(getpid());
    const std::string command = "printf '%s\\0' " + line + " >" + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word, '\0')) words.push_back(word);
    std::remove(path.c_str());
    return words;
}

TEST(RunPlanTest, CommandLinesReadBackAsTheirWords) {
    SweepOptions options;
    options.seconds = "2.5";
    options.controller = "python3 'my explorer.py' --x=\"$HOME\" `id`; exit 3";
    options.occupancy = true;
    const std::vector<std::string> words =
        runnerWords("/opt/robot nav/robotnav-headless", options, "/m/it's *.png", 42, "/o/m/42/");
    EXPECT_EQ(words, (std::vector<std::string>{"/opt/robot nav/robotnav-headless", "--start",
                                               "random", "--seed", "42", "--seconds", "2.5",
                                               "--controller", options.controller, "--occupancy",
                                               "--out", "/o/m/42/", "--", "/m/it's *.png"}));
    EXPECT_EQ(shellWords(shellLine(words)), words);
    EXPECT_EQ(shellLine({"/a/b", "--seed", "7", "x,y:z=1", ""}), "/a/b --seed 7 x,y:z=1 ''");

    // Noise, slip and walls are handed on as written.
    SweepOptions realism;
    ASSERT_EQ(parse({"--range-noise=0.010,0.2", "--walls", "hold", "--out", "o", "m"}, realism),
              "");
    EXPECT_EQ(realism.realism.settings.rangeSigma, 0.01);
    EXPECT_EQ(
        runnerWords("/r", realism, "/m", 1, "/o/"),
        (std::vector<std::string>{"/r", "--start", "random", "--seed", "1", "--range-noise",
                                  "0.010,0.2", "--walls", "hold", "--out", "/o/", "--", "/m"}));
}

TEST(RunPlanTest, RunsGoMapByMapSeedBySeedIntoTheirFolders) {
    SweepOptions options;
    options.runs = 2;
    options.seed = 5;
    options.outDir = "/sweep/";
    options.drivePath = "/d.txt";
    const std::vector<PlannedRun> runs =
        planRuns("/r", options, {{"/a.png", "a"}, {"/b.png", "b"}});
    ASSERT_EQ(runs.size(), 4u);
    const char* folders[] = {"/sweep/a/5/", "/sweep/a/6/", "/sweep/b/5/", "/sweep/b/6/"};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].folder, folders[i]);
        EXPECT_EQ(runs[i].words[4], std::to_string(runs[i].seed));
        EXPECT_EQ(runs[i].words.back(), i < 2 ? "/a.png" : "/b.png");
    }
    EXPECT_EQ(absolutePath("/x"), "/x");
    EXPECT_EQ(absolutePath("./x").back(), 'x');
    EXPECT_EQ(absolutePath("./x")[0], '/');
}

// A run folder of the runner's outputs, written here, damaged as each case asks.
class RunFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = testing::TempDir() + "sweep_run_" + std::to_string(getpid()) + "/";
        ASSERT_EQ(std::system(("mkdir -p " + folder_).c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }
    void write(const char* name, const std::string& text) {
        std::ofstream(folder_ + name, std::ios::binary) << text;
    }
    std::string folder_;
};

const std::string SUMMARY =
    "{\n  \"steps\": 300,\n  \"sim_seconds\": 3.00,\n  \"wall_seconds\": 0.016180,\n"
    "  \"realtime_factor\": 185.4,\n  \"collisions\": 2,\n  \"cells_free\": 3342,\n"
    "  \"cells_track\": 20,\n  \"cells_obstacle\": 0,\n  \"free_seen_share\": 0.010875,\n"
    "  \"reachable_cells\": 3000,\n  \"reachable_seen_share\": 0.5,\n"
    "  \"seconds_to_share\": {\"0.5\": 2.31, \"0.75\": null, \"0.9\": null},\n"
    "  \"start\": [0.647, 0.366, 295],\n  \"seed\": 3,\n  \"ended\": \"completed\"\n}\n";
const std::string COVERAGE =
    "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share\n"
    "1.00,10,1,0,0.1,0.2\n2.00,20,2,0,0.2,0.4\n3.00,30,3,0,0.3,0.5\n";

TEST_F(RunFolderTest, TheRunnersOutputsAreRead) {
    write("summary.json", SUMMARY);
    write("coverage.csv", COVERAGE);
    RunRecord r;
    ASSERT_EQ(readRunFolder(folder_, r), "");
    EXPECT_EQ(r.seed, "3");
    EXPECT_EQ(r.startText[2], "295");
    EXPECT_EQ(r.start[0], 0.647);
    EXPECT_EQ(r.steps.value, 300);
    EXPECT_EQ(r.simSeconds.text, "3.00");
    EXPECT_EQ(r.collisions.value, 2);
    EXPECT_EQ(r.reachableSeenShare.value, 0.5);
    ASSERT_TRUE(r.secondsToShare[0]);
    EXPECT_EQ(r.secondsToShare[0]->text, "2.31");
    EXPECT_FALSE(r.secondsToShare[1]);
    EXPECT_EQ(r.ended, "completed");
    EXPECT_EQ(r.coverage, (std::vector<std::pair<double, double>>{{1, 0.2}, {2, 0.4}, {3, 0.5}}));
}

TEST_F(RunFolderTest, ARunsNoiseAndWallsAreReadWhenItHasThem) {
    const std::string given =
        "  \"noise\": {\"range\": [0.01, 0.2], \"odometry\": 0.05, "
        "\"slip\": 0},\n  \"walls\": \"hold\",\n  \"ended\"";
    std::string summary = SUMMARY;
    summary.replace(summary.find("  \"ended\""), 9, given);
    write("summary.json", summary);
    write("coverage.csv", COVERAGE);
    RunRecord r;
    ASSERT_EQ(readRunFolder(folder_, r), "");
    EXPECT_EQ(r.rangeNoise, "0.01,0.2");
    EXPECT_EQ(r.odometryNoise, "0.05");
    EXPECT_EQ(r.slip, "0");
    EXPECT_EQ(r.walls, "hold");
    write("summary.json", SUMMARY);
    RunRecord plain;
    ASSERT_EQ(readRunFolder(folder_, plain), "");
    EXPECT_EQ(plain.rangeNoise + plain.walls, "");
    summary.replace(summary.find("\"slip\": 0"), 9, "\"slip\": \"0\"");
    write("summary.json", summary);
    EXPECT_EQ(readRunFolder(folder_, r),
              "summary.json: member 'noise' is not {\"range\": [sigma, proportional], "
              "\"odometry\": sigma, \"slip\": sigma}");
}

TEST_F(RunFolderTest, MissingAndDamagedOutputsAreNamed) {
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        std::string summary, coverage, problem;
    } cases[] = {
        {"", COVERAGE, "no summary.json"},
        {SUMMARY, "", "no coverage.csv"},
        {SUMMARY.substr(0, 100), COVERAGE, "summary.json: a string that never ends"},
        {SUMMARY.substr(0, SUMMARY.size() - 3), COVERAGE,
         "summary.json: ',' or '}' missing at byte 402"},
        {replaced(SUMMARY, "\"steps\"", "\"stops\""), COVERAGE, "summary.json: no member 'steps'"},
        {replaced(SUMMARY, "300", "\"300\""), COVERAGE,
         "summary.json: member 'steps' is not a number"},
        {replaced(SUMMARY, "0.016180", "1e999"), COVERAGE, "summary.json: not a value at byte 64"},
        {replaced(SUMMARY, ", 295]", "]"), COVERAGE,
         "summary.json: member 'start' is not [x, y, deg]"},
        {replaced(SUMMARY, "\"0.9\": null", "\"0.8\": null"), COVERAGE,
         "summary.json: seconds_to_share has no '0.9'"},
        {replaced(SUMMARY, "\"completed\"", "1"), COVERAGE,
         "summary.json: member 'ended' is not a string"},
        {SUMMARY + "{}", COVERAGE, "summary.json: text after the summary's end"},
        {SUMMARY, COVERAGE.substr(0, COVERAGE.size() - 1), "coverage.csv: line 4 is cut short"},
        {SUMMARY, COVERAGE.substr(COVERAGE.find('\n') + 1),
         "coverage.csv: line 1 is not the header "
         "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share"},
        {SUMMARY, replaced(COVERAGE, "0.4\n", "x\n"), "coverage.csv: line 3: 'x' is not a number"},
        {SUMMARY, replaced(COVERAGE, ",0.4\n", "\n"), "coverage.csv: line 3 has not 6 fields"},
        {SUMMARY, replaced(COVERAGE, "3.00,", "1.50,"), "coverage.csv: line 4: time goes back"},
        {SUMMARY, COVERAGE.substr(0, COVERAGE.find('\n') + 1), "coverage.csv: no rows"},
    };
    for (const auto& c : cases) {
        std::remove((folder_ + "summary.json").c_str());
        std::remove((folder_ + "coverage.csv").c_str());
        if (!c.summary.empty()) write("summary.json", c.summary);
        if (!c.coverage.empty()) write("coverage.csv", c.coverage);
        RunRecord r;
        EXPECT_EQ(readRunFolder(folder_, r), c.problem);
    }
    // A folder in place of a file, and a file far too long, are refused unread.
    std::remove((folder_ + "summary.json").c_str());
    ASSERT_EQ(std::system(("mkdir " + folder_ + "summary.json").c_str()), 0);
    RunRecord r;
    EXPECT_EQ(readRunFolder(folder_, r).rfind("summary.json: ", 0), 0u);
}

// A completed run with `share` reached at each time of `coverage`, `toHalf` its time to 0.5.
SweepRow run(const std::string& map, const std::string& seed, double steps,
             std::vector<std::pair<double, double>> coverage, std::optional<double> toHalf) {
    RunRecord r;
    r.map = map;
    r.seed = seed;
    r.steps = {std::to_string(int(steps)), steps};
    if (toHalf) r.secondsToShare[0] = RunRecord::Number{std::to_string(*toHalf), *toHalf};
    r.coverage = coverage;
    r.ended = "completed";
    return SweepRow{map, seed, r, "completed"};
}

TEST(SweepTablesTest, StatisticsAreOverTheCompletedRunsWithUnreachedSharesLast) {
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isinf(median({1, INFINITY})));
    EXPECT_TRUE(std::isnan(median({})));

    std::vector<SweepRow> rows = {run("a", "1", 100, {{1, 0.1}, {2, 0.3}}, 4),
                                  run("a", "2", 300, {{1, 0.2}, {2, 0.5}, {3, 0.6}}, std::nullopt),
                                  run("a", "3", 200, {{1, 0.3}}, 2),
                                  run("b", "1", 50, {{1, 0.9}}, std::nullopt)};
    rows.push_back(SweepRow{"a", "4", std::nullopt, "failed: exit status 2: it, \"broke\""});
    // A run that ended early has its outputs, and is left out of the statistics all the same.
    SweepRow interrupted = run("a", "5", 1000, {{1, 1.0}}, 1);
    interrupted.ended = interrupted.record->ended = "interrupted at step 100";
    rows.push_back(interrupted);
    const std::string json = sweepJson(rows, {"a", "b"});
    EXPECT_NE(json.find("\"a\": {\n    \"runs\": 5,\n    \"completed\": 3,\n"
                        "    \"steps\": {\"median\": 200, \"min\": 100, \"max\": 300},"),
              std::string::npos)
        << json;
    // Reached at 4 and 2, never once: the median is 4, the latest never.
    EXPECT_NE(json.find("\"seconds_to_0.5\": {\"median\": 4, \"min\": 2, \"max\": null}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"b\": {\n    \"runs\": 1,\n    \"completed\": 1,"), std::string::npos);
    EXPECT_NE(json.find("\"seconds_to_0.5\": {\"median\": null, \"min\": null, \"max\": null}"),
              std::string::npos);

    const std::string csv = sweepCsv(rows);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "map,seed,start_x,start_y,start_deg,steps,sim_seconds,collisions,cells_free,"
              "cells_track,cells_obstacle,free_seen_share,reachable_cells,reachable_seen_share,"
              "seconds_to_0.5,seconds_to_0.75,seconds_to_0.9,wall_seconds,ended");
    EXPECT_NE(csv.find("\na,4,,,,,,,,,,,,,,,,,\"failed: exit status 2: it, \"\"broke\"\"\"\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\na,2,,,,300,"), std::string::npos) << csv;

    // A sweep given noise or walls lists them beside the starts, in both tables.
    for (SweepRow& row : rows)
        if (row.record) {
            row.record->walls = "hold";
            row.record->rangeNoise = "0.01,0";
            row.record->odometryNoise = row.record->slip = "0";
        }
    const std::string given = sweepCsv(rows);
    EXPECT_EQ(given.substr(0, given.find(",steps,")),
              "map,seed,start_x,start_y,start_deg,range_noise,odometry_noise,slip,walls");
    EXPECT_NE(given.find("\na,2,,,,\"0.01,0\",0,0,hold,300,"), std::string::npos) << given;
    EXPECT_NE(sweepJson(rows, {"a", "b"})
                  .find("\"completed\": 1,\n    \"noise\": {\"range\": [0.01, 0], \"odometry\": "
                        "0, \"slip\": 0},\n    \"walls\": \"hold\",\n    \"steps\""),
              std::string::npos);

    // Each time is over the runs that reached it, each at its latest row.
    const std::vector<CoverageBand> bands = coverageBands(rows, {"a", "b"});
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].runs, 3u);
    ASSERT_EQ(bands[0].points.size(), 3u);
    const double expected[3][4] = {{1, 0.2, 0.1, 0.3}, {2, 0.4, 0.3, 0.5}, {3, 0.6, 0.6, 0.6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[0].points[i].time, expected[i][0]);
        EXPECT_DOUBLE_EQ(bands[0].points[i].median, expected[i][1]);
        EXPECT_EQ(bands[0].points[i].min, expected[i][2]);
        EXPECT_EQ(bands[0].points[i].max, expected[i][3]);
    }
}

TEST(SweepTablesTest, OutputsAreWrittenWholeOverWhatWasLeft) {
    const std::string folder = testing::TempDir() + "sweep_whole_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    const std::string path = folder + "/sweep.csv";
    // A stale temporary that is a link to elsewhere is replaced, not written through.
    std::ofstream(folder + "/victim") << "keep";
    ASSERT_EQ(symlink((folder + "/victim").c_str(), (path + ".part").c_str()), 0);
    EXPECT_EQ(writeWhole(path, "a,b\n"), "");
    std::string text;
    std::getline(std::ifstream(path), text);
    EXPECT_EQ(text, "a,b");
    std::getline(std::ifstream(folder + "/victim"), text);
    EXPECT_EQ(text, "keep");
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
    EXPECT_NE(writeWhole(folder + "/missing/sweep.csv", "x"), "");
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
