#pragma once

// --start and --seed as both programs read them, and the start they put a fresh world's robot at.

#include <cstdint>
#include <string>
#include <vector>

#include "world/start_pose.h"

struct RobotWorld;

struct StartChoice {
    bool given = false;   // --start was on the command line
    bool random = false;  // --start random
    StartPose pose;       // the pose given, when given and not random
};

// "X,Y,DEG" (three finite decimal numbers) or "random". Returns empty, or what is wrong (the
// reason alone).
std::string parseStart(const std::string& text, StartChoice& choice);

// A seed: a whole number from 0 to 18446744073709551615, in plain decimal digits. Returns empty,
// or what is wrong.
std::string parseSeed(const std::string& text, std::uint64_t& seed);

// Puts a fresh world's robot where `choice` says (the pose every world is built with when no
// start was given) and fills `used`. Returns the reason to refuse a given or drawn start, else
// empty. The default start is never refused: when it touches an obstacle, `warning` gets the
// reason instead, and the robot stays there.
std::string applyStart(RobotWorld& world, const StartChoice& choice, std::uint64_t seed,
                       StartPose& used, std::string& warning);

// Puts the robots of a fresh world (setRobotCount done) where `starts` says and fills `used`, one
// a robot: with none given, robot 1 at the default start; with one "random", every robot drawn
// from `seed` (robot 1 where a robot alone would be drawn); otherwise one a robot, each given or
// "random". The robots not given are drawn from `seed`, each on free cells and touching none
// placed before it. Returns the reason to refuse, else empty; a default start that touches an
// obstacle gives `warning` as applyStart does.
std::string applyTeamStarts(RobotWorld& world, const std::vector<StartChoice>& starts,
                            std::uint64_t seed, std::vector<StartPose>& used, std::string& warning);

// What a run says of the starts it drew for its robots (`used`, from `starts` as given), in the
// words --start takes, so that it can be repeated from them: "the start drawn from seed 7:
// --start 2.487,0.804,306", "the starts drawn from seed 1: --start ... --start ..."; empty when
// nothing was drawn.
std::string drawnStartsText(const std::vector<StartChoice>& starts, std::uint64_t seed,
                            const std::vector<StartPose>& used);
