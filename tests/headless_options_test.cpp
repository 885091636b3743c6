#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/run_options.h"

namespace {

std::string parse(std::vector<const char*> args, RunOptions& options) {
    args.insert(args.begin(), "robotnav-headless");
    return parseRunOptions(int(args.size()), args.data(), options);
}

TEST(RunOptionsTest, FlagsAndTheMapAreRead) {
    RunOptions o;
    ASSERT_EQ(parse({"--drive", "d.txt", "--seconds=2.5", "--out", "o", "map.png"}, o), "");
    EXPECT_EQ(o.drivePath, "d.txt");
    EXPECT_EQ(o.steps, 250);
    EXPECT_EQ(o.outDir, "o");
    EXPECT_EQ(o.mapPath, "map.png");
    EXPECT_TRUE(o.controller.empty());

    ASSERT_EQ(parse({"m.jpg", "--controller", "python3 c.py", "--every=10", "--timeout", "0.5"}, o),
              "");
    EXPECT_EQ(o.controller, "python3 c.py");
    EXPECT_EQ(o.exchangeEvery, 10);
    EXPECT_EQ(o.answerTimeout, 0.5);
    EXPECT_EQ(o.steps, -1);
    EXPECT_EQ(o.outDir, "robotnav-out");

    // round(S / 0.01): 0.004 s is no step, 0.006 s one; a map named like a flag follows "--".
    ASSERT_EQ(parse({"--seconds", "0.004", "--", "--map.png"}, o), "");
    EXPECT_EQ(o.steps, 0);
    EXPECT_EQ(o.mapPath, "--map.png");
    ASSERT_EQ(parse({"--seconds", "0.006", "-"}, o), "");
    EXPECT_EQ(o.steps, 1);
    EXPECT_EQ(o.mapPath, "-");

    ASSERT_EQ(parse({"--help", "--bogus"}, o), "");
    EXPECT_TRUE(o.help);
    ASSERT_EQ(parse({"--version"}, o), "");
    EXPECT_TRUE(o.version);
}

TEST(RunOptionsTest, ABadCommandLineIsRefusedWithTheReason) {
    struct Case {
        std::vector<const char*> args;
        const char* problem;
    };
    const Case cases[] = {
        {{}, "no map given"},
        {{"--"}, "no map given"},
        {{"a.png", "b.png"}, "more than one map given: 'b.png'"},
        {{"--fast", "m.png"}, "unknown option '--fast'"},
        {{"m.png", "--seconds"}, "--seconds needs a value"},
        {{"--seconds", "ten", "m.png"},
         "--seconds takes a number of seconds from 0 to 1e9, not 'ten'"},
        {{"--seconds", "-1", "m.png"},
         "--seconds takes a number of seconds from 0 to 1e9, not '-1'"},
        {{"--seconds", "nan", "m.png"},
         "--seconds takes a number of seconds from 0 to 1e9, not 'nan'"},
        {{"--seconds=2e9", "m.png"},
         "--seconds takes a number of seconds from 0 to 1e9, not '2e9'"},
        {{"--every", "0", "m.png"}, "--every takes a whole number of steps from 1 on, not '0'"},
        {{"--every", "1.5", "m.png"}, "--every takes a whole number of steps from 1 on, not '1.5'"},
        {{"--timeout", "0", "m.png"}, "--timeout takes seconds above 0 and up to a day, not '0'"},
        {{"--drive=", "m.png"}, "--drive needs a file"},
        {{"--controller", "", "m.png"}, "--controller needs a command"},
        {{"--out=", "m.png"}, "--out needs a folder"},
        {{"--drive", "d", "--controller", "c", "m.png"},
         "--drive and --controller exclude each other: either a timeline or a program holds the "
         "keys"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        EXPECT_EQ(parse(c.args, o), c.problem) << c.problem;
    }
}

}  // namespace
