/*
 * Translates between a word of key letters and a set of bits, both ways through one table.
 */
#include "headless/drive_keys_text.h"

#include "headless/printable_text.h"

namespace {

struct KeyLetter {
    char letter;
    unsigned key;
};
// The order here is the order heldKeysWord writes the letters in.
constexpr KeyLetter KEY_LETTERS[] = {{'u', KEY_LEFT_FASTER},
                                     {'j', KEY_LEFT_SLOWER},
                                     {'o', KEY_RIGHT_FASTER},
                                     {'l', KEY_RIGHT_SLOWER}};

}  // namespace

std::string parseHeldKeys(const std::string& word, unsigned& keys) {
    keys = 0;
    if (word == "-") return "";
    if (word.empty()) return "no keys (\"-\" holds none)";
    for (const char c : word) {
        unsigned key = 0;
        for (const KeyLetter& k : KEY_LETTERS)
            if (k.letter == c) key = k.key;
        // No key has the value 0, so 0 means the letter was not found; the bits of earlier letters
        // stay in `keys`.
        if (key == 0)
            return "unknown key '" + printableText(std::string(1, c)) +
                   "' (the keys are u, j, o, l)";
        // A repeated letter changes nothing: "uuo" gives 1 | 4 = 5.
        keys |= key;
    }
    return "";
}

std::string heldKeysWord(unsigned keys) {
    std::string word;
    for (const KeyLetter& k : KEY_LETTERS)
        if (keys & k.key) word += k.letter;
    return word.empty() ? "-" : word;
}
