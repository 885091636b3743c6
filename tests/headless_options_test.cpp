/*
 * Checks how the words of a command line become the options of a run. A helper puts a program name
 * in front and calls the parser as main would; the parser returns an empty text or the reason for
 * its refusal. The accepting test parses many command lines into one options object, so its checks
 * of defaults also show that nothing is left over from the parse before. The refusing test takes a
 * new object for each case and compares the whole message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/run_options.h"

namespace {

// Takes the words by value, so adding the name leaves the caller's list alone. Unlike main's argv,
// the array has no null pointer after the last word: the count alone marks its end.
std::string parse(std::vector<const char*> args, RunOptions& options) {
    args.insert(args.begin(), "robotnav-headless");
    return parseRunOptions(int(args.size()), args.data(), options);
}

TEST(RunOptionsTest, FlagsAndTheMapAreRead) {
    RunOptions o;
    // A value may follow its flag as the next word or after "=", and the map may stand before or
    // after the flags.
    ASSERT_EQ(parse({"--drive", "d.txt", "--seconds=2.5", "--out", "o", "map.png"}, o), "");
    EXPECT_EQ(o.drivePath, "d.txt");
    EXPECT_EQ(o.steps, 250);
    EXPECT_EQ(o.outDir, "o");
    EXPECT_EQ(o.mapPath, "map.png");
    EXPECT_TRUE(o.controller.empty());

    ASSERT_EQ(parse({"m.jpg", "--controller", "python3 c.py", "--every=10", "--timeout", "0.5"}, o),
              "");
    // The command stays one string, blanks included.
    EXPECT_EQ(o.controller, "python3 c.py");
    EXPECT_EQ(o.exchangeEvery, 10);
    EXPECT_EQ(o.answerTimeout, 0.5);
    // The parse before left 250 steps and the folder "o" here, so both lines show a return to the
    // defaults. -1 stands for no --seconds given, which is not the same as the 0 steps that 0.004
    // s gives below.
    EXPECT_EQ(o.steps, -1);
    EXPECT_EQ(o.outDir, "robotnav-out");

    // round(S / 0.01): 0.004 s is no step, 0.006 s one; a map named like a flag follows "--".
    ASSERT_EQ(parse({"--seconds", "0.004", "--", "--map.png"}, o), "");
    EXPECT_EQ(o.steps, 0);
    EXPECT_EQ(o.mapPath, "--map.png");
    // A lone "-" is taken as a map's name, not as an option.
    ASSERT_EQ(parse({"--seconds", "0.006", "-"}, o), "");
    EXPECT_EQ(o.steps, 1);
    EXPECT_EQ(o.mapPath, "-");

    // Seconds are read from their digits: halves round up, exactly.
    struct Seconds {
        const char* text;
        long long steps;
    };
    // Unlike the times of a drive file, which round up, these go to the nearest step: 0.0049999 s
    // is 0.49999 steps and gives 0. The double nearest to 2.675 lies just below it, yet its 267.5
    // steps must give 268. 999999999.999 s rounds up to the full 100000000000 steps, which needs a
    // 64-bit count.
    for (const Seconds& c : {Seconds{"0.005", 1}, Seconds{"0.0049999", 0}, Seconds{"16", 1600},
                             Seconds{"0.015", 2}, Seconds{"2.675", 268}, Seconds{"010.10", 1010},
                             Seconds{"999999999.999", 100000000000LL}}) {
        ASSERT_EQ(parse({"--seconds", c.text, "m.png"}, o), "") << c.text;
        EXPECT_EQ(o.steps, c.steps) << c.text;
    }
    // No --start: the default start, seed 1. A start given, a random one, a seed alone.
    ASSERT_EQ(parse({"m.png"}, o), "");
    EXPECT_FALSE(o.start.given);
    EXPECT_EQ(o.seed, 1u);
    ASSERT_EQ(parse({"--start", "0.25,2.5,-90", "m.png"}, o), "");
    EXPECT_TRUE(o.start.given);
    EXPECT_FALSE(o.start.random);
    // 0.25, 2.5 and -90 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(o.start.pose.x, 0.25);
    EXPECT_EQ(o.start.pose.y, 2.5);
    EXPECT_EQ(o.start.pose.degrees, -90.0);
    // The largest 64-bit seed, 2^64 - 1; a signed number or a double on the way would not keep it.
    ASSERT_EQ(parse({"--start=random", "--seed", "18446744073709551615", "m.png"}, o), "");
    EXPECT_TRUE(o.start.given && o.start.random);
    EXPECT_EQ(o.seed, 18446744073709551615u);
    // 0 is a seed like others, not a sign that none was given. A seed alone does not count as a
    // start, and the random start of the parse before is gone.
    ASSERT_EQ(parse({"--seed=0", "m.png"}, o), "");
    EXPECT_FALSE(o.start.given);
    EXPECT_EQ(o.seed, 0u);

    // "0010" is decimal 10; read as octal it would be 8.
    ASSERT_EQ(parse({"--timeout=0.25", "--every", "0010", "m.png"}, o), "");
    EXPECT_EQ(o.answerTimeout, 0.25);
    EXPECT_EQ(o.exchangeEvery, 10);

    // Asking for help wins over what follows: the unknown option after it is not refused, and no
    // map is needed.
    for (const char* flag : {"--help", "-h"}) {
        ASSERT_EQ(parse({flag, "--bogus"}, o), "");
        EXPECT_TRUE(o.help) << flag;
    }
    // Help is found after a map as well.
    ASSERT_EQ(parse({"m.png", "-h"}, o), "");
    EXPECT_TRUE(o.help);
    ASSERT_EQ(parse({"--version"}, o), "");
    EXPECT_TRUE(o.version);
}

TEST(RunOptionsTest, ABadCommandLineIsRefusedWithTheReason) {
    struct Case {
        std::vector<const char*> args;
        const char* problem;
    };
    // The word after a flag is taken as its value even when it begins with "-", so "-1" is refused
    // as a time and not as an unknown option. --timeout is checked first for its form, then for
    // its range: "1e1" fails as a time, while "0.000" and 86400.001, just over a day, are well
    // formed but out of range. The seed 18446744073709551616 is one too many and must be refused,
    // not wrapped to 0. "--start" as the last word lacks a value, whereas "--start=" has an empty
    // one, which is refused as a start.
    const Case cases[] = {
        {{}, "no map given"},
        {{"--"}, "no map given"},
        {{"a.png", "b.png"}, "more than one map given: 'b.png'"},
        {{"--fast", "m.png"}, "unknown option '--fast'"},
        {{"m.png", "--seconds"}, "--seconds needs a value"},
        // The seconds of the command line are written as drive files write times.
        {{"--seconds", "ten", "m.png"}, "--seconds: bad time 'ten' (seconds, as in 12 or 0.35)"},
        {{"--seconds", "-1", "m.png"}, "--seconds: bad time '-1' (seconds, as in 12 or 0.35)"},
        {{"--seconds", "nan", "m.png"}, "--seconds: bad time 'nan' (seconds, as in 12 or 0.35)"},
        {{"--seconds=1e1", "m.png"}, "--seconds: bad time '1e1' (seconds, as in 12 or 0.35)"},
        {{"--seconds=0x10", "m.png"}, "--seconds: bad time '0x10' (seconds, as in 12 or 0.35)"},
        {{"--seconds=+1", "m.png"}, "--seconds: bad time '+1' (seconds, as in 12 or 0.35)"},
        {{"--seconds= 1", "m.png"}, "--seconds: bad time ' 1' (seconds, as in 12 or 0.35)"},
        {{"--seconds=.5", "m.png"}, "--seconds: bad time '.5' (seconds, as in 12 or 0.35)"},
        {{"--seconds=1000000000", "m.png"}, "--seconds: time '1000000000' is too large"},
        {{"--every", "0", "m.png"}, "--every takes a whole number of steps from 1 on, not '0'"},
        {{"--every", "1.5", "m.png"}, "--every takes a whole number of steps from 1 on, not '1.5'"},
        {{"--every", "1e1", "m.png"}, "--every takes a whole number of steps from 1 on, not '1e1'"},
        {{"--every", "0x10", "m.png"},
         "--every takes a whole number of steps from 1 on, not '0x10'"},
        {{"--every", "+5", "m.png"}, "--every takes a whole number of steps from 1 on, not '+5'"},
        {{"--every", "1000000001", "m.png"},
         "--every takes a whole number of steps from 1 on, not '1000000001'"},
        {{"--timeout", "0", "m.png"}, "--timeout takes seconds above 0 and up to a day, not '0'"},
        {{"--timeout", "0.000", "m.png"},
         "--timeout takes seconds above 0 and up to a day, not '0.000'"},
        {{"--timeout", "86400.001", "m.png"},
         "--timeout takes seconds above 0 and up to a day, not '86400.001'"},
        {{"--timeout", "1e1", "m.png"}, "--timeout: bad time '1e1' (seconds, as in 12 or 0.35)"},
        {{"--start", "1,2", "m.png"},
         "--start: bad start '1,2' (X,Y,DEG in world units and degrees, or random)"},
        {{"--start=", "m.png"},
         "--start: bad start '' (X,Y,DEG in world units and degrees, or random)"},
        {{"m.png", "--start"}, "--start needs a value"},
        {{"--seed", "1.5", "m.png"},
         "--seed: bad seed '1.5' (a whole number from 0 to 18446744073709551615)"},
        {{"--seed=18446744073709551616", "m.png"},
         "--seed: bad seed '18446744073709551616' (a whole number from 0 to "
         "18446744073709551615)"},
        {{"--drive=", "m.png"}, "--drive needs a file"},
        {{"--controller", "", "m.png"}, "--controller needs a command"},
        {{"--out=", "m.png"}, "--out needs a folder"},
        {{"--drive", "d", "--controller", "c", "m.png"},
         "--drive and --controller exclude each other: either a timeline or a program holds the "
         "keys"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        // The expected message also names the case when a check fails, as the cases have no names
        // of their own.
        EXPECT_EQ(parse(c.args, o), c.problem) << c.problem;
    }
}

}  // namespace
