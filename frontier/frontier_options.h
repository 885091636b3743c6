#pragma once

#include <string>

#include "frontier/explorer.h"

// What robotnav-frontier is asked to do, from its command line.
struct FrontierOptions {
    ExplorerSettings settings;
    bool help = false;
    bool version = false;
};

// Reads the command line. Returns an empty string, or what is wrong with it.
std::string parseFrontierOptions(int argc, const char* const* argv, FrontierOptions& options);

// The text --help (or -h) prints.
std::string frontierUsage();
