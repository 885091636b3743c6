#pragma once

#include <stdexcept>
#include <string>

#include "world/drive_keys.h"

// The drive keys a word of their letters names ("uo"; "-" for none), read as a drive file's line
// or a controller's answer is read. A word that names no keys is a mistake in the test.
inline DriveKeys heldDriveKeys(const char* word) {
    DriveKeys keys;
    const std::string problem = DriveKeys::parse(word, keys);
    if (!problem.empty()) throw std::invalid_argument(problem);
    return keys;
}
