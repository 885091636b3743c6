#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Why readRegularFile read nothing; each caller words it for its own users.
enum class FileRefusal { NONE, UNREADABLE, DIRECTORY, NOT_REGULAR, TOO_LONG };

struct FileContent {
    std::vector<unsigned char> bytes;
    FileRefusal refusal = FileRefusal::NONE;
    int error = 0;              // errno, for UNREADABLE
    mode_t mode = 0;            // the file's type, for NOT_REGULAR
    std::uintmax_t length = 0;  // the length fstat gave, for TOO_LONG
};

// Reads the whole regular file at `path`, refusing anything else (a directory, a pipe, a device)
// without waiting on it, and a file longer than `limit` bytes before reading it or as soon as it
// grows past it while being read.
FileContent readRegularFile(const char* path, std::size_t limit);
