/*
 * Escapes text for messages byte by byte. The backslash is escaped too, so a written \x0a can't be
 * mistaken for an escaped newline.
 */
#include "headless/printable_text.h"

#include <cstdio>

std::string printableText(const std::string& text, std::size_t limit) {
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        // Unsigned, or byte 0xff would be sign-extended when printed.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += char(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
    }
    if (text.size() > limit) shown += "...";
    return shown;
}
