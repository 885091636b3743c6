#pragma once

// What a run is asked to do in both programs alike, and the options that ask it, read by one set
// of rules: where the wheel keys come from, how long the run goes, what it keeps and where it
// starts. Each reader returns an empty string, or what is wrong, in the words a command-line
// message uses.

#include <cstdint>
#include <string>
#include <vector>

#include "session/command_line.h"
#include "session/realism_options.h"
#include "session/start_option.h"
#include "world/robot_world.h"

// How long a run goes when nothing else says: one simulated minute, in both programs and in the
// Python module's episodes.
constexpr int DEFAULT_RUN_SECONDS = 60;
constexpr long long DEFAULT_RUN_STEPS = DEFAULT_RUN_SECONDS * STEPS_PER_SECOND;

struct RunChoices {
    std::string drivePath;        // empty: no drive file
    std::string controller;       // empty: no controller
    std::string recordPath;       // empty: the keys are not recorded
    std::string outDir;           // where the outputs go; the runner's default is its own
    long long steps = -1;         // -1: as long as the program's own rule says
    long long exchangeEvery = 1;  // steps between two controller exchanges
    double answerTimeout = 5.0;   // seconds a controller may take to answer
    StartChoice start;            // not given: the default start
    std::uint64_t seed = 1;       // what --start random draws from
    bool seedGiven = false;
    RealismChoice realism;       // noise, slip and the walls' mode
    int robots = 1;              // --robots: how many robots the world holds
    std::string teamController;  // --team-controller: empty, or one program drives every robot
    int threads = 1;             // --threads: how many threads step a team's robots
    // Every --drive, --controller and --start in the order given, the first also in the field
    // above: one for all the robots, or one a robot.
    std::vector<std::string> drivePaths;
    std::vector<std::string> controllers;
    std::vector<StartChoice> starts;
};

// The options of RunChoices (--drive, --controller, --seconds, ...), each taking a value, as
// rules of the command line (command_line.h) that read into `choices`.
std::vector<OptionRule> runChoiceRules(RunChoices& choices);
// The options of a team (--robots, --team-controller, --threads), for the programs that run one.
std::vector<OptionRule> teamChoiceRules(RunChoices& choices);
// What a program's usage says of --threads.
extern const char* const THREADS_USAGE;

// The value of the option `name`: a whole number from 1 to `most`, in plain digits. Returns an
// empty string, or "NAME takes a whole number from 1 to MOST, not 'TEXT'".
std::string readWholeNumber(const char* name, const std::string& text, int most, int& value);

// "1 robot", "3 robots".
std::string countOfRobots(int robots);

// What the options given ask that cannot be done together, a team's too.
std::string checkRunChoices(const RunChoices& choices);

// --every: a whole number of steps from 1 on, in at most 10 plain digits ("10", not "1e1").
std::string readExchangeEvery(const std::string& text, long long& every);
// --timeout: seconds as drive files write them, above 0 and up to a day.
std::string readAnswerTimeout(const std::string& text, double& timeout);
