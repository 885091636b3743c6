#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window_options.h"

namespace {

struct Line {
    std::vector<const char*> words;
    const char* problem;               // what is wrong, "" for a line that starts the window
    std::vector<std::string> ignored;  // the words ignored
    std::vector<std::string> glut;     // the words handed on to GLUT
};

// The window's command lines: without an option of the program's own, every word that GLUT does
// not take is ignored, as the interactive program ignores it; a bad value of one of the
// program's options is refused all the same; GLUT's options reach GLUT either way; with an
// option of the program's own, every other word is refused.
TEST(WindowOptionsTest, WordsNotOursAreIgnoredOnlyWithoutOurOptions) {
    const Line lines[] = {
        {{}, "", {}, {}},
        {{"--verbose", "map.png", "7", "-x"}, "", {"--verbose", "map.png", "7", "-x"}, {}},
        {{"-display", ":1", "extra", "-sync"}, "", {"extra"}, {"-display", ":1", "-sync"}},
        {{"--", "--show-rays"}, "", {"--show-rays"}, {}},
        {{"-", "", "--bogus=1"}, "", {"-", "", "--bogus=1"}, {}},
        {{"-geometry", "300x200+5+5", "-iconic", "-direct", "-indirect", "-gldebug"},
         "",
         {},
         {"-geometry", "300x200+5+5", "-iconic", "-direct", "-indirect", "-gldebug"}},
        {{"--verbose", "--help"}, "", {}, {}},
        // A bad value of an option of the program's, whatever else the line holds.
        {{"--verbose", "--speed", "0"},
         "--speed takes a factor above 0 and up to 100 (as in 20 or 0.5), not '0'",
         {},
         {}},
        {{"x", "--seconds=1e1"}, "--seconds: bad time '1e1' (seconds, as in 12 or 0.35)", {}, {}},
        {{"x", "--timeout"}, "--timeout needs a value", {}, {}},
        {{"--show-rays=1", "x"}, "--show-rays takes no value", {}, {}},
        {{"-display"}, "-display needs a value", {}, {}},
        // With an option of the program's own, a word neither its nor GLUT's is refused.
        {{"--show-rays", "--verbose"}, "unknown option '--verbose'", {}, {}},
        {{"--bogus=2", "--speed", "2"}, "unknown option '--bogus'", {}, {}},
        {{"--every", "3", "-x"}, "unknown option '-x'", {}, {}},
        {{"--seed", "4", "map.png"},
         "unexpected argument 'map.png' (the map is sensors.jpg in the working folder)",
         {},
         {}},
        {{"--out", "o", "--", "--x"},
         "unexpected argument '--x' (the map is sensors.jpg in the working folder)",
         {},
         {}},
        {{"-display", ":1", "--drive", "d", "--controller", "c"},
         "--drive and --controller exclude each other: either a timeline or a program holds the "
         "keys",
         {},
         {"-display", ":1"}},
    };
    for (const Line& line : lines) {
        std::vector<const char*> argv{"robotnav"};
        argv.insert(argv.end(), line.words.begin(), line.words.end());
        std::string shown;
        for (const char* word : line.words) shown += std::string(" '") + word + "'";
        WindowOptions options;
        EXPECT_EQ(parseWindowOptions(int(argv.size()), argv.data(), options), line.problem)
            << shown;
        if (*line.problem != '\0') continue;
        EXPECT_EQ(options.ignored, line.ignored) << shown;
        EXPECT_EQ(options.glutArguments, line.glut) << shown;
    }
}

TEST(WindowOptionsTest, TheWarningNamesTheFirstTenWordsIgnored) {
    EXPECT_EQ(ignoredWordsWarning({"--verbose", "map.png"}),
              "warning: ignored, neither options of robotnav nor of GLUT: '--verbose' 'map.png' "
              "(the map is sensors.jpg in the working folder; robotnav --help lists the options)");
    const std::vector<std::string> many(12, "w\n");
    EXPECT_NE(
        ignoredWordsWarning(many).find(": 'w\\x0a' 'w\\x0a' 'w\\x0a' 'w\\x0a' 'w\\x0a' "
                                       "'w\\x0a' 'w\\x0a' 'w\\x0a' 'w\\x0a' 'w\\x0a' and 2 more ("),
        std::string::npos)
        << ignoredWordsWarning(many);
}

}  // namespace
