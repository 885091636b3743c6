#pragma once

#include <cstdio>
#include <string>

// The two ways a program makes a file to write. A temporary file of the program's own (NAME.part
// beside an output, in a folder the run holds) is made anew: whatever a killed run left at its
// name is removed first, and nothing found there is written through. A path someone names for
// writing (a record, a benchmark's sink) is written to what it names, as a shell's redirection
// writes: a regular file is emptied, a device or a pipe written into as it is, a symbolic link
// followed to its target; it is never removed.

// A new file at `path`, a temporary name of the program's own, or null with errno set. Never
// opened through what is found at `path`: a link left there would lead the write to another file,
// and a pipe would wait for a reader for ever.
std::FILE* createTemporaryFile(const std::string& path);

// Writes `bytes` whole to a new file at `path`, made as createTemporaryFile makes it. Returns an
// empty string, or why not (the reason alone).
std::string writeTemporaryFile(const std::string& path, const std::string& bytes);

// The file `path` names, open for writing, or null with `problem` set (the reason alone, without
// the path). A pipe that no program reads is refused at once rather than waited on. `created`
// says whether the file was made by this call (it did not exist before).
std::FILE* openNamedFile(const std::string& path, bool& created, std::string& problem);

// Closes `file` (nothing when it is null). Returns an empty string, or why what was written to
// it did not all reach the file (the reason alone).
std::string closeFile(std::FILE* file);

// Whether `a` and `b` name the same existing file (the same device and inode), symbolic links
// followed: one file under two names, or a link and its target.
bool sameFile(const std::string& a, const std::string& b);
