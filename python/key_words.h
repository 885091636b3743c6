#pragma once

#include <pybind11/pybind11.h>

#include "world/drive_keys.h"

// The keys a Python value names, in the drive files' words: a str of the letters u, j, o, l in
// any order, "-" or "" for none. A word met again as the same object is not read again, so that
// a loop stepping with one word pays for no parsing.
class KeyWords {
  public:
    // Raises TypeError for anything but a str, ValueError for a word that is not one of keys.
    DriveKeys keysOf(pybind11::handle word);

  private:
    pybind11::object last_;
    DriveKeys lastKeys_;
};
