#pragma once

#include <cstddef>
#include <string>

// Text from outside (a file name, a line, a controller's answer) as a message may show it: on one
// line, with nothing a terminal would act on. Bytes outside printable ASCII, and the backslash
// that introduces the escapes, become \xNN.

// `text` cut after `limit` bytes, with "..." to show that more followed.
std::string printableText(const std::string& text, std::size_t limit = 60);

// A name (a path, a folder) as messages show it: the escapes of printableText, except that
// well-formed UTF-8 letters beyond ASCII stay as they are, so that names in any script read as
// written. A name longer than NAME_SHOWN bytes shows its first NAME_KEPT bytes and then its
// length, as in "long-na... (1000000 bytes)".
std::string printableName(const std::string& name);
constexpr std::size_t NAME_SHOWN = 200;
constexpr std::size_t NAME_KEPT = 120;
