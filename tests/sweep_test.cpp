/*
 * Checks the sweep tool from its command line to its written results, comparing exact texts and
 * numbers that can be worked out by hand. The order follows a sweep: words become options, options
 * and maps become planned runs and recorded settings, each run's folder is read back into a
 * record, and records become tables, coverage bands and a comparison of methods. In most of the
 * checked calls an empty string means success and any other text is the problem shown to the user,
 * so wording is part of what is tested. The table tests build rows in memory through helpers that
 * pass a summary through the same writer and reader as a run's file. The tests that touch the disk
 * put the process id in their paths, so that processes running side by side keep apart.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/printable_text.h"
#include "session/run_outputs.h"
#include "session/usable_processors.h"
#include "sweep/comparison.h"
#include "sweep/run_plan.h"
#include "sweep/run_record.h"
#include "sweep/statistics.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_settings.h"
#include "sweep/sweep_tables.h"

namespace {

// Puts the program's name in front, since the parser takes argc and argv and expects its first
// real word at index 1. The vector is taken by value, so the insertion leaves the caller's list of
// words as it was, which matters where the words come from a table of const cases.
std::string parse(std::vector<const char*> args, SweepOptions& options) {
    args.insert(args.begin(), "robotnav-sweep");
    return parseSweepOptions(int(args.size()), args.data(), options);
}

TEST(SweepOptionsTest, ARunningSweepsOptionsAreRead) {
    SweepOptions o;
    // Mixes the two ways to give a value, "--runs 3" and "--seed=7". After "--" a word is a map
    // even when it begins with dashes, which is how "--b.png" ends up beside "a.png".
    ASSERT_EQ(parse({"--runs", "3", "--seed=7", "--jobs", "2", "--seconds", "1.5", "--drive",
                     "d.txt", "--occupancy", "--out", "o", "a.png", "--", "--b.png"},
                    o),
              "");
    EXPECT_EQ(o.runs, 3);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.jobs, 2);
    // The time stays the text that was typed, because it is handed on to the runner as a word;
    // turning it into a number and back could change how it is written.
    EXPECT_EQ(o.seconds, "1.5");
    EXPECT_EQ(o.drivePath, "d.txt");
    EXPECT_TRUE(o.occupancy);
    EXPECT_EQ(o.maps, (std::vector<std::string>{"a.png", "--b.png"}));

    // Defaults: 8 runs from seed 1, a job a processor this process may run on.
    ASSERT_EQ(parse({"--out", "o", "m.png"}, o), "");
    // The same options object held 3 runs, seed 7 and 2 jobs a moment ago. Finding the defaults
    // here shows that a parse starts afresh and lets nothing through from the one before.
    EXPECT_EQ(o.runs, 8);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.jobs, (long long)usableProcessors());
    EXPECT_GE(o.jobs, 1);

    // The last seed may be the largest.
    ASSERT_EQ(parse({"--seed", "18446744073709551614", "--runs", "2", "--out", "o", "m"}, o), "");
    // Two runs from 2^64-2 use the seeds 2^64-2 and 2^64-1, the largest that 64 bits hold. One
    // seed further on, the same two runs are refused in the next test, since the second seed would
    // wrap round to 0.
    EXPECT_EQ(o.seed, 18446744073709551614ULL);

    // Collecting works on a finished folder, so neither --out nor a map is needed here, while a
    // sweep that runs is refused without them.
    ASSERT_EQ(parse({"--collect", "dir"}, o), "");
    EXPECT_EQ(o.collectDir, "dir");
    ASSERT_EQ(parse({"--resume", "--out", "o", "m"}, o), "");
    EXPECT_TRUE(o.resume);
    ASSERT_EQ(parse({"--version"}, o), "");
    EXPECT_TRUE(o.version);
    EXPECT_EQ(sweepVersion(), std::string("robotnav-sweep ") + ROBOTNAV_VERSION + "\n");
}

TEST(SweepOptionsTest, BadCountsSeedsJobsAndMixturesAreRefused) {
    // Each case pairs the words with the whole message expected. The counts are tried on both
    // sides of their bounds (0 and 100001 runs, 0 and 1025 jobs), and forms such as "1e2", "0x10"
    // and an empty value are refused rather than read in part.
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
        {{"--collect", "d", "--resume"}, "--collect takes its folder alone"},
        {{"--list", "--resume", "--out", "o", "m"}, "--list and --resume exclude each other"},
        {{"--resume=1", "--out", "o", "m"}, "--resume takes no value"},
        {{"--collect", "d", "--walls", "hold"}, "--collect takes its folder alone"},
        // In the runner's words, before any run starts.
        {{"--slip", "2", "--out", "o", "m"},
         "--slip takes a sigma from 0 to 1 (a plain decimal, as in 0.05), not '2'"},
        {{"--walls=stop", "--out", "o", "m"}, "--walls takes spec or hold, not 'stop'"},
    };
    // A new options object for each case, so that a refusal depends on that case's words and not
    // on what an earlier one had set.
    for (const auto& c : cases) {
        SweepOptions o;
        EXPECT_EQ(parse(c.args, o), c.problem) << c.args[0] << " " << c.args[1];
    }
}

TEST(SweepOptionsTest, MethodsAreNamedCommandsInTheirOrder) {
    SweepOptions o;
    // A method splits at its first '=' and the rest belongs to the command, so "--gain-scale=2"
    // survives in the first one. In the second, the first '=' ends the option, the next one ends
    // the name r_2-B, and what remains is the command.
    ASSERT_EQ(parse({"--method", "frontier=build/robotnav-frontier --gain-scale=2",
                     "--method=r_2-B=python3 r.py", "--out", "o", "m"},
                    o),
              "");
    ASSERT_EQ(o.methods.size(), 2u);
    EXPECT_EQ(o.methods[0].name, "frontier");
    EXPECT_EQ(o.methods[0].command, "build/robotnav-frontier --gain-scale=2");
    EXPECT_EQ(o.methods[1].name, "r_2-B");
    EXPECT_EQ(o.methods[1].command, "python3 r.py");
    // With methods named, sweepMethods hands back those that were given and adds no unnamed one in
    // front.
    EXPECT_EQ(sweepMethods(o).size(), 2u);
    EXPECT_FALSE(o.methods[0].team || o.methods[1].team);
    // A method's command may come after the runner's option that puts it at the wheels: one
    // program for the whole team, or a process a robot as without it.
    ASSERT_EQ(parse({"--robots", "3", "--method",
                     "frontier-team=--team-controller build/robotnav-frontier --cells 200",
                     "--method", "explorer=--controller python3 e.py", "--method",
                     "random=python3 --controller.py", "--out", "o", "m"},
                    o),
              "");
    ASSERT_EQ(o.methods.size(), 3u);
    EXPECT_TRUE(o.methods[0].team);
    EXPECT_EQ(o.methods[0].command, "build/robotnav-frontier --cells 200");
    EXPECT_FALSE(o.methods[1].team);
    EXPECT_EQ(o.methods[1].command, "python3 e.py");
    EXPECT_FALSE(o.methods[2].team);
    // The leading option counts only as the first word of the command. Here "--controller.py" is
    // an argument of python3, so the command stays whole and no team is assumed.
    EXPECT_EQ(o.methods[2].command, "python3 --controller.py");
    // Without --method, one method without a name: the controller's, the team controller's, or
    // none.
    for (const bool team : {false, true}) {
        // The options still hold three named methods from the parse before, so the size of 1 that
        // follows also shows that a new parse drops them.
        ASSERT_EQ(parse({team ? "--team-controller" : "--controller", "c", "--out", "o", "m"}, o),
                  "");
        ASSERT_EQ(sweepMethods(o).size(), 1u);
        EXPECT_EQ(sweepMethods(o)[0].name, "");
        EXPECT_EQ(sweepMethods(o)[0].command, "c");
        EXPECT_EQ(sweepMethods(o)[0].team, team);
    }
    ASSERT_EQ(parse({"--out", "o", "m"}, o), "");
    // With nothing at the wheels there is still one method, its command empty. Code that walks
    // over the methods therefore runs once for a plain sweep and needs no case of its own for it.
    EXPECT_EQ(sweepMethods(o)[0].command, "");

    // A name of exactly MAX_METHOD_NAME characters is taken, and one 'n' more is refused in the
    // table below, which pins the bound from both sides. The strings are kept in variables because
    // the argument list holds bare pointers into them, which must outlive the parse.
    const std::string name64(MAX_METHOD_NAME, 'n');
    const std::string tooLong = name64 + "n=c";
    const std::string longest = name64 + "=c";
    ASSERT_EQ(parse({"--method", longest.c_str(), "--out", "o", "m"}, o), "");
    const std::string names =
        "a method's name (its folder's) is 1 to 64 letters, digits, '-' and '_'";
    const std::string forms =
        "a method is NAME=CMD, NAME=--controller CMD or NAME=--team-controller CMD";
    // The messages are std::string here, not const char*, as many are joined from the shared
    // endings above. Note the difference one space makes: "f=--team-controller" is a wrong form,
    // while "f=--team-controller " has the option but lacks its command. A name with an escape
    // byte comes back in the message as the visible text \x1b, so that printing the message cannot
    // drive the terminal.
    const struct {
        std::vector<const char*> args;
        std::string problem;
    } cases[] = {
        {{"--method", "explorer", "--out", "o", "m"}, "--method 'explorer': " + forms},
        {{"--method", "=python3 x.py", "--out", "o", "m"},
         "--method '=python3 x.py': the method's name is empty"},
        {{"--method", "", "--out", "o", "m"}, "--method '': " + forms},
        {{"--method", "f=--team-controller", "--out", "o", "m"},
         "--method 'f=--team-controller': " + forms},
        {{"--method", "f=--team-controller ", "--out", "o", "m"},
         "--method 'f=--team-controller ': no command after --team-controller"},
        {{"--method", "f=--controller ", "--out", "o", "m"},
         "--method 'f=--controller ': no command after --controller"},
        {{"--method", "f=--drive d.txt", "--out", "o", "m"},
         "--method 'f=--drive d.txt': " + forms},
        {{"--method", "f=-x", "--out", "o", "m"}, "--method 'f=-x': " + forms},
        {{"--method", "a=", "--out", "o", "m"}, "--method 'a=': no command after '='"},
        {{"--method", "a=x", "--method", "b=y", "--method", "a=z", "--out", "o", "m"},
         "--method 'a=z': the method a is given twice"},
        {{"--method", "my method=x", "--out", "o", "m"}, "--method 'my method=x': " + names},
        {{"--method", "..=x", "--out", "o", "m"}, "--method '..=x': " + names},
        {{"--method", "a/b=x", "--out", "o", "m"}, "--method 'a/b=x': " + names},
        {{"--method", "a.b=x", "--out", "o", "m"}, "--method 'a.b=x': " + names},
        {{"--method", "\x1b[2J=x", "--out", "o", "m"}, "--method '\\x1b[2J=x': " + names},
        {{"--method", tooLong.c_str(), "--out", "o", "m"},
         "--method '" + printableText(tooLong) + "': " + names},
        {{"--method", "a=x", "--controller", "c", "--out", "o", "m"},
         "--method and --controller exclude each other"},
        {{"--controller", "c", "--method", "a=x", "--out", "o", "m"},
         "--method and --controller exclude each other"},
        {{"--method", "a=x", "--drive", "d", "--out", "o", "m"},
         "--method and --drive exclude each other"},
        {{"--team-controller", "t", "--method", "a=x", "--out", "o", "m"},
         "--method and --team-controller exclude each other"},
        {{"--team-controller", "t", "--controller", "c", "--out", "o", "m"},
         "--team-controller and --controller exclude each other"},
        {{"--drive", "d", "--team-controller", "t", "--out", "o", "m"},
         "--team-controller and --drive exclude each other"},
        {{"--team-controller", "", "--out", "o", "m"}, "--team-controller needs a command"},
        {{"--collect", "d", "--team-controller", "t"}, "--collect takes its folder alone"},
        {{"--collect", "d", "--method", "a=x"}, "--collect takes its folder alone"},
        {{"--out", "o", "m", "--method"}, "--method needs a value"},
    };
    for (const auto& c : cases) {
        SweepOptions bad;
        EXPECT_EQ(parse(c.args, bad), c.problem) << c.args[1];
    }
}

TEST(RunPlanTest, MapsGetSafeUniqueFolderNames) {
    // A folder's name is the last part of the path without its final extension, with other
    // characters turned to '_'; "a b/$x;y.pgm" becomes "$x;y" and then "_x_y". A path with no last
    // part, such as "/", gives "map". Names are handed out in the order of the maps, and one
    // already taken gets the first free number, so the result depends on that order.
    const std::vector<SweepMap> maps = nameMaps(
        {"maps/sensors.jpg", "other/sensors.png", "sensors-2.png", "a b/$x;y.pgm", ".hidden.png",
         "rooms.yaml", "..", "/", std::string(100, 'n') + ".png", "sensors.jpg",
         // The sweep's own files' names, as maps, get folders that cannot take their place.
         "sweep.csv.jpg", "sweep.json.png", "coverage.png.png", "settings.json.pgm", "a.b.c.png"});
    // The numbering checks the finished name as well as the stem. The second "sensors" takes
    // "sensors-2", so the map really called sensors-2.png has to become "sensors-2-2", and the
    // last "sensors" moves on to "sensors-3".
    const std::vector<std::string> expected = {"sensors",
                                               "sensors-2",
                                               "sensors-2-2",
                                               "_x_y",
                                               "_hidden",
                                               "rooms",
                                               "_",
                                               "map",
                                               std::string(MAX_MAP_NAME, 'n'),
                                               "sensors-3",
                                               "sweep_csv",
                                               "sweep_json",
                                               "coverage_png",
                                               "settings_json",
                                               "a_b_c"};
    // Stops the test on a wrong count, because the loop below indexes both lists by the same i.
    ASSERT_EQ(maps.size(), expected.size());
    for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(maps[i].name, expected[i]) << i;
    EXPECT_EQ(maps[3].path, "a b/$x;y.pgm");
    // Whatever the maps are called, each name made for them passes the check that is also put to a
    // folder's name, and the sweep's own file names fail it. The two sets cannot meet, so a map's
    // folder cannot stand where a table has to be written.
    for (const SweepMap& map : maps) EXPECT_TRUE(mapFolderName(map.name)) << map.name;
    for (const char* own : {SWEEP_CSV, SWEEP_JSON, SWEEP_PLOT, SWEEP_SETTINGS})
        EXPECT_FALSE(mapFolderName(own)) << own;
}

// What `sh` makes of a line, word by word.
std::vector<std::string> shellWords(const std::string& line) {
    // The words pass through a file, as std::system gives back no output. The process id in its
    // name keeps two test processes in one temporary folder from reading each other's words.
    const std::string path = testing::TempDir() + "sweep_words_" + std::to_string(getpid());
    // The shell's printf repeats its format for each argument, so each word is followed by a zero
    // byte. No argument can hold that byte, which lets words with spaces, quotes or line breaks
    // come back unbroken, where splitting at spaces or lines would tear them.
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
    // Holds much of what a shell treats specially: both kinds of quotes, a variable, backticks, a
    // semicolon and spaces. It has to stay a single word of the runner's command line; if any of
    // it were acted on, the words read back below would differ.
    options.controller = "python3 'my explorer.py' --x=\"$HOME\" `id`; exit 3";
    options.occupancy = true;
    const std::vector<std::string> words =
        runnerWords("/opt/robot nav/robotnav-headless", options, sweepMethods(options)[0],
                    "/m/it's *.png", 42, "/o/m/42/");
    EXPECT_EQ(words, (std::vector<std::string>{"/opt/robot nav/robotnav-headless", "--start",
                                               "random", "--seed", "42", "--seconds", "2.5",
                                               "--controller", options.controller, "--occupancy",
                                               "--out", "/o/m/42/", "--", "/m/it's *.png"}));
    // The full circle: words to a line, the line through a real shell, and the same words again.
    // It tests the quoting by its effect and not by its style.
    EXPECT_EQ(shellWords(shellLine(words)), words);
    // Words of plain characters are left bare so that the line stays readable, but an empty word
    // must be written as ''. Without the quotes it would vanish, and the words after it would move
    // up by one.
    EXPECT_EQ(shellLine({"/a/b", "--seed", "7", "x,y:z=1", ""}), "/a/b --seed 7 x,y:z=1 ''");

    // Noise, slip and walls are handed on as written.
    SweepOptions realism;
    ASSERT_EQ(parse({"--range-noise=0.010,0.2", "--walls", "hold", "--out", "o", "m"}, realism),
              "");
    // The value has been understood as the number 0.01, while the runner is given "0.010,0.2" with
    // its trailing zero, as the words below show.
    EXPECT_EQ(realism.realism.settings.rangeSigma, 0.01);
    EXPECT_EQ(
        runnerWords("/r", realism, sweepMethods(realism)[0], "/m", 1, "/o/"),
        (std::vector<std::string>{"/r", "--start", "random", "--seed", "1", "--range-noise",
                                  "0.010,0.2", "--walls", "hold", "--out", "/o/", "--", "/m"}));

    // One program at the wheels of the team, handed on as the runner takes it.
    SweepOptions team;
    ASSERT_EQ(
        parse({"--robots", "3", "--team-controller", "robotnav-frontier", "--out", "o", "m"}, team),
        "");
    // The team's command takes the place that --controller has for a method with one process a
    // robot, and --robots follows it. The order of words counts, because the vectors are compared
    // element by element.
    EXPECT_EQ(runnerWords("/r", team, sweepMethods(team)[0], "/m", 1, "/o/"),
              (std::vector<std::string>{"/r", "--start", "random", "--seed", "1",
                                        "--team-controller", "robotnav-frontier", "--robots", "3",
                                        "--out", "/o/", "--", "/m"}));
}

TEST(RunPlanTest, AListRefusesAControlByteInAnyWordOfAnyRun) {
    SweepOptions options;
    options.runs = 2;
    options.outDir = "/o";
    // Plans the runs for the given paths and asks whether they can be listed. Every map gets the
    // folder name "m", since only the words matter here. The options are captured by reference, so
    // the controller set further down is seen by the last call.
    const auto problem = [&](const std::vector<std::string>& paths) {
        std::vector<SweepMap> maps;
        for (const std::string& path : paths) maps.push_back({path, "m"});
        return listProblem(planRuns("/r", options, maps));
    };
    // Spaces and quotes are no obstacle, because quoting carries them. A line break is one even
    // when quoted, for it ends the line of the list and leaves the rest to be read as a line of
    // its own.
    EXPECT_EQ(problem({"/a.png", "/b c's.png"}), "");
    // The second map's runs, not the first's.
    EXPECT_EQ(problem({"/sensors.jpg", "/x\ntouch PWNED #.jpg"}),
              "'/x\\x0atouch PWNED #.jpg' holds a control byte, which a line of the list cannot "
              "carry");
    // The map before it is a good one, so each refusal must come from looking past the first map's
    // runs.
    for (const char* path : {"/a\r.png", "/a\t.png", "/a\x7f.png", "/a\x1b[2J.png"})
        EXPECT_NE(problem({"/sensors.jpg", path}), "") << path;
    // The paths are harmless this time and the control byte sits in the controller's command,
    // which shows that the check covers words other than the map.
    options.controller = "python3 x.py\nrm -rf ~";
    EXPECT_NE(problem({"/a.png"}), "");
}

TEST(RunPlanTest, RunsGoMapByMapSeedBySeedIntoTheirFolders) {
    SweepOptions options;
    options.runs = 2;
    options.seed = 5;
    // The slash at the end is deliberate. The folders expected below hold one slash there, and the
    // next test gives the folder without it and expects the same shape.
    options.outDir = "/sweep/";
    options.drivePath = "/d.txt";
    const std::vector<PlannedRun> runs =
        planRuns("/r", options, {{"/a.png", "a"}, {"/b.png", "b"}});
    // Two maps with two seeds each. The size is asserted, not merely expected, since the loop
    // indexes the four expected folders by the run's number.
    ASSERT_EQ(runs.size(), 4u);
    const char* folders[] = {"/sweep/a/5/", "/sweep/a/6/", "/sweep/b/5/", "/sweep/b/6/"};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].folder, folders[i]);
        // Word 4 is the seed's value: the runner, --start, random and --seed come before it. The
        // map is the last word, after "--".
        EXPECT_EQ(runs[i].words[4], std::to_string(runs[i].seed));
        EXPECT_EQ(runs[i].words.back(), i < 2 ? "/a.png" : "/b.png");
    }
    EXPECT_EQ(absolutePath("/x"), "/x");
    // A relative path is put behind the working directory, which differs from one machine to the
    // next, so just the two ends of the result are checked.
    EXPECT_EQ(absolutePath("./x").back(), 'x');
    EXPECT_EQ(absolutePath("./x")[0], '/');
}

TEST(RunPlanTest, NamedMethodsRunEveryStartEachIntoAFolderOfItsOwn) {
    SweepOptions options;
    options.runs = 2;
    options.seed = 5;
    options.outDir = "/sweep";
    options.methods = {{"f", "robotnav-frontier"}, {"r", "python3 r.py"}};
    const std::vector<PlannedRun> runs =
        planRuns("/r", options, {{"/a.png", "a"}, {"/b.png", "b"}});
    ASSERT_EQ(runs.size(), 8u);
    // The order is method, then map, then seed, so with two maps of two seeds a method spans four
    // runs. Run 5, for example, has 5 / 4 = 1, the method r, and 5 % 4 = 1, the map a with seed 6.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string method = i < 4 ? "f" : "r";
        const std::string map = i % 4 < 2 ? "a" : "b";
        EXPECT_EQ(runs[i].method, i / 4);
        EXPECT_EQ(runs[i].folder,
                  "/sweep/" + method + "/" + map + "/" + std::to_string(runs[i].seed) + "/");
        // The same words but the controller and the folder: the same start, method by method.
        std::vector<std::string> words = runs[i].words;
        // The run at the same place under the first method, on the same map with the same seed.
        // Word 6 is the command and word 8 the output folder; both are blanked so that everything
        // else, above all the seed, must agree. That agreement is what lets methods be compared
        // start by start.
        std::vector<std::string> others = runs[i % 4].words;
        EXPECT_EQ(words[6], options.methods[i / 4].command);
        EXPECT_EQ(words[5], "--controller");
        words[6] = others[6] = "";
        words[8] = others[8] = "";
        EXPECT_EQ(words, others) << i;
    }
}

TEST(SweepSettingsTest, RecordedMethodsAreTheSweepsFoldersOrNone) {
    SweepOptions options;
    ASSERT_EQ(parse({"--method", "f=robotnav-frontier", "--method", "e=python3 e.py", "--out", "/o",
                     "/m/a.png", "/m/b.png"},
                    options),
              "");
    // Settings take the maps already named, so the folders they record are the ones the runs are
    // written into.
    const nlohmann::ordered_json settings = sweepSettings(options, nameMaps(options.maps));
    EXPECT_EQ(settings["methods"], nlohmann::ordered_json::parse(
                                       R"([{"name": "f", "command": "robotnav-frontier"},
                                           {"name": "e", "command": "python3 e.py"}])"));
    // A sweep of named methods keeps the controller's member but leaves it null, as the commands
    // stand in the list of methods.
    EXPECT_EQ(settings["controller"], nullptr);
    EXPECT_FALSE(settings.contains("team_controller"));
    EXPECT_EQ(settingsMethods(settings), (std::vector<std::string>{"f", "e"}));
    EXPECT_EQ(settingsMapFolders(settings), (std::vector<std::string>{"a", "b"}));
    // A sweep of one unnamed method records none, as it always has.
    SweepOptions unnamed;
    ASSERT_EQ(parse({"--controller", "c", "--out", "/o", "/m/a.png"}, unnamed), "");
    // A reader can therefore tell the two layouts apart by this member: with it, the runs lie in
    // method/map/seed, and without it in map/seed.
    EXPECT_FALSE(sweepSettings(unnamed, nameMaps(unnamed.maps)).contains("methods"));
    EXPECT_FALSE(sweepSettings(unnamed, nameMaps(unnamed.maps)).contains("team_controller"));
    // A team's program is recorded as such, for the unnamed method and for a named one.
    SweepOptions team;
    ASSERT_EQ(parse({"--robots", "2", "--team-controller", "t", "--out", "/o", "/m/a.png"}, team),
              "");
    EXPECT_EQ(sweepSettings(team, nameMaps(team.maps))["team_controller"], "t");
    ASSERT_EQ(parse({"--method", "f=--team-controller t", "--method", "e=--controller e", "--out",
                     "/o", "/m/a.png"},
                    team),
              "");
    // The member "team" is written for the team's program and left out for the other method, so a
    // missing member reads as a process for each robot.
    EXPECT_EQ(sweepSettings(team, nameMaps(team.maps))["methods"],
              nlohmann::ordered_json::parse(R"([{"name": "f", "command": "t", "team": true},
                                                 {"name": "e", "command": "e"}])"));
    // What a hand-edited settings.json names as methods is read only when each is a folder of
    // the sweep's own naming, once: never "..", a path, or a name twice.
    for (const char* methods :
         {R"([{"name": ".."}])", R"([{"name": "a/b"}])", R"([{"name": "a"}, {"name": "a"}])",
          R"([{"name": ""}])", R"([{"name": 3}])", R"([{"command": "x"}])", R"("a")"}) {
        // Each case starts from good settings and damages the methods alone. One bad entry makes
        // the whole list count as none, so that no folder is taken from a list that is partly
        // wrong.
        nlohmann::ordered_json edited = settings;
        edited["methods"] = nlohmann::ordered_json::parse(methods);
        EXPECT_EQ(settingsMethods(edited), std::vector<std::string>()) << methods;
    }
    EXPECT_EQ(settingsMethods(nullptr), std::vector<std::string>());
}

// A run folder of the runner's outputs, written here, damaged as each case asks.
class RunFolderTest : public testing::Test {
  protected:
    // The folder's name ends in a slash, so file names are appended to it directly. It is the same
    // for each test of this fixture in one process, and TearDown removes it to give the next test
    // an empty one. A failed ASSERT here keeps the test's body from running.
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

// The spelling matters as well as the values: zeros such as those of 3.00 and 0.412500 must
// survive being read and written again. The damaged cases below also find their place in this text
// by its first match, so a new member can shift what ": 2," or "300" hits.
const std::string SUMMARY =
    "{\n  \"steps\": 300,\n  \"sim_seconds\": 3.00,\n  \"wall_seconds\": 0.016180,\n"
    "  \"realtime_factor\": 185.4,\n  \"collisions\": 2,\n  \"path_length\": 0.412500,\n"
    "  \"cells_free\": 3342,\n"
    "  \"cells_track\": 20,\n  \"cells_obstacle\": 0,\n  \"free_seen_share\": 0.010875,\n"
    "  \"reachable_cells\": 3000,\n  \"reachable_seen_share\": 0.500000,\n"
    "  \"seconds_to_share\": {\"0.5\": 2.31, \"0.75\": null, \"0.9\": null},\n"
    "  \"start\": [0.647, 0.366, 295],\n  \"seed\": 3,\n  \"ended\": \"completed\"\n}\n";
// The rows carry two shares, of the free cells and of the reachable ones, with different values,
// so that reading the wrong column would show. The final newline belongs to it too, for a last
// line without one is refused.
const std::string COVERAGE =
    "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share,path_length\n"
    "1.00,10,1,0,0.1,0.2,0.1\n2.00,20,2,0,0.2,0.4,0.3\n3.00,30,3,0,0.3,0.5,0.4125\n";

TEST_F(RunFolderTest, TheRunnersOutputsAreRead) {
    write("summary.json", SUMMARY);
    write("coverage.csv", COVERAGE);
    RunRecord r;
    ASSERT_EQ(readRunFolder(folder_, r), "");
    EXPECT_EQ(r.seed(), "3");
    EXPECT_EQ(r.startText(0), "0.647");
    EXPECT_EQ(r.startText(2), "295");
    EXPECT_EQ(r.ended(), "completed");
    // Pairs of the time and the reachable share, the first and sixth columns. The free share in
    // the fifth would have given 0.1, 0.2 and 0.3.
    EXPECT_EQ(r.coverage, (std::vector<std::pair<double, double>>{{1, 0.2}, {2, 0.4}, {3, 0.5}}));
    // Read back and written again, the summary is the runner's, byte for byte.
    EXPECT_EQ(summaryFileText(r.summary), SUMMARY);
    // Every measure as the summary writes it, and its value; a share never reached has neither.
    std::string texts;
    // Each measure is asked for both as text and as a number. They must be present or absent
    // together, and the text must read back to the very same double, so a table of texts and
    // statistics over numbers cannot disagree.
    for (const RunMeasure& measure : runMeasures()) {
        const std::optional<std::string> text = r.text(measure);
        const std::optional<double> value = r.value(measure);
        ASSERT_EQ(text.has_value(), value.has_value()) << measure.column();
        if (text) {
            EXPECT_EQ(std::stod(*text), *value) << measure.column();
        }
        texts += measure.column() + "=" + text.value_or("-") + " ";
    }
    // Fixes the measures and their order, which is the order of the table's columns. wall_seconds
    // comes last, and the summary's realtime_factor is not among them. A share never reached shows
    // as "-", put there by this test and not by the record.
    EXPECT_EQ(texts,
              "steps=300 sim_seconds=3.00 collisions=2 path_length=0.412500 cells_free=3342 "
              "cells_track=20 "
              "cells_obstacle=0 free_seen_share=0.010875 reachable_cells=3000 "
              "reachable_seen_share=0.500000 seconds_to_0.5=2.31 seconds_to_0.75=- "
              "seconds_to_0.9=- wall_seconds=0.016180 ");
}

TEST_F(RunFolderTest, ARunsNoiseAndWallsAreReadWhenItHasThem) {
    const std::string given =
        "  \"noise\": {\"range\": [0.01, 0.2], \"odometry\": 0.05, "
        "\"slip\": 0},\n  \"walls\": \"hold\",\n  \"ended\"";
    std::string summary = SUMMARY;
    // The 9 characters replaced are two spaces and "ended" in its quotes, which the new text ends
    // with again. The members thus land where the runner puts them, as the comparison byte for
    // byte below needs.
    summary.replace(summary.find("  \"ended\""), 9, given);
    write("summary.json", summary);
    write("coverage.csv", COVERAGE);
    RunRecord r;
    ASSERT_EQ(readRunFolder(folder_, r), "");
    EXPECT_EQ(r.noiseText(NOISE_RANGE), "0.01,0.2");
    EXPECT_EQ(r.noiseText(NOISE_ODOMETRY), "0.05");
    EXPECT_EQ(r.noiseText(NOISE_SLIP), "0");
    EXPECT_EQ(r.wallsText(), "hold");
    // The summary the runner writes of them, read back, is the same text.
    EXPECT_EQ(summaryFileText(r.summary), summary);
    write("summary.json", SUMMARY);
    RunRecord plain;
    ASSERT_EQ(readRunFolder(folder_, plain), "");
    // A summary without noise and walls gives empty texts, which differ from the "0" of a run that
    // was given a sigma of zero.
    EXPECT_EQ(plain.noiseText(NOISE_RANGE) + plain.wallsText(), "");
    // The number 0 becomes the string "0", again 9 characters. One member of the wrong type is
    // enough to have the whole noise object refused.
    summary.replace(summary.find("\"slip\": 0"), 9, "\"slip\": \"0\"");
    write("summary.json", summary);
    EXPECT_EQ(readRunFolder(folder_, r),
              "summary.json: member 'noise' is not {\"range\": [sigma, proportional], "
              "\"odometry\": sigma, \"slip\": sigma}");
}

TEST_F(RunFolderTest, MissingAndDamagedOutputsAreNamed) {
    // Changes the first match in a copy of the text. If the text to find is missing, replace gets
    // npos and throws std::out_of_range, so a case that has lost its target fails loudly instead
    // of testing an undamaged file.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        std::string summary, coverage, problem;
    } cases[] = {
        {"", COVERAGE, "no summary.json"},
        {SUMMARY, "", "no coverage.csv"},
        {SUMMARY.substr(0, 100), COVERAGE,
         "summary.json: parse error at line 6, column 4: syntax error while parsing object key - "
         "invalid string: missing closing quote; last read: '\"'; expected string literal"},
        {SUMMARY.substr(0, SUMMARY.size() - 3), COVERAGE,
         "summary.json: parse error at line 17, column 23: syntax error while parsing object - "
         "unexpected end of input; expected '}'"},
        {replaced(SUMMARY, "\"steps\"", "\"stops\""), COVERAGE, "summary.json: no member 'steps'"},
        {replaced(SUMMARY, "300", "\"300\""), COVERAGE,
         "summary.json: member 'steps' is not a count (a whole number)"},
        {replaced(SUMMARY, ": 2,", ": -2,"), COVERAGE,
         "summary.json: member 'collisions' is not a count (a whole number)"},
        {replaced(SUMMARY, "3342", "3342.5"), COVERAGE,
         "summary.json: member 'cells_free' is not a count (a whole number)"},
        {replaced(SUMMARY, "0.016180", "\"fast\""), COVERAGE,
         "summary.json: member 'wall_seconds' is not a number"},
        {replaced(SUMMARY, "0.016180", "1e999"), COVERAGE,
         "summary.json: number overflow parsing '1e999'"},
        {replaced(SUMMARY, ", 295]", "]"), COVERAGE,
         "summary.json: member 'start' is not [x, y, deg]"},
        {replaced(SUMMARY, "295", "\"295\""), COVERAGE,
         "summary.json: member 'start' is not [x, y, deg]"},
        {replaced(SUMMARY, "{\"0.5\": 2.31, \"0.75\": null, \"0.9\": null}", "[2.31]"), COVERAGE,
         "summary.json: member 'seconds_to_share' is not an object"},
        {replaced(SUMMARY, "\"0.9\": null", "\"0.8\": null"), COVERAGE,
         "summary.json: seconds_to_share has no '0.9'"},
        {replaced(SUMMARY, "\"0.9\": null", "\"0.9\": \"late\""), COVERAGE,
         "summary.json: seconds_to_share '0.9' is not a number"},
        {replaced(SUMMARY, "\"completed\"", "1"), COVERAGE,
         "summary.json: member 'ended' is not a string"},
        {"[" + SUMMARY + "]", COVERAGE, "summary.json: not an object"},
        {SUMMARY + "{}", COVERAGE,
         "summary.json: parse error at line 19, column 1: syntax error while parsing value - "
         "unexpected '{'; expected end of input"},
        {SUMMARY, COVERAGE.substr(0, COVERAGE.size() - 1), "coverage.csv: line 4 is cut short"},
        {SUMMARY, COVERAGE.substr(COVERAGE.find('\n') + 1),
         "coverage.csv: line 1 is not the header "
         "time,cells_free,cells_track,cells_obstacle,free_seen_share,reachable_seen_share,"
         "path_length"},
        {SUMMARY, replaced(COVERAGE, "0.3\n", "x\n"), "coverage.csv: line 3: 'x' is not a number"},
        {SUMMARY, replaced(COVERAGE, ",0.3\n", "\n"), "coverage.csv: line 3 has not 7 fields"},
        {SUMMARY, replaced(COVERAGE, "3.00,", "1.50,"), "coverage.csv: line 4: time goes back"},
        {SUMMARY, COVERAGE.substr(0, COVERAGE.find('\n') + 1), "coverage.csv: no rows"},
    };
    for (const auto& c : cases) {
        // Both files go first, because the cases share one folder; a file left by the case before
        // would hide that this one is missing.
        std::remove((folder_ + "summary.json").c_str());
        std::remove((folder_ + "coverage.csv").c_str());
        if (!c.summary.empty()) write("summary.json", c.summary);
        if (!c.coverage.empty()) write("coverage.csv", c.coverage);
        RunRecord r;
        EXPECT_EQ(readRunFolder(folder_, r), c.problem);
    }
    // A folder in place of a file, and a file far too long, are refused unread.
    std::remove((folder_ + "summary.json").c_str());
    // Reading a folder fails in its own way, so only the start of the message is compared: rfind
    // with position 0 finds the prefix nowhere but at the beginning.
    ASSERT_EQ(std::system(("mkdir " + folder_ + "summary.json").c_str()), 0);
    RunRecord r;
    EXPECT_EQ(readRunFolder(folder_, r).rfind("summary.json: ", 0), 0u);
}

// A completed run of `steps` steps with `share` reached at each time of `coverage`, `toHalf`
// the steps to half the reachable floor: its summary as the runner writes it, read back.
SweepRow run(const std::string& map, const std::string& seed, long long steps,
             std::vector<std::pair<double, double>> coverage, long long toHalf = -1,
             const std::string& ended = "completed") {
    // Goes through the runner's own writer and the reader, not straight into the record, so the
    // rows hold the members and spellings of a real file. A negative count of steps to half means
    // that the share was not reached. A step lasts 0.01 s: 100 steps are written as 1.00, and 400
    // steps to half as 4.00.
    RunSummary summary;
    summary.steps = steps;
    summary.seed = std::stoull(seed);
    summary.stepsToShare[0] = toHalf;
    summary.ended = ended;
    RunRecord r;
    EXPECT_EQ(readSummaryText(summaryJson(summary), r.summary), "");
    r.coverage = coverage;
    return SweepRow{map, seed, r, ended, ""};
}

TEST(SweepTablesTest, StatisticsAreOverTheCompletedRunsWithUnreachedSharesLast) {
    // The values come unsorted, so the median must sort for itself: of 4, 1, 3, 2 it is the mean
    // of 2 and 3. With infinity standing for a share never reached, the mean of 1 and infinity is
    // infinite too, and no values at all give NaN rather than a number that looks real.
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isinf(median({1, INFINITY})));
    EXPECT_TRUE(std::isnan(median({})));

    std::vector<SweepRow> rows = {run("a", "1", 100, {{1, 0.1}, {2, 0.3}}, 400),
                                  run("a", "2", 300, {{1, 0.2}, {2, 0.5}, {3, 0.6}}),
                                  run("a", "3", 200, {{1, 0.3}}, 200),
                                  run("b", "1", 50, {{1, 0.9}})};
    // A failed run has no record, only the words of how it ended. The comma and the quotes in them
    // are there to test how the CSV escapes a field.
    rows.push_back(SweepRow{"a", "4", std::nullopt, "failed: exit status 2: it, \"broke\"", ""});
    // A run that ended early has its outputs, and is left out of the statistics all the same.
    rows.push_back(run("a", "5", 1000, {{1, 1.0}}, 100, "interrupted at step 100"));
    const nlohmann::json settings = {{"runs", 5}};
    const nlohmann::json json =
        nlohmann::json::parse(sweepJson(settings, rows, {{""}, {"a", "b"}}));
    EXPECT_EQ(json["settings"], settings);
    ASSERT_EQ(json["maps"].size(), 2u);
    const nlohmann::json& a = json["maps"][0];
    EXPECT_EQ(a["map"], "a");
    // All five rows of the map count as runs, and three as completed: the failed one and the
    // interrupted one are left out. If the interrupted one slipped in, the largest number of steps
    // would be 1000 and not 300.
    EXPECT_EQ(a["runs"], 5);
    EXPECT_EQ(a["completed"], 3);
    EXPECT_EQ(a["steps"], (nlohmann::json{{"median", 200}, {"min", 100}, {"max", 300}}));
    EXPECT_EQ(a["sim_seconds"]["median"], 2.0);
    // Reached at 4 and 2, never once: the median is 4, the latest never.
    EXPECT_EQ(a["seconds_to_0.5"], (nlohmann::json{{"median", 4}, {"min", 2}, {"max", nullptr}}));
    const nlohmann::json& b = json["maps"][1];
    EXPECT_EQ(b["map"], "b");
    EXPECT_EQ(b["completed"], 1);
    // The one completed run on this map did not reach half the floor. JSON has no infinity, so
    // "never" is written as null.
    EXPECT_EQ(b["seconds_to_0.5"],
              (nlohmann::json{{"median", nullptr}, {"min", nullptr}, {"max", nullptr}}));

    const std::string csv = sweepCsv(rows);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "map,seed,start_x,start_y,start_deg,steps,sim_seconds,collisions,path_length,"
              "cells_free,cells_track,cells_obstacle,free_seen_share,reachable_cells,reachable_"
              "seen_share,"
              "seconds_to_0.5,seconds_to_0.75,seconds_to_0.9,wall_seconds,ended");
    // The 17 columns between the seed and how the run ended stay empty but keep their commas, so
    // that the last field remains under its heading. A field with a comma or a quote is wrapped in
    // quotes, and each quote inside it is doubled.
    EXPECT_NE(csv.find("\na,4,,,,,,,,,,,,,,,,,,\"failed: exit status 2: it, \"\"broke\"\"\"\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(
        csv.find("\na,1,1.5,1.5,0,100,1.00,0,0.000000,0,0,0,0.000000,0,0.000000,4.00,,,0.000000,"
                 "completed\n"),
        std::string::npos)
        << csv;

    // A sweep given noise or walls lists them beside the starts, in both tables.
    for (SweepRow& row : rows)
        if (row.record) {
            // The records are changed in place, and the failed row is passed over since it has
            // none. The tables are then made again from the same rows, so any difference comes
            // from these two members.
            row.record->summary["walls"] = "hold";
            row.record->summary["noise"] = {{"range", {0.01, 0}}, {"odometry", 0}, {"slip", 0}};
        }
    const std::string given = sweepCsv(rows);
    EXPECT_EQ(given.substr(0, given.find(",steps,")),
              "map,seed,start_x,start_y,start_deg,range_noise,odometry_noise,slip,walls");
    // The two numbers of the range noise share one column, which is why they need the quotes. The
    // settings' columns stand between the start and the steps.
    EXPECT_NE(given.find("\na,2,1.5,1.5,0,\"0.01,0\",0,0,hold,300,"), std::string::npos) << given;
    const nlohmann::json withSettings =
        nlohmann::json::parse(sweepJson(settings, rows, {{""}, {"a", "b"}}));
    EXPECT_EQ(withSettings["maps"][1]["noise"],
              (nlohmann::json{{"range", {0.01, 0}}, {"odometry", 0}, {"slip", 0}}));
    EXPECT_EQ(withSettings["maps"][1]["walls"], "hold");
    // This is the document made before the members were added, which shows that they are left out,
    // not written empty, when no run has them.
    EXPECT_FALSE(json["maps"][1].contains("walls"));

    // Each time is over the runs that reached it, each at its latest row.
    const std::vector<CoverageBand> bands = coverageBands(rows, {{""}, {"a", "b"}});
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].runs, 3u);
    ASSERT_EQ(bands[0].points.size(), 3u);
    // Time, median, least and greatest. At time 1 all three runs count: 0.1, 0.2 and 0.3. At time
    // 2 the third run has already ended and is not carried on, so 0.3 and 0.5 give a median of
    // 0.4; at time 3 the second run is alone with 0.6.
    const double expected[3][4] = {{1, 0.2, 0.1, 0.3}, {2, 0.4, 0.3, 0.5}, {3, 0.6, 0.6, 0.6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bands[0].points[i].time, expected[i][0]);
        EXPECT_DOUBLE_EQ(bands[0].points[i].median, expected[i][1]);
        EXPECT_EQ(bands[0].points[i].min, expected[i][2]);
        EXPECT_EQ(bands[0].points[i].max, expected[i][3]);
    }
}

// A completed team's run, its robots' members numbered from `first` so that each is told apart.
SweepRow teamRun(const std::string& map, const std::string& seed, int robots, double overlap,
                 double first) {
    RunSummary summary;
    summary.steps = 100;
    summary.seed = std::stoull(seed);
    summary.ended = "completed";
    summary.overlap = overlap;
    for (int k = 0; k < robots; ++k) {
        RobotSummary robot;
        // Robots differ by 10 and the members of one robot by small amounts, so a value in the
        // wrong column can be recognised. With first = 3 the second robot has 13 and 14
        // collisions, a path of 13.25 and a share of 0.13.
        robot.wallCollisions = (long long)first + 10 * k;
        robot.robotCollisions = (long long)first + 10 * k + 1;
        robot.pathLength = first + 10 * k + 0.25;
        robot.reachableSeenShare = (first + 10 * k) / 100;
        summary.robots.push_back(robot);
    }
    RunRecord r;
    EXPECT_EQ(readSummaryText(summaryJson(summary), r.summary), "");
    r.coverage = {{1, 0.5}};
    return SweepRow{map, seed, r, "completed", ""};
}

TEST(SweepTablesTest, ATeamsRobotsOverlapAndEachRobotsMembersAreListed) {
    std::vector<SweepRow> rows = {teamRun("a", "1", 2, 0.5, 1), teamRun("a", "2", 2, 0.25, 3),
                                  teamRun("a", "3", 2, 0.125, 5)};
    const std::string csv = sweepCsv(rows);
    const std::string team =
        ",overlap,robot_1_wall_collisions,robot_1_robot_collisions,robot_1_path_length,"
        "robot_1_reachable_seen_share,robot_2_wall_collisions,robot_2_robot_collisions,"
        "robot_2_path_length,robot_2_reachable_seen_share,ended\n";
    // The number of robots joins the columns of the start, while what the robots did comes after
    // wall_seconds. The columns that a robot alone has thus keep their order among themselves.
    EXPECT_EQ(csv.substr(0, csv.find(",steps,")), "map,seed,start_x,start_y,start_deg,robots");
    EXPECT_NE(csv.find(",wall_seconds" + team), std::string::npos) << csv;
    EXPECT_NE(csv.find("\na,2,1.5,1.5,0,2,100,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",0.250000,3,4,3.250000,0.030000,13,14,13.250000,0.130000,completed\n"),
              std::string::npos)
        << csv;
    nlohmann::json json = nlohmann::json::parse(sweepJson({}, rows, {{""}, {"a"}}));
    const nlohmann::json& a = json["maps"][0];
    EXPECT_EQ(a["robots"], 2);
    // The median, least and greatest of 0.5, 0.25 and 0.125. These are exact in binary and written
    // in full with six decimals, so the comparison needs no tolerance.
    EXPECT_EQ(a["overlap"], (nlohmann::json{{"median", 0.25}, {"min", 0.125}, {"max", 0.5}}));
    EXPECT_EQ(a["robot_2_path_length"],
              (nlohmann::json{{"median", 13.25}, {"min", 11.25}, {"max", 15.25}}));

    // Runs collected from folders of teams of other sizes, and of a robot alone: each row fills
    // the columns it has, and a map's statistics are over the runs that have each member.
    rows.push_back(teamRun("a", "4", 3, 0.75, 7));
    rows.push_back(run("b", "1", 50, {{1, 0.9}}));
    const std::string mixed = sweepCsv(rows);
    // One team of three widens the table for every row. The rows of two robots then leave the four
    // columns of the third empty, and the robot alone leaves 13: the overlap and three times four.
    EXPECT_NE(mixed.find(",robot_3_reachable_seen_share,ended\n"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find(",0.130000,,,,,completed\n"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find("\nb,1,1.5,1.5,0,1,50,"), std::string::npos) << mixed;
    EXPECT_NE(mixed.find(",0.000000,,,,,,,,,,,,,,completed\n"), std::string::npos) << mixed;
    json = nlohmann::json::parse(sweepJson({}, rows, {{""}, {"a", "b"}}));
    EXPECT_EQ(json["maps"][0]["robots"], 3);
    // The middle two of 0.125, 0.25, 0.5 and 0.75 are 0.25 and 0.5, with the mean 0.375. The third
    // robot's path has a single run behind it, 7 + 20 + 0.25 = 27.25, so its median, least and
    // greatest are one number.
    EXPECT_EQ(json["maps"][0]["overlap"]["median"], 0.375);
    EXPECT_EQ(json["maps"][0]["robot_3_path_length"],
              (nlohmann::json{{"median", 27.25}, {"min", 27.25}, {"max", 27.25}}));
    // The other map's team does not reach over here: the members are chosen map by map, and this
    // one has just the robot alone.
    EXPECT_FALSE(json["maps"][1].contains("robots"));
    EXPECT_FALSE(json["maps"][1].contains("overlap"));
}

TEST(StatisticsTest, QuantilesInterpolateBetweenTheRuns) {
    // A quantile lies at position p x (n - 1) of the sorted values. For 1, 2, 3, 4 and p = 0.25
    // that is 0.75, so the result is 1 + 0.75 x (2 - 1) = 1.75. Where the position is whole, as
    // for 1, 2, infinity at 0.5, the value must be taken as it is: adding 0 x infinity would make
    // it NaN.
    const struct {
        std::vector<double> values;
        double p, expected;
    } cases[] = {
        {{7}, 0.25, 7},
        {{1, 2, 3, 4}, 0.25, 1.75},
        {{4, 3, 2, 1}, 0.75, 3.25},
        {{1, 2, 3, 4, 5}, 0.25, 2},
        {{1, 2, 3, 4, 5}, 0, 1},
        {{1, 2, 3, 4, 5}, 1, 5},
        {{0, 10}, 0.5, 5},
        // A share never reached is later than any: it takes the quantiles it reaches along.
        {{1, 2, INFINITY}, 0.5, 2},
        {{1, 2, INFINITY, INFINITY}, 0.5, INFINITY},
        {{1, 2, INFINITY, INFINITY}, 0.25, 1.75},
    };
    for (const auto& c : cases) EXPECT_EQ(quantile(c.values, c.p), c.expected) << c.p;
    EXPECT_TRUE(std::isnan(quantile({}, 0.25)));
    // The median is the mean of the middle two to the bit, as the tables have always written it.
    const std::vector<double> odd = {0.1, 0.7, 0.2, 0.30000000000000004};
    // Compared without tolerance. Stepping half the way from the lower value to the upper one is
    // the same in algebra but may round differently in the last bit, and that would change tables
    // that are written to full precision.
    EXPECT_EQ(median(odd), (0.2 + 0.30000000000000004) / 2);
}

TEST(StatisticsTest, TheSignTestIsTheExactTwoSidedBinomialTail) {
    // The probability is twice the tail of the smaller count, at most 1. For 1 and 9 it is 2 x (1
    // + 10) / 1024 = 0.021484375, and for 5 and 0 it is 2 / 32 = 0.0625. With equal counts the
    // doubled tail passes 1 and is held there. Ties are no argument, so the caller must leave them
    // out.
    const struct {
        std::size_t ahead, behind;
        double p;
    } cases[] = {
        {0, 0, 1},  // nothing differed: all ties, or no start
        {1, 0, 1},
        {5, 0, 0.0625},
        {1, 9, 0.021484375},
        {9, 1, 0.021484375},
        {10, 0, 0.001953125},
        {8, 8, 1},
        {3, 13, 0.021270751953125},
        {15, 5, 0.04138946533203125},
        // Beyond whole numbers of 64 bits (C(64, 30) x 34 is not one), in log space.
        {30, 34, 0.707980754134764},
        {20, 40, 0.01348929373119186},
        {450, 550, 0.0017305360849763176},
        {1400, 1600, 0.0002785639610392337},
        {50000, 50000, 1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(signTestP(c.ahead, c.behind), c.p, c.p * 1e-12) << c.ahead << " " << c.behind;
    // Exact in whole numbers up to where they reach.
    EXPECT_EQ(signTestP(1, 9), 0.021484375);
    // None of 56 the other way is 2 x 2^-56 = 2^-55, to the bit. One start more is allowed a small
    // relative error, as the next line does.
    EXPECT_EQ(signTestP(0, 56), std::ldexp(1.0, -55));
    EXPECT_NEAR(signTestP(0, 57), std::ldexp(1.0, -56), std::ldexp(1.0, -56) * 1e-12);
    // A tail too thin for a double is 0, not an overflow or NaN.
    EXPECT_EQ(signTestP(3, 1997), 0);
    EXPECT_NEAR(signTestP(49000, 51000), 2.588716038346898e-10, 2.588716038346898e-10 * 1e-9);
}

// A completed run of `method` that saw `share` of the reachable floor by the end, having
// reached 0.9 of it after `toNine` seconds (negative: never); or a failed one (share < 0).
SweepRow methodRun(const std::string& method, const std::string& map, const std::string& seed,
                   double share, double toNine = -1) {
    // A negative share stands for a failed run, which has no record. The row must exist all the
    // same, because its start counts among those planned.
    if (share < 0) return SweepRow{map, seed, std::nullopt, "failed: exit status 1", method};
    SweepRow row = run(map, seed, 100, {{1, share / 2}, {2, share}});
    row.method = method;
    // These members are set on the record afterwards, as run() takes no value for them. The
    // collisions equal the seed, so their statistics are known in advance: seeds 1 to 4 give a
    // median of 2.5 and quartiles of 1.75 and 3.25.
    row.record->summary["reachable_seen_share"] = share;
    row.record->summary["collisions"] = std::stoull(seed);
    if (toNine >= 0) row.record->summary["seconds_to_share"]["0.9"] = toNine;
    return row;
}

TEST(ComparisonTest, MethodsAreComparedStartByStartOnTheStartsBothCompleted) {
    // By start, f against e: on map a it is ahead on seeds 1, 3 and 4 and level on seed 2. On map
    // b it is behind on seed 1 and ahead on seed 3, while seed 2 failed for f and cannot be
    // compared, although e completed it.
    const std::vector<SweepRow> rows = {
        methodRun("f", "a", "1", 0.9, 10), methodRun("f", "a", "2", 0.8, 20),
        methodRun("f", "a", "3", 0.7),     methodRun("f", "a", "4", 0.6),
        methodRun("f", "b", "1", 0.5),     methodRun("f", "b", "2", -1),
        methodRun("f", "b", "3", 0.4),     methodRun("e", "a", "1", 0.5),
        methodRun("e", "a", "2", 0.8),     methodRun("e", "a", "3", 0.2),
        methodRun("e", "a", "4", 0.1),     methodRun("e", "b", "1", 0.6),
        methodRun("e", "b", "2", 0.1),     methodRun("e", "b", "3", 0.3),
    };
    // The groups set the order of the results, not the rows. With f named first it is the first of
    // the pair, so "ahead" counts the starts on which f saw more of the floor than e.
    const SweepGroups groups{{"f", "e"}, {"a", "b"}};
    const Comparison comparison = compareMethods(rows, groups);
    ASSERT_EQ(comparison.methods.size(), 4u);
    const MethodOnMap& fa = comparison.methods[0];
    EXPECT_EQ(fa.method + fa.map, "fa");
    EXPECT_EQ(fa.completed, 4u);
    EXPECT_DOUBLE_EQ(fa.measures[0].median, 0.75);
    EXPECT_DOUBLE_EQ(fa.measures[0].lowerQuartile, 0.675);
    EXPECT_DOUBLE_EQ(fa.measures[0].upperQuartile, 0.825);
    // Reached by two runs of four: the median and upper quartile never.
    EXPECT_TRUE(std::isinf(fa.measures[1].median));
    // Seconds to 0.9 are 10, 20, never and never. The lower quartile lies at position 0.75, so it
    // is 10 + 0.75 x 10 = 17.5, while the median falls between 20 and never, and so is never.
    EXPECT_EQ(fa.measures[1].lowerQuartile, 17.5);
    EXPECT_EQ(fa.measures[1].reached, 2u);
    EXPECT_EQ(comparison.methods[1].completed, 2u);
    EXPECT_EQ(comparison.methods[1].runs, 3u);

    ASSERT_EQ(comparison.pairs.size(), 3u);
    const struct {
        const char* map;
        std::size_t starts, compared, ahead, behind, ties;
        double p;
    } pairs[] = {{"a", 4, 4, 3, 0, 1, 0.25}, {"b", 3, 2, 1, 1, 0, 1}, {"", 7, 6, 4, 1, 1, 0.375}};
    for (std::size_t i = 0; i < 3; ++i) {
        const PairedStarts& pair = comparison.pairs[i];
        EXPECT_EQ(pair.first + pair.second + pair.map, std::string("fe") + pairs[i].map);
        EXPECT_EQ(pair.starts, pairs[i].starts) << i;
        EXPECT_EQ(pair.compared, pairs[i].compared) << i;
        EXPECT_EQ(pair.ahead, pairs[i].ahead) << i;
        EXPECT_EQ(pair.behind, pairs[i].behind) << i;
        EXPECT_EQ(pair.ties, pairs[i].ties) << i;
        EXPECT_EQ(pair.p, pairs[i].p) << i;
    }

    // Null stands for a sweep whose settings were not found. The comparison is still written, with
    // a sentence saying that they are not recorded.
    const std::string md = comparisonMarkdown(comparison, nullptr);
    for (const char* line : {
             "| method | a | b |\n|---|---|---|\n| f | 4 of 4 | 2 of 3 (1 failed) |\n"
             "| e | 4 of 4 | 3 of 3 |\n",
             "| f | 0.750 (0.675 to 0.825) | 0.450 (0.425 to 0.475) |\n",
             "| f | never (17.5 to never), 2 of 4 got there | never (never to never), 0 of 2 "
             "got there |\n",
             "| f | 2.5 (1.75 to 3.25) | 2 (1.5 to 2.5) |\n",
             "| f | e | a | 4 of 4 | 3 | 0 | 1 | 0.25 |\n",
             "| f | e | b | 2 of 3 | 1 | 1 | 0 | 1 |\n",
             "| f | e | all maps | 6 of 7 | 4 | 1 | 1 | 0.375 |\n",
         })
        EXPECT_NE(md.find(line), std::string::npos) << line << "\n" << md;

    EXPECT_NE(md.find("The sweep's settings are not recorded"), std::string::npos) << md;
    // How the runs were made, from the sweep's settings.
    SweepOptions options;
    // One command holds backticks on purpose. Commands are shown as code between backticks, and
    // one inside would end that too early, so this command is expected without them.
    ASSERT_EQ(parse({"--runs", "4", "--seconds", "2.5", "--walls", "hold", "--method",
                     "f=--team-controller robotnav-frontier", "--method", "e=python3 `e`.py",
                     "--out", "/o", "/m/a.png", "/m/b.png"},
                    options),
              "");
    // Writing the settings out and parsing them again turns the ordered JSON into the plain kind
    // and mirrors how they come back from a file.
    const std::string made = comparisonMarkdown(
        comparison, nlohmann::json::parse(sweepSettings(options, nameMaps(options.maps)).dump()));
    for (const std::string& line :
         {"\nMade by robotnav-sweep " + std::string(ROBOTNAV_VERSION) +
              ": 4 runs on each map from seed 1, 2.5 simulated seconds a run, with "
              "`--walls hold`.\n",
          std::string("| f | `--team-controller robotnav-frontier` |\n| e | python3 `e`.py |\n")})
        EXPECT_NE(made.find(line), std::string::npos) << line << "\n" << made;
    // A hand-edited settings.json of other types is read as far as it goes.
    nlohmann::json edited =
        nlohmann::json::parse(sweepSettings(options, nameMaps(options.maps)).dump());
    // Both members should be true or false. With text in their place, the sentence on how the runs
    // were made leaves the occupancy out, and the method counts as no team, so its command appears
    // without --team-controller.
    edited["occupancy"] = "yes";
    edited["methods"][0]["team"] = "yes";
    EXPECT_NE(comparisonMarkdown(comparison, edited)
                  .find("with `--walls hold`.\n\n| method | command |\n|---|---|\n| f | "
                        "`robotnav-frontier` |"),
              std::string::npos);

    const std::string csv = comparisonCsv(comparison);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "method,map,runs,completed,reachable_seen_share_median,reachable_seen_share_q1,"
              "reachable_seen_share_q3,seconds_to_0.9_median,seconds_to_0.9_q1,seconds_to_0.9_q3,"
              "seconds_to_0.9_reached,path_length_median,path_length_q1,path_length_q3,"
              "collisions_median,collisions_q1,collisions_q3");
    // A median or quartile that is never is an empty field here, where the Markdown says "never".
    // The field after them, 2, is the number of runs that got there, which tells such a gap from
    // missing data.
    EXPECT_NE(csv.find("\nf,a,4,4,0.75,0.675,0.825,,17.5,,2,0,0,0,2.5,1.75,3.25\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\ne,b,3,3,"), std::string::npos) << csv;

    // sweep.csv leads with the method, sweep.json groups by it and lists the pairs.
    const std::string table = sweepCsv(rows);
    // The column of the method appears because the rows name one. The rows of the earlier tests
    // have an empty method, and their table starts with the map.
    EXPECT_EQ(table.substr(0, table.find(",start_x")), "method,map,seed");
    EXPECT_NE(table.find("\nf,b,2,,,,"), std::string::npos) << table;
    const nlohmann::json json = nlohmann::json::parse(sweepJson(nullptr, rows, groups));
    // Two methods times two maps, the method being the outer order as in the planned runs, so
    // entry 1 is f on b and entry 2 begins e.
    ASSERT_EQ(json["maps"].size(), 4u);
    EXPECT_EQ(json["maps"][1]["method"], "f");
    EXPECT_EQ(json["maps"][1]["map"], "b");
    EXPECT_EQ(json["maps"][1]["completed"], 2);
    EXPECT_EQ(json["maps"][2]["method"], "e");
    // The pooled pair has null for its map, so that a reader cannot take it for a map with an
    // empty name.
    EXPECT_EQ(json["pairs"][2], (nlohmann::json{{"first", "f"},
                                                {"second", "e"},
                                                {"map", nullptr},
                                                {"starts", 7},
                                                {"compared", 6},
                                                {"ahead", 4},
                                                {"behind", 1},
                                                {"ties", 1},
                                                {"sign_test_p", 0.375}}));
    const std::vector<CoverageBand> bands = coverageBands(rows, groups);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].method, "f");
    // Point 1 is the time 2, when each run has its full share, so the quartiles equal those of the
    // share at the end. They come from interpolation, hence the comparison with a few units of
    // rounding allowed.
    EXPECT_DOUBLE_EQ(bands[0].points[1].lowerQuartile, 0.675);
    EXPECT_DOUBLE_EQ(bands[0].points[1].upperQuartile, 0.825);
    EXPECT_EQ(bands[1].runs, 2u);
}

TEST(SweepTablesTest, OutputsAreWrittenWholeOverWhatWasLeft) {
    const std::string folder = testing::TempDir() + "sweep_whole_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    const std::string path = folder + "/sweep.csv";
    // A stale temporary that is a link to elsewhere is replaced, not written through.
    std::ofstream(folder + "/victim") << "keep";
    // Plants the link at the name of the temporary, the path with ".part" added. Opening that name
    // for writing without removing it first would follow the link and overwrite the other file.
    ASSERT_EQ(symlink((folder + "/victim").c_str(), (path + ".part").c_str()), 0);
    EXPECT_EQ(writeWhole(path, "a,b\n"), "");
    std::string text;
    std::getline(std::ifstream(path), text);
    EXPECT_EQ(text, "a,b");
    std::getline(std::ifstream(folder + "/victim"), text);
    EXPECT_EQ(text, "keep");
    // access fails for a name that does not exist, so a result other than 0 means that the
    // temporary has gone and nothing but the finished file is left.
    EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
    // A folder that does not exist is reported as a text like the other problems, and the caller
    // has to look at it: an unwritten table shows itself in no other way here.
    EXPECT_NE(writeWhole(folder + "/missing/sweep.csv", "x"), "");
    std::system(("rm -rf " + folder).c_str());
}

}  // namespace
