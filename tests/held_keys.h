#pragma once

#include "app/key_table.h"

// The drive keys a step sees while the key codes in `keys` are held, as the program takes them
// from its key table: only u, j, o and l drive.
inline DriveKeys heldDriveKeys(const char* keys) {
    KeyTable table;
    for (const char* key = keys; *key != '\0'; ++key) table[static_cast<unsigned char>(*key)] = 1;
    return driveKeysOf(table);
}
