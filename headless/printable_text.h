#pragma once

#include <cstddef>
#include <string>

// `text` for a message: bytes outside printable ASCII as \xNN escapes, cut after `limit` bytes
// with "..." to show that more followed.
std::string printableText(const std::string& text, std::size_t limit = 60);
