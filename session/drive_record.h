#pragma once

#include <cstdio>
#include <string>

#include "world/drive_keys.h"

// A run's keys kept as a drive file while it runs: a line each time the keys change, the time
// written exactly (steps x 0.01 as two decimals), and at the end a line at the end time, so that
// the file replays the same number of steps. Each line goes to the file in one write as it
// happens, under the file's own name: a run killed outright leaves every line up to its last
// change, never part of a line.
class DriveRecord {
  public:
    DriveRecord() = default;
    DriveRecord(const DriveRecord&) = delete;
    DriveRecord& operator=(const DriveRecord&) = delete;
    ~DriveRecord();

    // Makes the file at `path` anew, as the outputs are made (never written through what is
    // there), its first line saying the `settings` the run was made with (realismArguments), if
    // any. Returns an empty string, or why not ("NAME: reason").
    std::string open(const std::string& path, const std::string& settings);
    bool isOpen() const { return file_ != nullptr; }

    // Step n ran with `keys` held.
    void add(long long n, DriveKeys keys);
    // The run ended after `steps` steps: the last line, at the end time, with the keys held last.
    // Only the first call writes.
    void finish(long long steps);
    // Takes the file away again: a run refused after it was made leaves nothing behind.
    void discard();
    // Empty, or "NAME: why" a line could not be written (the file then ends at the line before).
    const std::string& problem() const { return problem_; }

  private:
    void writeLine(const std::string& line);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool started_ = false;
    bool finished_ = false;
    DriveKeys last_;
    long long size_ = 0;
    std::string problem_;
};
