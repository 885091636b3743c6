#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "world/drive_keys.h"

// A run's keys kept as a drive file (drive_file.h) while it runs: a line each time the keys
// change, the time written exactly (steps x 0.01 as two decimals), and at the end a line at the
// end time, so that the file replays the same number of steps. A team's record says the team's
// size first, then a line each time a robot's keys change, every robot's at the first step, and
// ends with robot 1's keys at the end time. Each line goes to the file in one write as it
// happens, into the file its path names (a device, a pipe, a link's target: the record of a run
// can be watched or sent on as it is made): a run killed outright leaves every line up to its
// last change, never part of a line.
class DriveRecord {
  public:
    DriveRecord() = default;
    DriveRecord(const DriveRecord&) = delete;
    DriveRecord& operator=(const DriveRecord&) = delete;
    ~DriveRecord();

    // Opens the file `path` names (openNamedFile) and writes the header, which says the
    // `settings` the run was made with (realismArguments), if any, and a team's size, for
    // `robots` above 1; `replayed` are the drive files the run replays, which the record may not
    // be, under any name. Returns an empty string, or why not ("NAME: reason").
    std::string open(const std::string& path, const std::vector<std::string>& replayed,
                     const std::string& settings, int robots = 1);
    bool isOpen() const { return file_ != nullptr; }

    // Step n ran with `keys` held.
    void add(long long n, DriveKeys keys);
    // Step n of a team ran, robot k + 1 with keys[k] held: the changes in one write.
    void add(long long n, const DriveKeys* keys);
    // The run ended after `steps` steps: the last line, at the end time, with the keys held last.
    // Only the first call writes.
    void finish(long long steps);
    // Takes the file away again, for a run refused after it was opened: a file that open made is
    // removed (while its name still leads to it); anything that was there before is left.
    void discard();
    // Empty, or "NAME: why" a line could not be written (the file then ends at the line before).
    const std::string& problem() const { return problem_; }

  private:
    void writeLine(const std::string& line);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool regular_ = false;
    bool started_ = false;
    bool finished_ = false;
    DriveKeys last_;
    std::vector<DriveKeys> team_;  // a team's keys held last, robot by robot; empty for one robot
    long long size_ = 0;
    std::string problem_;
};
