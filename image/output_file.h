#pragma once

#include <sys/types.h>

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

// The mode a newly created file gets: read and write for all, less the process's mask.
mode_t newFileMode();

// Whether `a` and `b` name the same existing file (the same device and inode), symbolic links
// followed: one file under two names, or a link and its target.
bool sameFile(const std::string& a, const std::string& b);

// A file written whole under a temporary name beside its place, then renamed over it: the place
// holds what was there before or the whole new file, never a part of one. The temporary is
// removed unless it was put in place.
class WholeFile {
  public:
    // The temporary's name: PART is `place`.part, a name of the program's own in a folder it
    // holds (made as createTemporaryFile makes a file); UNIQUE a new name beside `place`, for a
    // folder others may write into too.
    enum class Temporary { PART, UNIQUE };

    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile() { discard(); }

    // Makes the temporary file for `place`, with the mode a new file gets. False with errno set
    // when it cannot.
    bool create(const std::string& place, Temporary temporary);
    // Takes `temporary`, written by another program, as the temporary file for `place`.
    void adopt(const std::string& place, const std::string& temporary);
    // What to write the file's bytes into, from create until close.
    std::FILE* stream() const { return stream_; }
    const std::string& temporaryPath() const { return temporary_; }
    // Closes the stream. False with errno set when what was written did not all reach the file.
    bool close();
    // Closes the stream and renames the temporary over the place. False with errno set when
    // either fails, and then the temporary is removed.
    bool putInPlace();
    // Removes the temporary (closing it first), unless it was put in place.
    void discard();

  private:
    std::string place_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool made_ = false;
};

// Puts `temporary`, a whole file another program wrote, in place at `place` as WholeFile does.
// False with errno set when it cannot, and then `temporary` is removed.
bool putInPlace(const std::string& temporary, const std::string& place);
