#pragma once

#include <string>

// The drive keys a timeline or a controller holds, one bit each: the left wheel faster ('u') and
// slower ('j'), the right wheel faster ('o') and slower ('l').
enum HeldKey : unsigned {
    KEY_LEFT_FASTER = 1,
    KEY_LEFT_SLOWER = 2,
    KEY_RIGHT_FASTER = 4,
    KEY_RIGHT_SLOWER = 8,
};

// Reads the keys written as a word of the letters u, j, o and l (in any order), or "-" for
// none. Returns an empty string, or what is wrong with the word.
std::string parseHeldKeys(const std::string& word, unsigned& keys);

// The word for a set of keys, in the order u, j, o, l; "-" for none.
std::string heldKeysWord(unsigned keys);
