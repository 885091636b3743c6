/*
 * Turns outside bytes into message text by one walk over the input, copying what is harmless and
 * escaping the rest byte by byte. printableText judges single bytes and cuts at its limit.
 * printableName first asks printableSequence for a whole UTF-8 character and falls back to the
 * same escaping when there is none.
 */
#include "image/printable_text.h"

#include <cstdio>

namespace {

// The backslash counts as unprintable so that a literal \x0a in the input cannot be mistaken for
// an escaped newline.
bool printableAscii(unsigned char c) {
    return c >= 0x20 && c < 0x7f && c != '\\';
}

void appendEscape(std::string& shown, unsigned char c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    shown += escape;
}

// The length of the well-formed UTF-8 sequence at text[i] of a character a terminal prints (not
// one of the C1 controls U+0080 to U+009F, which some terminals act on), or 0.
std::size_t printableSequence(const std::string& text, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned long code;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[i + length - 1].
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: c3 a9 gives 3, then 3 << 6 | 0x29 = 0xe9.
        code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and code points past Unicode's end are not well formed.
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
    return code < 0xa0 ? 0 : length;
}

}  // namespace

std::string printableText(const std::string& text, std::size_t limit) {
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (printableAscii(c))
            shown += char(c);
        else
            appendEscape(shown, c);
    }
    // The limit counts input bytes, so escapes can make the result up to four times as long.
    if (text.size() > limit) shown += "...";
    return shown;
}

std::string printableName(const std::string& name) {
    const std::size_t kept = name.size() > NAME_SHOWN ? NAME_KEPT : name.size();
    std::string shown;
    for (std::size_t i = 0; i < kept;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const std::size_t sequence = c < 0x80 ? 0 : printableSequence(name, i);
        // A character that straddles the cut is escaped byte by byte, so no partial sequence is
        // shown.
        if (sequence > 0 && i + sequence <= kept) {
            shown.append(name, i, sequence);
            i += sequence;
        } else {
            if (printableAscii(c))
                shown += char(c);
            else
                appendEscape(shown, c);
            ++i;
        }
    }
    if (kept < name.size()) shown += "... (" + std::to_string(name.size()) + " bytes)";
    return shown;
}
