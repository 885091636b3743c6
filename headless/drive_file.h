#pragma once

#include <string>
#include <vector>

#include "world/drive_keys.h"

// A drive timeline: from step `step` on, `keys` are held.
struct KeyChange {
    long long step;
    DriveKeys keys;
};

struct DriveTimeline {
    std::vector<KeyChange> changes;  // in step order
    long long endStep = 0;           // the first step at or after the last line's time

    // The keys held at step n: those of the last change at or before it, none before the first.
    // `cursor` remembers the position between calls with rising n.
    DriveKeys keysAt(long long n, std::size_t& cursor) const;
};

// Step n begins at n x 0.01 s. The first step that begins at or after `text` seconds (a decimal
// number like "12" or "0.035", worked out exactly from its digits). Returns an empty string, or
// what is wrong with the number.
std::string stepOfTime(const std::string& text, long long& step);

// Reads a timeline from `text`: one change a line, "TIME KEYS" with TIME in seconds and KEYS as
// DriveKeys::parse reads them; blank lines and everything from "#" on are ignored. Returns an empty
// string, or "NAME:LINE: what is wrong" for the first bad line.
std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline);

// The same for the file at `path`, refused when it cannot be read or is larger than a drive file
// reasonably gets.
std::string readDriveFile(const std::string& path, DriveTimeline& timeline);
