/*
 * Checks the two functions that turn arbitrary bytes into text fit for a message. printableName()
 * keeps well-formed UTF-8 characters other than controls, while printableText() escapes everything
 * but printable ASCII. Both write an escaped byte as \x and two hex digits, and both cut long
 * input and mark the cut with dots.
 */
#include <gtest/gtest.h>

#include <string>

#include "image/printable_text.h"

namespace {

// Names as messages show them: one line, nothing a terminal acts on, letters of any script kept.
TEST(PrintableNameTest, ShowsEveryByteSafely) {
    // A hex escape in a literal takes in every hex digit after it, so the CSI case is split in two
    // to keep its "2J" out of the byte 0x9b.
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "maps/sensors.jpg", "maps/sensors.jpg"},
        {"escape and bell", "a\x1b[2Jb\x07", "a\\x1b[2Jb\\x07"},
        {"newlines", "o\nut\r", "o\\x0aut\\x0d"},
        {"delete", "a\x7f", "a\\x7f"},
        {"backslash, which starts the escapes", "a\\x41", "a\\x5cx41"},
        {"two-byte letter", "carte-\xc3\xa9.png", "carte-\xc3\xa9.png"},
        {"three-byte letter", "\xe5\x9c\xb0\xe5\x9b\xbe", "\xe5\x9c\xb0\xe5\x9b\xbe"},
        {"four-byte character", "\xf0\x9f\x97\xba", "\xf0\x9f\x97\xba"},
        {"no-break space, the first past the C1 controls", "\xc2\xa0", "\xc2\xa0"},
        {"C1 control CSI",
         "\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past Unicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"sequence cut short", "a\xc3", "a\\xc3"},
        {"continuation alone", "\x80z", "\\x80z"},
        {"lead byte before ASCII", "\xe2z\x82", "\\xe2z\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(printableName(c.name), c.shown) << c.what;
}

TEST(PrintableNameTest, LongNamesKeepTheirStartAndSayTheirLength) {
    EXPECT_EQ(printableName(std::string(NAME_SHOWN, 'n')), std::string(NAME_SHOWN, 'n'));
    // One byte past the limit of 200 already brings the cut, down to NAME_KEPT bytes and not to
    // the limit itself.
    EXPECT_EQ(printableName(std::string(NAME_SHOWN + 1, 'n')),
              std::string(NAME_KEPT, 'n') + "... (201 bytes)");
    EXPECT_EQ(printableName(std::string(1000000, 'n')),
              std::string(NAME_KEPT, 'n') + "... (1000000 bytes)");
    // A letter that the cut would split is shown as escapes, never as half a character.
    const std::string split = std::string(NAME_KEPT - 1, 'n') + "\xc3\xa9" + std::string(100, 'n');
    // NAME_KEPT is 120: after 119 n's, 0xc3 is the last byte kept and its partner falls past the
    // cut. The length counts the bytes of the whole name, 119 + 2 + 100 = 221.
    EXPECT_EQ(printableName(split), std::string(NAME_KEPT - 1, 'n') + "\\xc3... (221 bytes)");
    // Escapes lengthen what is shown, but never past four bytes a byte kept.
    EXPECT_EQ(printableName(std::string(1000, '\n')).size(),
              NAME_KEPT * 4 + std::string("... (1000 bytes)").size());
}

TEST(PrintableTextTest, EscapesEverythingButPrintableAsciiAndCuts) {
    EXPECT_EQ(printableText("uo\xc3\xa9\n"), "uo\\xc3\\xa9\\x0a");
    // The default limit is 60 bytes.
    EXPECT_EQ(printableText(std::string(61, 'a')), std::string(60, 'a') + "...");
    EXPECT_EQ(printableText("abc", 2), "ab...");
}

}  // namespace
