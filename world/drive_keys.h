#pragma once

#include <string>

// The drive keys held during a step, each named by its letter: u and j raise and lower the left
// wheel's speed, o and l the right wheel's. Both keys of a wheel held together cancel. The same
// set comes from the program's keyboard, a drive file's line and a controller's answer.
class DriveKeys {
  public:
    // One bit a key, in the order of LETTERS.
    enum Key : unsigned { LEFT_FASTER = 1, LEFT_SLOWER = 2, RIGHT_FASTER = 4, RIGHT_SLOWER = 8 };
    static constexpr int COUNT = 4;
    // The keys' letters, lower case only: key i is bit i.
    static constexpr char LETTERS[COUNT + 1] = "ujol";

    constexpr DriveKeys() = default;
    // The keys whose bits are set in the low four bits of `bits`; higher bits are ignored.
    constexpr explicit DriveKeys(unsigned bits) : bits_(bits & ALL) {}

    constexpr bool held(Key key) const { return (bits_ & key) != 0; }
    constexpr unsigned bits() const { return bits_; }
    constexpr bool operator==(DriveKeys other) const { return bits_ == other.bits_; }
    constexpr bool operator!=(DriveKeys other) const { return bits_ != other.bits_; }

    // The keys held in a table of key codes (any table indexed by unsigned char whose entries are
    // non-zero while held): only the four letters drive, whatever else is down.
    template <class Table>
    static DriveKeys heldIn(const Table& table) {
        unsigned bits = 0;
        for (int i = 0; i < COUNT; ++i)
            if (table[static_cast<unsigned char>(LETTERS[i])]) bits |= 1u << i;
        return DriveKeys(bits);
    }

    // Reads a word of the keys' letters, in any order and repeated or not, or "-" for none.
    // Returns an empty string, or what is wrong with the word; an unknown byte is put in the
    // message as it is, so a message that reaches a person is quoted for printing first.
    static std::string parse(const std::string& word, DriveKeys& keys);
    // The word for the set: its letters in the order of LETTERS, "-" for none.
    std::string word() const;

  private:
    static constexpr unsigned ALL = (1u << COUNT) - 1;
    unsigned bits_ = 0;
};
