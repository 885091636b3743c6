#pragma once

#include <string>

#include "frontier/explorer_settings.h"

// What robotnav-frontier is asked to do, from its command line.
struct FrontierOptions {
    ExplorerSettings settings;
    bool help = false;
    bool version = false;
    bool robotsGiven = false;  // --robots was given
};

// Reads the command line. Returns an empty string, or what is wrong with it.
std::string parseFrontierOptions(int argc, const char* const* argv, FrontierOptions& options);

// The team a runner's --team-controller drives, from its environment: ROBOTNAV_ROBOTS (`robots`)
// without ROBOTNAV_ROBOT (`robot`, set for one robot's own controller), unless --robots was
// given. Returns an empty string, or what is wrong with the value.
std::string readTeamEnvironment(const char* robots, const char* robot, FrontierOptions& options);

// The text --help (or -h) prints.
std::string frontierUsage();
