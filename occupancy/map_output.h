#pragma once

#include <string>

#include "occupancy/occupancy_map.h"

// Where robotnav-map puts its PNG, OUTPUT as the user names it. "-" is standard output. A
// symbolic link is followed to the file it names, which is then written as that file would be
// (the link stays a link). A device, a pipe or a socket is written as it is, the PNG streamed into
// it. A regular file, or nothing, is written under a temporary name beside it and renamed into
// place once complete, so that a failure leaves neither a partial file nor a changed one; a
// signal that ends the program meanwhile removes the temporary file first.

// Whether `output` is standard output: "-", or a name that leads to standard output's file.
bool isStandardOutput(const std::string& output);

// Whether `output` leads to the same existing file as `path`, symbolic links followed (a hard
// link of it too).
bool isSameFile(const std::string& output, const std::string& path);

// Makes SIGHUP, SIGINT and SIGTERM remove the temporary file of a write under way before they
// end the program as they otherwise would (those ignored stay ignored).
void removeTemporaryOnEndingSignals();

// Writes the map as a grey PNG (255 blocked, 0 free) to `output`. Returns an empty string on
// success, otherwise the reason.
std::string writeMapOutput(const OccupancyMap& map, const std::string& output);
