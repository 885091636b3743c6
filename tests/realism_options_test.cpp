// --range-noise, --odometry-noise, --slip and --walls: read with their ranges, kept in the
// outputs only when given, and a record's settings checked by its replay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/run_options.h"
#include "session/drive_file.h"
#include "session/realism_options.h"
#include "session/run_outputs.h"

namespace {

// The lines summary.json gives the settings, between the seed's and the end's.
std::string realismLines(const RealismChoice& realism) {
    RunSummary summary;
    summary.realism = realism;
    const std::string json = summaryJson(summary);
    // The cut starts after the newline that ends the seed's line and stops before the two spaces
    // that indent "ended", so the result is whole lines. With nothing written between the two,
    // both positions are the same and the result is empty.
    const std::size_t from = json.find('\n', json.find("\"seed\"")) + 1;
    return json.substr(from, json.find("  \"ended\"") - from);
}

// `args` is taken by value so that the program's name can go in front and the map's name at the
// end: {"--slip", "1"} is parsed as robotnav-headless --slip 1 m.png. Returns the parser's
// problem, empty when the options were taken.
std::string parse(std::vector<const char*> args, RunOptions& options) {
    args.insert(args.begin(), "robotnav-headless");
    args.push_back("m.png");
    return parseRunOptions(int(args.size()), args.data(), options);
}

TEST(RealismOptions, TheSettingsAreReadAndWrittenAsGiven) {
    RunOptions o;
    ASSERT_EQ(parse({}, o), "");
    // With no option given there is nothing to record: the record's header stays the bare line,
    // without a "; recorded with" part.
    EXPECT_EQ(realismArguments(o.realism, o.seed), "");
    EXPECT_EQ(realismLines(o.realism), "");
    EXPECT_EQ(recordHeader(""), "# time keys\n");

    // Both spellings, a value after a space and one after "=", are mixed here. The 0.050 must come
    // back below as 0.05: the value is written, not the text typed.
    ASSERT_EQ(parse({"--range-noise", "0.01,0.25", "--odometry-noise=0.050", "--slip", "1",
                     "--walls", "hold", "--seed", "7"},
                    o),
              "");
    const Realism& s = o.realism.settings;
    // Compared exactly, not nearly: the text must be read to the same double the compiler makes of
    // the literal.
    EXPECT_EQ(s.rangeSigma, 0.01);
    EXPECT_EQ(s.rangeProportional, 0.25);
    EXPECT_EQ(s.odometrySigma, 0.05);
    EXPECT_EQ(s.slipSigma, 1.0);
    EXPECT_EQ(s.walls, WallMode::HOLD);
    EXPECT_EQ(worldRealism(o.realism, o.seed).seed, 7u);
    EXPECT_EQ(realismArguments(o.realism, o.seed),
              "--range-noise 0.01,0.25 --odometry-noise 0.05 --slip 1 --walls hold --seed 7");
    EXPECT_EQ(realismLines(o.realism),
              "  \"noise\": {\"range\": [0.01, 0.25], \"odometry\": 0.05, \"slip\": 1},\n"
              "  \"walls\": \"hold\",\n");

    // Each given alone is written alone; the seed only where something is drawn.
    ASSERT_EQ(parse({"--walls=spec"}, o), "");
    // `o` still held every noise from the parse before, so this also checks that a parse starts
    // again from the defaults.
    EXPECT_EQ(realismArguments(o.realism, o.seed), "--walls spec");
    EXPECT_EQ(realismLines(o.realism), "  \"walls\": \"spec\",\n");
    ASSERT_EQ(parse({"--range-noise", "0"}, o), "");
    // One noise option brings out all three, those not given as 0, and a proportional term left
    // out is 0 too. No seed follows, since with every sigma at 0 nothing is drawn.
    EXPECT_EQ(realismArguments(o.realism, o.seed), "--range-noise 0,0 --odometry-noise 0 --slip 0");
    // Both upper bounds belong to their ranges; 0.21 and 1.5 are refused in the test below.
    ASSERT_EQ(parse({"--range-noise", "0.2,1"}, o), "");
    EXPECT_EQ(o.realism.settings.rangeProportional, 1.0);
}

TEST(RealismOptions, ABadValueIsRefusedWithItsRange) {
    // Each message stops at an open quote; a case adds the refused text and the closing quote.
    const std::string plain = " (a plain decimal, as in 0.05), not '";
    const std::string range = "--range-noise takes a sigma in world units from 0 to 0.2" + plain;
    const std::string proportional = "--range-noise takes a proportional term from 0 to 1" + plain;
    const std::string odometry =
        "--odometry-noise takes a sigma per unit driven from 0 to 1" + plain;
    const std::string slip = "--slip takes a sigma from 0 to 1" + plain;
    // Only the refused part is quoted. "0.1,0.1,0.1" is split at its first comma, so "0.1,0.1" is
    // read as the proportional term, and after "0.1," an empty one is refused, not taken as 0.
    // "1e-2" and "-0" have values within range but are not plain decimals.
    const struct {
        std::vector<const char*> args;
        std::string problem;
    } cases[] = {
        {{"--range-noise", "-0.1"}, range + "-0.1'"},
        {{"--range-noise", "nan"}, range + "nan'"},
        {{"--range-noise", "inf"}, range + "inf'"},
        {{"--range-noise", "0.21"}, range + "0.21'"},
        {{"--range-noise", "1e-2"}, range + "1e-2'"},
        {{"--range-noise", ""}, range + "'"},
        {{"--range-noise", "0.1,1.5"}, proportional + "1.5'"},
        {{"--range-noise", "0.1,"}, proportional + "'"},
        {{"--range-noise", "0.1,0.1,0.1"}, proportional + "0.1,0.1'"},
        {{"--odometry-noise", "1.01"}, odometry + "1.01'"},
        {{"--odometry-noise", "x"}, odometry + "x'"},
        {{"--slip", "-0"}, slip + "-0'"},
        {{"--slip", "0x1"}, slip + "0x1'"},
        {{"--walls", "stop"}, "--walls takes spec or hold, not 'stop'"},
        {{"--walls", "HOLD"}, "--walls takes spec or hold, not 'HOLD'"},
        {{"--walls"}, "--walls needs a value"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "robotnav-headless");
        // A lone "--walls" gets no map after it: "m.png" would be taken as its value, and the
        // missing value would never be seen.
        if (c.args.size() > 1) args.push_back("m.png");
        EXPECT_EQ(parseRunOptions(int(args.size()), args.data(), o), c.problem) << c.problem;
    }
}

TEST(RealismOptions, AReplayNeedsTheSettingsItsRecordWasMadeWith) {
    RunOptions made;
    ASSERT_EQ(parse({"--slip", "0.1", "--walls", "hold", "--seed", "3"}, made), "");
    const std::string header = recordHeader(realismArguments(made.realism, made.seed));
    EXPECT_EQ(header,
              "# time keys; recorded with --range-noise 0,0 --odometry-noise 0 --slip 0.1 "
              "--walls hold --seed 3\n");
    DriveTimeline record;
    // "r.txt" only names the record in messages; the text itself is passed in. The settings in its
    // first line are kept with the timeline for the check below.
    ASSERT_EQ(parseDriveTimeline(header + "0.00 uo\n1.00 uo\n", "r.txt", record), "");

    // Settings are compared by value: "--slip=0.10" in another order, with the odometry noise left
    // out, matches the record. Leaving out the seed does not, since it is then 1 and the record
    // has 3.
    const struct {
        std::vector<const char*> args;
        std::string replayedWith;  // empty: the replay is taken
    } cases[] = {
        {{"--slip", "0.1", "--walls", "hold", "--seed", "3"}, ""},
        {{"--slip=0.10", "--range-noise=0", "--seed=3", "--walls=hold"}, ""},
        {{}, "none of these options"},
        {{"--slip", "0.1", "--walls", "hold"},
         "--range-noise 0,0 --odometry-noise 0 --slip 0.1 --walls hold --seed 1"},
        {{"--slip", "0.1", "--seed", "3"},
         "--range-noise 0,0 --odometry-noise 0 --slip 0.1 --seed 3"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        ASSERT_EQ(parse(c.args, o), "");
        const std::string problem = checkReplaySettings(record, "r.txt", o.realism, o.seed);
        EXPECT_EQ(problem, c.replayedWith.empty()
                               ? ""
                               : "r.txt: recorded with --range-noise 0,0 --odometry-noise 0 "
                                 "--slip 0.1 --walls hold --seed 3, replayed with " +
                                     c.replayedWith +
                                     ": a replay needs the settings of its record");
    }

    // A drive file without them is a timeline for any settings; a record whose settings line is
    // damaged is refused.
    DriveTimeline plain;
    ASSERT_EQ(parseDriveTimeline("# time keys\n0 uo\n", "d.txt", plain), "");
    EXPECT_EQ(checkReplaySettings(plain, "d.txt", made.realism, made.seed), "");
    DriveTimeline damaged;
    // The timeline itself is still read without a problem although 7 is beyond the slip's range;
    // the settings are refused only when a replay is checked against them, with the file and line
    // in front of the option's own message.
    ASSERT_EQ(parseDriveTimeline("# time keys; recorded with --slip 7\n0 uo\n", "d.txt", damaged),
              "");
    EXPECT_EQ(checkReplaySettings(damaged, "d.txt", made.realism, made.seed),
              "d.txt:1: can't read the settings it was recorded with: --slip takes a sigma from 0 "
              "to 1 (a plain decimal, as in 0.05), not '7'");
}

}  // namespace
