/*
 * Converts between a word of key letters and a set of bits, where a letter's position in LETTERS
 * is its bit.
 */
#include "world/drive_keys.h"

std::string DriveKeys::parse(const std::string& word, DriveKeys& keys) {
    // Cleared first and set only once the whole word is read, so a refused word leaves no keys
    // held.
    keys = DriveKeys();
    if (word == "-") return "";
    if (word.empty()) return "no keys (\"-\" holds none)";
    unsigned bits = 0;
    for (const char c : word) {
        int i = 0;
        while (i < COUNT && LETTERS[i] != c) ++i;
        if (i == COUNT) {
            std::string known;
            for (int k = 0; k < COUNT; ++k) known += std::string(k ? ", " : "") + LETTERS[k];
            return "unknown key '" + std::string(1, c) + "' (the keys are " + known + ")";
        }
        // Order and repeats do not matter: "ouo" gives 4 | 1 = 5, which word() writes as "uo".
        bits |= 1u << i;
    }
    keys = DriveKeys(bits);
    return "";
}

std::string DriveKeys::word() const {
    std::string letters;
    for (int i = 0; i < COUNT; ++i)
        if (bits_ & (1u << i)) letters += LETTERS[i];
    return letters.empty() ? "-" : letters;
}
