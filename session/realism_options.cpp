/*
 * Turns the noise, slip and wall options from text into settings and back into text, so that a
 * record can carry the settings it was made with. readRealismOption fills a RealismChoice,
 * realismArguments writes one out in the command line's own syntax, and recordHeader puts that on
 * a record's first line. checkReplaySettings reads such a line back through the same option reader
 * and compares the settings that result. The seed travels beside the choice until worldRealism
 * joins the two.
 */
#include "session/realism_options.h"

#include <sstream>
#include <vector>

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "session/drive_file.h"
#include "session/start_option.h"
#include "world/shortest_decimal.h"

namespace {

// recordHeader writes these two texts and checkReplaySettings matches them byte for byte. If
// either changes, records that carry the former text are replayed without a check of their
// settings.
constexpr char RECORD_HEADER[] = "# time keys";
constexpr char RECORDED_WITH[] = "; recorded with ";

// A plain decimal (0.05, 1, not 1e-2, -0.1 or nan) within [0, max]. Returns empty, or the
// option's refusal with the range.
std::string readSigma(const std::string& option, const std::string& what, const std::string& text,
                      double max, double& value) {
    DecimalSeconds decimal;
    const bool plain = readDecimalSeconds(text, decimal).empty();
    // Text that is no plain decimal goes in as -1, which lies below every range, so it gets the
    // same refusal as a number out of range. `value` is set only after this check.
    const std::string range = outsideRange(plain ? decimal.value() : -1.0, max);
    if (!range.empty())
        return option + " takes " + what + " " + range + " (a plain decimal, as in 0.05), not '" +
               printableText(text) + "'";
    value = decimal.value();
    return "";
}

}  // namespace

const char* const REALISM_USAGE =
    "  --range-noise SIGMA[,PROPORTIONAL]\n"
    "                     tell the controller each range plus a Gaussian of SIGMA (0 to 0.2)\n"
    "                     and PROPORTIONAL (0 to 1) x range x a uniform in [-1, 1), within\n"
    "                     0 to 0.2\n"
    "  --odometry-noise SIGMA\n"
    "                     tell it the wheels with a drift that walks at random, SIGMA (0 to\n"
    "                     1) per unit driven\n"
    "  --slip SIGMA       scale each wheel's advance by 1 + a Gaussian of SIGMA (0 to 1)\n"
    "  --walls spec|hold  spec: a collision zeroes the speeds (the default); hold: it also\n"
    "                     undoes the step's move, so the robot never creeps into a wall\n";

bool isRealismOption(const std::string& name) {
    for (const char* option : REALISM_OPTION_NAMES)
        if (name == option) return true;
    return false;
}

// A name that is neither --walls, --odometry-noise nor --slip is read as --range-noise, so a
// caller must ask isRealismOption first.
std::string readRealismOption(const std::string& name, const std::string& value,
                              RealismChoice& choice) {
    Realism& s = choice.settings;
    if (name == "--walls") {
        if (!wallModeOf(value, s.walls))
            return "--walls takes spec or hold, not '" + printableText(value) + "'";
        choice.wallsGiven = true;
        return "";
    }
    // One flag stands for all three noise options, so giving one of them makes realismArguments
    // write out all three.
    choice.noiseGiven = true;
    if (name == "--odometry-noise")
        return readSigma(name, "a sigma per unit driven", value, MAX_ODOMETRY_SIGMA,
                         s.odometrySigma);
    if (name == "--slip") return readSigma(name, "a sigma", value, MAX_SLIP_SIGMA, s.slipSigma);
    // "0.01,0.1" splits into a sigma of 0.01 and a proportional term of 0.1. Without a comma, find
    // returns npos and substr takes the whole text as the sigma.
    const std::size_t comma = value.find(',');
    std::string problem = readSigma(name, "a sigma in world units", value.substr(0, comma),
                                    MAX_RANGE_SIGMA, s.rangeSigma);
    // Cleared first, so that a later --range-noise without a second part does not keep the term of
    // an earlier one.
    s.rangeProportional = 0.0;
    if (problem.empty() && comma != std::string::npos)
        problem = readSigma(name, "a proportional term", value.substr(comma + 1),
                            MAX_RANGE_PROPORTIONAL, s.rangeProportional);
    return problem;
}

Realism worldRealism(const RealismChoice& choice, std::uint64_t seed) {
    Realism realism = choice.settings;
    realism.seed = seed;
    return realism;
}

std::string realismArguments(const RealismChoice& choice, std::uint64_t seed) {
    const Realism& s = choice.settings;
    std::string out;
    if (choice.noiseGiven)
        out = "--range-noise " + shortestFixed(s.rangeSigma) + "," +
              shortestFixed(s.rangeProportional) + " --odometry-noise " +
              shortestFixed(s.odometrySigma) + " --slip " + shortestFixed(s.slipSigma);
    if (choice.wallsGiven)
        out += std::string(out.empty() ? "" : " ") + "--walls " + wallModeName(s.walls);
    if (s.draws()) out += " --seed " + std::to_string(seed);
    return out;
}

std::string recordHeader(const std::string& arguments) {
    // With the arguments "--walls hold" the line reads "# time keys; recorded with --walls hold";
    // with none it is the bare header.
    return std::string(RECORD_HEADER) + (arguments.empty() ? "" : RECORDED_WITH + arguments) + "\n";
}

std::string checkReplaySettings(const DriveTimeline& timeline, const std::string& name,
                                const RealismChoice& choice, std::uint64_t seed) {
    const std::string lead = std::string(RECORD_HEADER) + RECORDED_WITH;
    // A first line without this lead says no settings, so there is nothing to compare and the file
    // passes. compare stops at the end of a shorter header, so an empty one is fine here.
    if (timeline.header.compare(0, lead.size(), lead) != 0) return "";
    const std::string recorded = timeline.header.substr(lead.size());
    RealismChoice made;
    std::uint64_t madeSeed = 1;
    std::istringstream words(recorded);
    std::string option;
    std::string value;
    std::string problem;
    // Takes the words in pairs of option and value and stops at the first problem. An option left
    // without its value at the end of the line is a problem too.
    while (problem.empty() && words >> option) {
        if (!(words >> value))
            problem = option + " needs a value";
        else if (option == "--seed")
            problem = parseSeed(value, madeSeed);
        else if (isRealismOption(option))
            problem = readRealismOption(option, value, made);
        else
            problem = "unknown option '" + printableText(option) + "'";
    }
    if (!problem.empty())
        return printableName(name) + ":1: can't read the settings it was recorded with: " + problem;
    // Compares the settings and not the texts, so the same options in another order still match.
    if (worldRealism(made, madeSeed) == worldRealism(choice, seed)) return "";
    const std::string replayed = realismArguments(choice, seed);
    return printableName(name) + ": recorded with " + realismArguments(made, madeSeed) +
           ", replayed with " + (replayed.empty() ? "none of these options" : replayed) +
           ": a replay needs the settings of its record";
}
