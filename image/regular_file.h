#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// Reads the whole regular file at `path` into `bytes`, refusing anything else (a directory, a
// pipe, a device) without waiting on it, and a file longer than `limit` bytes before reading it or
// as soon as it grows past it while being read. Returns an empty string on success, otherwise the
// reason in the words every program gives (and `bytes` is left empty); `what` names what the file
// holds, for a file that is too long ("longer than any map"). `systemError`, when given, gets the
// errno behind a reason of the system's (ENOENT, EACCES, EISDIR, ...), else 0.
std::string readRegularFile(const char* path, std::size_t limit, const char* what,
                            std::vector<unsigned char>& bytes, int* systemError = nullptr);

// Opens the regular file at `path` for reading as readRegularFile checks it, for a reader that
// takes it a piece at a time: `fd` (close-on-exec, non-blocking, the caller's to close) and its
// length `size` when it was, else the reason as readRegularFile gives it, and its errno.
std::string openRegularFile(const char* path, std::size_t limit, const char* what, int& fd,
                            std::size_t& size, int& systemError);

// What a file that is not a regular one is ("a pipe", "a character device", ...), for the reason
// given when it is refused: "not a regular file but " and this.
const char* fileKind(mode_t mode);
