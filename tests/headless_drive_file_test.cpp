#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/drive_file.h"
#include "session/robot_keys.h"
#include "session/step_keys.h"
#include "tests/map_painter.h"
#include "world/robot_world.h"

namespace {

// A time is rounded up to a whole step, not to the nearest one: 0.075 s is 7.5 steps and gives 8,
// and 0.0100001 s lies just past step 1 and gives 2.
TEST(DriveTimeTest, ATimeIsTheFirstStepThatBeginsAtOrAfterIt) {
    struct Case {
        const char* text;
        long long step;
    };
    // 0.07 guards against binary rounding: as a double, 0.07 * 100 comes out slightly above 7 and
    // would round up to 8. The long row of zeros before the 3 shows that leading zeros do not
    // count towards the size of a time.
    const Case cases[] = {
        {"0", 0},
        {"0.0", 0},
        {"0.001", 1},
        {"0.01", 1},
        {"0.010000", 1},
        {"0.0100001", 2},
        {"0.07", 7},
        {"0.075", 8},
        {"1", 100},
        {"1.5", 150},
        {"12.34", 1234},
        {"007.50", 750},
        {"999999999.99", 99999999999LL},
        {"000000000000000003", 300},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that reports success without setting the step is caught.
        long long step = -1;
        EXPECT_EQ(stepOfTime(c.text, step), "") << c.text;
        EXPECT_EQ(step, c.step) << c.text;
    }
}

// Digits must stand on both sides of a point, and signs, exponents, hex, words and leading blanks
// are refused, although strtod would take many of these.
TEST(DriveTimeTest, ABadTimeIsRefused) {
    for (const char* text :
         {"", "-1", "+1", ".5", "5.", "1e3", "0x10", "1,5", "inf", "nan", "1.2.3", " 1"}) {
        long long step = 0;
        EXPECT_NE(stepOfTime(text, step).find("bad time"), std::string::npos) << text;
    }
    // Well formed but out of range gets a message of its own; 999999999.99 above is still taken.
    long long step = 0;
    EXPECT_EQ(stepOfTime("1000000000", step), "time '1000000000' is too large");
}

std::string keysOfSteps(DriveTimeline& timeline, long long steps) {
    std::string out;
    for (long long n = 0; n < steps; ++n) out += timeline.keysAt(n).word() + " ";
    return out;
}

TEST(DriveTimelineTest, EachStepHoldsTheLastLineAtOrBeforeItsStart) {
    struct Case {
        const char* name;
        const char* text;
        // The step of the last line's time; the run's own steps are those before it, so 3 means
        // steps 0 to 2.
        long long endStep;
        const char* keys;  // of the first steps
        long long steps;
    };
    // In "between two steps", 0.015 s rounds up to step 2, so u holds steps 0 and 1, o holds step
    // 2 and "-" begins at 3. Before the first line no key is held, and from the end step on the
    // last line's keys stay: the second case ends at 4 and still gives j at steps 4 and 5.
    const Case cases[] = {
        {"from the start", "0 uo\n0.03 -\n", 3, "uo uo uo - - ", 5},
        {"nothing before the first line", "0.02 u\n0.04 j\n", 4, "- - u u j j ", 6},
        {"between two steps", "0 u\n0.015 o\n0.03 -\n", 3, "u u o - ", 4},
        {"two lines in one step: the later", "0 u\n0.001 o\n0.005 l\n0.02 -\n", 2, "u l - ", 3},
        {"equal times: the later", "0 u\n0 o\n0.02 -\n", 2, "o o - ", 3},
        {"comments, blanks and tabs", "# a drive\n\n 0\tuo # both\r\n\n0.02 - \n#end\n", 2,
         "uo uo - ", 3},
        {"one line ends at once", "0.5 uo\n", 50, "- ", 1},
        {"no newline at the end", "0 j\n0.01 l", 1, "j l ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveTimeline timeline;
        // Stops the test here, since the keys of a refused timeline would say nothing.
        ASSERT_EQ(parseDriveTimeline(c.text, "drive.txt", timeline), "");
        EXPECT_EQ(timeline.endStep, c.endStep);
        EXPECT_EQ(keysOfSteps(timeline, c.steps), c.keys);
    }
}

TEST(DriveTimelineTest, TheFirstBadLineIsNamedWithWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    };
    // 1002 bytes before the newline, over the limit of 1000.
    const std::string longLine = "0 " + std::string(1000, 'u') + "\n";
    // Order is judged by the times as written, not by their steps: 0.005 and 0.001 both fall on
    // step 1, yet the second is refused. Comment lines count in the line numbers. Unprintable
    // bytes are quoted as \x escapes. In the binary case E is spelled \x45, because a plain E
    // after \x7f would be read as one more hex digit.
    const Case cases[] = {
        {"empty file", "", "d.txt: no timeline lines (\"TIME KEYS\", one a line)"},
        {"only comments", "# nothing\n\n  \n",
         "d.txt: no timeline lines (\"TIME KEYS\", one a line)"},
        {"unknown key", "0 uo\n1 uk\n", "d.txt:2: unknown key 'k' (the keys are u, j, o, l)"},
        {"capital key", "0 U\n", "d.txt:1: unknown key 'U' (the keys are u, j, o, l)"},
        {"control byte as a key", "0 u\x01\n",
         "d.txt:1: unknown key '\\x01' (the keys are u, j, o, l)"},
        {"time going backwards", "0 u\n2 o\n1.5 -\n", "d.txt:3: time 1.5 goes back before 2"},
        {"backwards within a step", "0.005 u\n0.001 o\n",
         "d.txt:2: time 0.001 goes back before 0.005"},
        {"bad number", "# start\nabc uo\n", "d.txt:2: bad time 'abc' (seconds, as in 12 or 0.35)"},
        {"negative time", "-1 uo\n", "d.txt:1: bad time '-1' (seconds, as in 12 or 0.35)"},
        {"keys missing", "0 uo\n3\n",
         "d.txt:2: expected a time and the keys held, as in \"1.5 uo\", not '3'"},
        {"a word too many", "0 u o\n",
         "d.txt:1: expected a time and the keys held, as in \"1.5 uo\", not '0 u o'"},
        {"overlong line", "0 u\n" + longLine, "d.txt:2: line longer than 1000 bytes"},
        {"binary", std::string("0 u\n\x7f\x45LF\x02\x01 x\n", 13),
         "d.txt:2: bad time '\\x7fELF\\x02\\x01' (seconds, as in 12 or 0.35)"},
    };
    for (const Case& c : cases) {
        DriveTimeline timeline;
        EXPECT_EQ(parseDriveTimeline(c.text, "d.txt", timeline), c.problem) << c.name;
    }
}

// A run ends at the last line's time: a timeline whose end runs no step, or whose last line takes
// up keys that no step then holds, likely meant to go on, and is warned about.
TEST(DriveTimelineTest, ALastLineWhoseKeysNoStepHoldsIsWarnedAbout) {
    struct Case {
        const char* text;
        const char* warning;
    };
    // For 1.001 s the end is step 101, so the last step run is 100, which holds o, and the final u
    // is never held. Keys are compared as a set, so "ou" after "uo" gives no warning. 0.004 s
    // rounds up to step 1, so one step does run.
    const Case cases[] = {
        {"0 uo\n",
         "d.txt:1: the run ends at the last line's time, 0 s, before any step (a later line or "
         "--seconds runs on)"},
        {"0 -\n",
         "d.txt:1: the run ends at the last line's time, 0 s, before any step (a later line or "
         "--seconds runs on)"},
        {"0 uo\n1 u\n# end\n\n",
         "d.txt:2: the run ends at the last line's time, 1 s, so no step holds its keys (a later "
         "line or --seconds runs on)"},
        {"0 u\n0.999 o\n1 j\n",
         "d.txt:3: the run ends at the last line's time, 1 s, so no step holds its keys (a later "
         "line or --seconds runs on)"},
        {"0 u\n1 o\n1.001 u\n",
         "d.txt:3: the run ends at the last line's time, 1.001 s, so no step holds its keys (a "
         "later line or --seconds runs on)"},
        {"0 uo\n1 -\n", ""},
        {"0 uo\n1 ou\n", ""},
        // Within one step the later line takes over: u is held to the end.
        {"0 u\n0.999 o\n1 u\n", ""},
        {"0.004 -\n", ""},
    };
    for (const Case& c : cases) {
        DriveTimeline timeline;
        // A warning is no refusal: the parse still succeeds, and the text is left in the timeline.
        ASSERT_EQ(parseDriveTimeline(c.text, "d.txt", timeline), "") << c.text;
        EXPECT_EQ(timeline.endWarning, c.warning) << c.text;
    }
}

// A team's record: its size first, then each robot's changes; robot k + 1 holds its own, and its
// last line's keys are judged against that robot's before it.
TEST(DriveTimelineTest, ATeamsRecordHoldsEachRobotsKeys) {
    DriveTimeline timeline;
    ASSERT_EQ(parseDriveTimeline("# time keys\nrobots 3\n0 1 uo\n0 2 -\n0 3 o\n0.02 2 j\n"
                                 "0.03 1 -\n0.03 3 l\n0.05 1 -\n",
                                 "team.txt", timeline),
              "");
    EXPECT_EQ(timeline.robots, 3);
    EXPECT_EQ(timeline.endStep, 5);
    EXPECT_EQ(timeline.endWarning, "");
    std::string keys;
    for (long long n = 0; n < 5; ++n)
        for (int k = 0; k < 3; ++k) keys += timeline.keysAt(n, k).word() + (k == 2 ? " | " : " ");
    EXPECT_EQ(keys, "uo - o | uo - o | uo j o | - j l | - j l | ");
    // A timeline of one robot's keys drives any robot it is given to.
    ASSERT_EQ(parseDriveTimeline("0 u\n0.01 o\n", "one.txt", timeline), "");
    EXPECT_EQ(timeline.robots, 0);
    EXPECT_EQ(timeline.keysAt(0, 2).word(), "u");
    // Robot 2 takes up keys on the last line, which no step holds.
    ASSERT_EQ(parseDriveTimeline("robots 2\n0 1 uo\n0 2 uo\n1 1 uo\n1 2 j\n", "t.txt", timeline),
              "");
    EXPECT_EQ(timeline.endWarning,
              "t.txt:5: the run ends at the last line's time, 1 s, so no step holds its keys (a "
              "later line or --seconds runs on)");

    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"robots 3\n0 uo\n",
         "d.txt:2: expected a time, a robot and the keys it holds, as in \"1.5 2 uo\", not '0 uo'"},
        {"robots 3\n0 4 uo\n", "d.txt:2: no robot '4' in a team of 3 robots"},
        {"robots 3\n0 0 uo\n", "d.txt:2: no robot '0' in a team of 3 robots"},
        {"robots 1\n0 1 uo\n",
         "d.txt:1: expected a team's size from 2 to 256, as in \"robots 3\", not 'robots 1'"},
        {"robots 257\n",
         "d.txt:1: expected a team's size from 2 to 256, as in \"robots 3\", not "
         "'robots 257'"},
        {"0 u\nrobots 2\n", "d.txt:2: bad time 'robots' (seconds, as in 12 or 0.35)"},
        {"robots 2\n0 1 u o\n",
         "d.txt:2: expected a time, a robot and the keys it holds, as in \"1.5 2 uo\", not '0 1 u "
         "o'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDriveTimeline(c.text, "d.txt", timeline), c.problem) << c.text;
}

// A scratch folder, removed at the end.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        // mkdtemp writes the name it chose over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/drive-file-test-XXXXXX";
        path = mkdtemp(name);
    }
    // Runs also when an ASSERT leaves the test early, and takes the files inside along.
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

TEST(DriveTimelineTest, AFileThatCannotBeReadIsNamed) {
    DriveTimeline timeline;
    EXPECT_EQ(readDriveFile("/nonexistent/drive.txt", timeline),
              "/nonexistent/drive.txt: No such file or directory");
    EXPECT_EQ(readDriveFile("/", timeline), "/: Is a directory");
    // Reading this device to its end would never finish, so the kind of file has to be checked,
    // not only whether it opens.
    EXPECT_EQ(readDriveFile("/dev/zero", timeline),
              "/dev/zero: not a regular file but a character device");
    // A pipe without a writer is refused at once, not waited on.
    const ScratchFolder scratch;
    const std::string fifo = scratch.path + "/drive.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readDriveFile(fifo, timeline), fifo + ": not a regular file but a pipe");
}

// Past the 64 MiB a record can reach in a long run: the file is read line by line, its keys taken
// as the steps come to them. A file of zeros as long is refused by its first line at once.
TEST(DriveTimelineTest, AFileOfAnyLengthIsReadLineByLine) {
    const ScratchFolder scratch;
    const std::string zeros = scratch.path + "/zeros.txt";
    std::FILE* file = std::fopen(zeros.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), (64L << 20) + 1), 0);
    std::fclose(file);
    DriveTimeline timeline;
    EXPECT_EQ(readDriveFile(zeros, timeline), zeros + ":1: line longer than 1000 bytes");

    const std::string path = scratch.path + "/long.txt";
    file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0 u\n", file);
    const std::string comment = "#" + std::string(998, '.') + "\n";
    for (long bytes = 0; bytes <= (64L << 20); bytes += long(comment.size()))
        std::fputs(comment.c_str(), file);
    std::fputs("0.02 o\n0.03 -\n", file);
    ASSERT_EQ(std::fclose(file), 0);
    ASSERT_EQ(readDriveFile(path, timeline), "");
    EXPECT_EQ(timeline.endStep, 3);
    EXPECT_EQ(keysOfSteps(timeline, 5), "u u o - - ");
    EXPECT_EQ(timeline.problem(), "");
}

// The lines are read again as the steps need them: a file that changes meanwhile ends the run
// where the change shows, with its line.
TEST(DriveTimelineTest, AFileThatChangesWhileItIsReplayedIsAFault) {
    const ScratchFolder scratch;
    const std::string path = scratch.path + "/drive.txt";
    struct Case {
        const char* now;
        long long steps;  // the steps asked for
        const char* keys;
        const char* problem;
    };
    const Case cases[] = {
        {"0 u\n0.01 x\n", 3, "u u u ",
         ":2: the drive file changed while it was replayed: unknown key 'x' (the keys are u, j, o, "
         "l)"},
        {"0 u\n", 3, "u u u ",
         ":1: the drive file changed while it was replayed: it ended after 1 changes, not 3"},
        {"0 u\n0.01 o\n0.02 -\n0.03 j\n", 4, "u o - - ",
         ":4: the drive file changed while it was replayed: more changes than 3"},
        {"robots 2\n0 1 u\n0.01 1 o\n0.02 1 -\n", 1, "- ",
         ":1: the drive file changed while it was replayed: a team of 2 robots, not 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("0 u\n0.01 o\n0.02 -\n", file);
        ASSERT_EQ(std::fclose(file), 0);
        DriveTimeline timeline;
        ASSERT_EQ(readDriveFile(path, timeline), "");
        file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(c.now, file);
        ASSERT_EQ(std::fclose(file), 0);
        EXPECT_EQ(keysOfSteps(timeline, c.steps), c.keys);
        EXPECT_EQ(timeline.problem(), path + c.problem);
    }
}

// The run hears of it as a fault of the step whose keys the reader was looking ahead for (the
// line after them tells where they end), whichever program runs it.
TEST(DriveTimelineTest, AChangeFoundDuringTheRunEndsItAsAFault) {
    const ScratchFolder scratch;
    const std::string path = scratch.path + "/drive.txt";
    std::ofstream(path) << "0 u\n0.01 o\n0.02 -\n";
    DriveTimeline timeline;
    ASSERT_EQ(readDriveFile(path, timeline), "");
    std::ofstream(path) << "0 u\n0.01 o\n0.02 x\n";
    StepKeys source({&timeline, "", 1, 5.0});
    const RobotWorld world = MapPainter(60, 60, 0).build();
    DriveKeys keys;
    std::string fault;
    ASSERT_EQ(source.keysFor(world, 0, false, keys, fault), StepKeys::Outcome::KEYS);
    EXPECT_EQ(keys.word(), "u");
    EXPECT_EQ(source.keysFor(world, 1, false, keys, fault), StepKeys::Outcome::FAULT);
    EXPECT_EQ(fault, "drive file fault at step 1: " + path +
                         ":3: the drive file changed while it was replayed: unknown key 'x' (the "
                         "keys are u, j, o, l)");
}

// The window gathers a team's keys in slices of a frame's time: answers later than a slice are
// WAITING, and the next call for the same step carries the same exchanges on, asking nothing
// again, whether one program drives the team or each robot has its own (robot 1's answering
// before robot 2's).
TEST(RobotKeysTest, ATeamsAnswersAreAwaitedAcrossBoundedWaits) {
    RobotWorld world = MapPainter(60, 60, 0).build();
    world.setRobotCount(2);
    for (const bool team : {true, false}) {
        SCOPED_TRACE(team ? "a team controller" : "a controller a robot");
        RunChoices choices;
        choices.robots = 2;
        if (team)
            choices.teamController =
                "while read -r a && read -r b; do sleep 0.3; "
                "[ \"${a%% *}\" = 0 ] && printf 'uo\\nl\\n' || printf 'j\\no\\n'; done";
        else
            choices.controllers = {
                "k='l o' s=0.5; [ \"$ROBOTNAV_ROBOT\" = 1 ] && k='uo j' s=0.2; while read -r a; do "
                "sleep $s; "
                "[ \"${a%% *}\" = 0 ] && echo ${k% *} || echo ${k#* }; done"};
        choices.controller = choices.controllers.empty() ? "" : choices.controllers[0];
        RobotKeys keys(choices, RunDrives{});
        ASSERT_EQ(keys.launch(), "");
        std::vector<DriveKeys> held(2);
        std::vector<Contact> contacts(2);
        for (long long n = 0; n < 2; ++n) {
            std::string fault;
            int waits = 0;
            StepKeys::Outcome outcome;
            while ((outcome = keys.keysFor(world, n, contacts.data(), held.data(), fault, 0.02)) ==
                   StepKeys::Outcome::WAITING)
                ++waits;
            ASSERT_EQ(outcome, StepKeys::Outcome::KEYS) << fault;
            EXPECT_GE(waits, 2);
            // Each step's own answers: an exchange asked again would be answered late, its keys
            // taken for the next step's.
            EXPECT_EQ(held[0].word() + " " + held[1].word(), n == 0 ? "uo l" : "j o");
        }
        keys.stop(0.0);
    }
}

}  // namespace
