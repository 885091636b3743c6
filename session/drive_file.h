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
    // "NAME:LINE: ..." when a run that ends at the last line's time runs no step, or no step
    // holds the keys the last line takes up: a timeline that likely meant to go on.
    std::string endWarning;
    // The first line when it is a comment: a record's says the settings it was made with.
    std::string header;

    // The keys held at step n: those of the last change at or before it, none before the first.
    // `cursor` remembers the position between calls with rising n.
    DriveKeys keysAt(long long n, std::size_t& cursor) const;
};

// Step n begins at n x 0.01 s. The first step that begins at or after `text` seconds (read as
// readDecimalSeconds reads it). Returns an empty string, or what is wrong with the number.
std::string stepOfTime(const std::string& text, long long& step);

// Reads a timeline from `text`: one change a line, "TIME KEYS" with TIME in seconds and KEYS as
// DriveKeys::parse reads them; blank lines and everything from "#" on are ignored. Returns an empty
// string, or "NAME:LINE: what is wrong" for the first bad line.
std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline);

// The same for the file at `path`, read through the bounded reader of regular files: refused at
// once when it is not a regular file (a pipe, a device), cannot be read or is larger than a
// drive file reasonably gets (64 MiB).
std::string readDriveFile(const std::string& path, DriveTimeline& timeline);
