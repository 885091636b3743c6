#pragma once

// The command line as every program reads it, by one set of rules. An option is a word that
// begins with "--" (or a spelling of a program's own, such as "-h" or GLUT's "-display"), known by
// its name; one that takes a value takes what follows "=" in its word ("--seconds=5") or else the
// next word, whatever it is. "--" ends the options: every word after it is an operand, as is
// every word that does not begin with "-", and "-" itself.

#include <functional>
#include <string>
#include <vector>

struct OptionRule {
    std::vector<std::string> names;  // "--help", "-h"
    bool takesValue = false;
    // Reads the option's value (empty for one that takes none). Returns an empty string, or what
    // is wrong, in the words a command-line message uses.
    std::function<std::string(const std::string& value)> read;
    // Reading stops after this option: the rest of the line is not looked at (--help).
    bool endsReading = false;
};

// A word that is no option of the rules: an operand, or a word like an option that names none.
struct OtherWord {
    std::string text;
    std::string unknownOption;  // the name of the option it looks like ("--x" of "--x=1"), or empty
};

// Reads argv[1] on by `rules`, each option as it comes, and puts the other words in `others`, in
// their order. Returns an empty string, or the first problem: a rule's, "--x needs a value",
// "--x takes no value", or "unknown option '--x'" unless `keepUnknown`, which keeps such words
// in `others` instead.
std::string readCommandLine(int argc, const char* const* argv, const std::vector<OptionRule>& rules,
                            std::vector<OtherWord>& others, bool keepUnknown = false);

// The message for an unknown option named `name`.
std::string unknownOption(const std::string& name);

// What every program answers a bad command line with, on stderr: "PROGRAM: PROBLEM", the usage
// line(s) `usage`, and "Try 'PROGRAM --help'.". Returns the status of a bad command line.
int refuseCommandLine(const char* program, const std::string& problem, const char* usage);
