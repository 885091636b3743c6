/*
 * Turns the text of start and seed options into poses, and puts one robot or a team at them.
 * Parsing fills a StartChoice without touching a world; applying then places the robots, checks
 * where they stand and records the poses in `used`. Those recorded poses are what drawnStartsText
 * later prints. Failures travel back as text, an empty string meaning success.
 */
#include "session/start_option.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "image/printable_text.h"
#include "world/robot_world.h"

namespace {

// A plain decimal number: an optional minus, digits, optionally a point and digits ("1.5",
// "-90", "0.25"; not "1e3", "0x1", "inf", ".5" or "+1"), at most this long.
constexpr std::size_t MAX_NUMBER_TEXT = 32;

// Walks the text by hand because strtod alone would also take exponents, hex, "inf" and leading
// spaces. For "-90", i starts at 1, stops at 3, the text's length, and the number is accepted.
// `value` is left alone when the form is wrong.
bool readNumber(const std::string& text, double& value) {
    if (text.empty() || text.size() > MAX_NUMBER_TEXT) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digitsFrom) return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionFrom = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        // "5." ends here: fractionFrom and i are both 2, so no digit followed the point.
        if (i == fractionFrom) return false;
    }
    if (i != text.size()) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

}  // namespace

// The choice is reset first, so nothing from an earlier parse survives. On a refusal it still says
// `given` and may hold some of the numbers, so callers must go by the returned text.
std::string parseStart(const std::string& text, StartChoice& choice) {
    choice = StartChoice{};
    choice.given = true;
    if (text == "random") {
        choice.random = true;
        return "";
    }
    const std::string bad =
        "bad start '" + printableText(text) + "' (X,Y,DEG in world units and degrees, or random)";
    const std::size_t first = text.find(',');
    if (first == std::string::npos) return bad;
    const std::size_t second = text.find(',', first + 1);
    // The npos test has to come first, since npos + 1 wraps to 0 and the search for a third comma
    // would restart at the beginning. For "1,2,90", first is 1 and second is 3.
    if (second == std::string::npos || text.find(',', second + 1) != std::string::npos) return bad;
    if (!readNumber(text.substr(0, first), choice.pose.x) ||
        !readNumber(text.substr(first + 1, second - first - 1), choice.pose.y) ||
        !readNumber(text.substr(second + 1), choice.pose.degrees))
        return bad;
    return "";
}

std::string parseSeed(const std::string& text, std::uint64_t& seed) {
    const std::string bad =
        "bad seed '" + printableText(text) + "' (a whole number from 0 to 18446744073709551615)";
    // The largest 64-bit seed has 20 digits. Leading zeros count towards that length too.
    if (text.empty() || text.size() > 20) return bad;
    // strtoull would accept spaces and signs, and turns "-1" into the largest value, so anything
    // but digits is refused beforehand.
    for (const char c : text)
        if (c < '0' || c > '9') return bad;
    // strtoull sets errno only on failure, so an old ERANGE must be cleared. 99999999999999999999
    // passes the length and digit checks and is caught only by this one.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return bad;
    seed = value;
    return "";
}

std::string applyStart(RobotWorld& world, const StartChoice& choice, std::uint64_t seed,
                       StartPose& used, std::string& warning) {
    warning.clear();
    // For a random choice this is only a placeholder that randomStart fills; if the draw fails,
    // the function returns before the robot is moved.
    used = choice.given && !choice.random ? choice.pose : StartPose{};
    if (choice.random) {
        const std::string problem = randomStart(world, seed, used);
        if (!problem.empty()) return problem;
    }
    // The default start keeps the wheels every world is built with, to the bit.
    if (choice.given) placeRobot(world, used);
    const std::string problem = startProblem(world, used);
    if (problem.empty()) return "";
    const std::string where = "the start " + startText(used) + ": " + problem;
    if (choice.given) return where;
    warning = where + " (the robot starts there all the same)";
    return "";
}

// Works through the robots in order, placing as it goes. A refusal does not undo the robots
// already placed, so the world should not be run after one.
std::string applyTeamStarts(RobotWorld& world, const std::vector<StartChoice>& starts,
                            std::uint64_t seed, std::vector<StartPose>& used,
                            std::string& warning) {
    const int count = world.robotCount();
    used.assign(std::size_t(count), StartPose{});
    warning.clear();
    // A single "random" covers the whole team, so the loop below then starts at robot 1 (k = 0).
    // Otherwise applyStart handles robot 1 and the loop starts at k = 1.
    const bool allRandom = starts.size() == 1 && starts[0].random;
    if (count == 1 || !allRandom) {
        const StartChoice first = starts.empty() ? StartChoice{} : starts[0];
        const std::string problem = applyStart(world, first, seed, used[0], warning);
        if (!problem.empty()) return count == 1 ? problem : "robot 1: " + problem;
    }
    std::uint64_t state = seed;
    for (int k = allRandom ? 0 : 1; k < count; ++k) {
        const std::size_t at = std::size_t(k);
        // Robots beyond the end of the list are drawn. With one pose given for three robots, robot
        // 1 takes it and robots 2 and 3 are drawn.
        const bool given = at < starts.size() && !starts[at].random && starts.size() > 1;
        if (given) {
            used[at] = starts[at].pose;
            placeRobot(world.robot(k), used[at]);
            const std::string problem = startProblem(world, used[at]);
            if (!problem.empty())
                return "robot " + std::to_string(k + 1) + ": the start " + startText(used[at]) +
                       ": " + problem;
            continue;
        }
        // Compares only with robots before k, whose entries in `used` are final; later entries
        // still hold the default pose and must not count.
        const auto apart = [&](const StartPose& pose) {
            for (int j = 0; j < k; ++j)
                if (startsTouch(world, pose, used[std::size_t(j)])) return false;
            return true;
        };
        if (!drawStart(world, state, used[at], apart))
            return "no free start for robot " + std::to_string(k + 1) + " in " +
                   std::to_string(startDraws()) + " draws";
        placeRobot(world.robot(k), used[at]);
    }
    // The draws looked only at earlier robots, and given poses were not compared with other robots
    // at all. With pose, random, pose, robot 3 may be given a place touching the drawn robot 2,
    // which shows up only here.
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
            if (startsTouch(world, used[std::size_t(a)], used[std::size_t(b)]))
                return "robots " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                       " touch at their starts " + startText(used[std::size_t(a)]) + " and " +
                       startText(used[std::size_t(b)]);
    return "";
}

std::string drawnStartsText(const std::vector<StartChoice>& starts, std::uint64_t seed,
                            const std::vector<StartPose>& used) {
    const bool anyRandom = std::any_of(starts.begin(), starts.end(),
                                       [](const StartChoice& choice) { return choice.random; });
    // In a team, a list shorter than the team also means that robots were drawn: three robots and
    // no starts gives 0 != 3. For a lone robot an empty list means the default start, so only
    // "random" counts.
    const bool drawn = used.size() == 1 ? anyRandom : starts.size() != used.size() || anyRandom;
    if (!drawn) return "";
    std::string words;
    // Given poses are printed along with drawn ones, because a repeat needs one --start per robot,
    // in robot order, to leave nothing to draw.
    for (const StartPose& pose : used) words += " --start " + startText(pose);
    return std::string("the start") + (used.size() == 1 ? "" : "s") + " drawn from seed " +
           std::to_string(seed) + ":" + words;
}
