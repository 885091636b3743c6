#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "world/drive_keys.h"

// A drive file holds one change a line: "TIME KEYS", from TIME on KEYS are held. A team's record
// says its team's size first, in a line "robots N", and then its lines are "TIME ROBOT KEYS",
// from TIME on robot ROBOT (1 to N) holds KEYS. Its lines, as the record writes them and the
// reader takes them:
// "4.27 uo": step 427 on, the keys uo.
std::string driveLine(long long step, DriveKeys keys);
// "4.27 2 uo": step 427 on, robot k + 1 = 2 holds uo.
std::string teamDriveLine(long long step, int k, DriveKeys keys);
// "robots 3": the team's size, before the first change.
std::string teamSizeLine(int robots);

// A drive timeline: from step `step` on, `keys` are held, by robot `robot` + 1 of a team's record.
struct KeyChange {
    long long step;
    DriveKeys keys;
    int robot = 0;
};

// A drive file's timeline, read line by line twice: once through before the run, for its errors
// and its end, and again as the steps need its lines, so that a file of any length is replayed in
// the memory of one line.
class DriveTimeline {
  public:
    DriveTimeline() = default;
    DriveTimeline(const DriveTimeline&) = delete;
    DriveTimeline& operator=(const DriveTimeline&) = delete;
    ~DriveTimeline();

    long long endStep = 0;  // the first step at or after the last line's time
    // "NAME:LINE: ..." when a run that ends at the last line's time runs no step, or no step
    // holds the keys the last line takes up: a timeline that likely meant to go on.
    std::string endWarning;
    // The first line when it is a comment: a record's says the settings it was made with.
    std::string header;
    // A team's record: how many robots its lines drive ("robots N"); 0 for a timeline of one
    // robot's keys, which drives any robot it is given to.
    int robots = 0;

    // The keys robot k + 1 holds at step n: those of the last change at or before it (robot k +
    // 1's in a team's record), none before the first. n rises from one call to the next.
    DriveKeys keysAt(long long n, int k = 0);
    // Empty, or why the lines could not be read again as they were read before the run ("NAME:
    // the drive file changed while it was replayed: ..."); keysAt then holds the keys it had.
    const std::string& problem() const { return problem_; }

  private:
    friend std::string parseDriveTimeline(const std::string& text, const std::string& name,
                                          DriveTimeline& timeline);
    friend std::string readDriveFile(const std::string& path, DriveTimeline& timeline);
    // Closes the file and forgets what was read from it.
    void clear();
    // Reads `file` (owned from here on) through, from where it stands, into endStep and
    // endWarning, then goes back to read it again step by step.
    std::string take(std::FILE* file, const std::string& name);
    // The next change of the second reading, false at its end or on a problem.
    bool nextChange(KeyChange& change);

    std::FILE* file_ = nullptr;
    std::string text_;  // what file_ reads, for a timeline made from text
    std::string name_;
    long start_ = 0;         // where the lines begin in file_
    int line_ = 0;           // the line the second reading is at
    long long changes_ = 0;  // the changes the first reading found, which the second must find
    long long changesRead_ = 0;
    // Robot by robot, one for a timeline of one robot's keys.
    std::vector<DriveKeys> held_ = std::vector<DriveKeys>(1);
    bool pending_ = false;
    KeyChange next_{};
    std::string problem_;
};

// Step n begins at n x 0.01 s. The first step that begins at or after `text` seconds (read as
// readDecimalSeconds reads it). Returns an empty string, or what is wrong with the number.
std::string stepOfTime(const std::string& text, long long& step);

// Reads a timeline from `text`: one change a line, "TIME KEYS" with TIME in seconds and KEYS as
// DriveKeys::parse reads them; blank lines and everything from "#" on are ignored. Returns an empty
// string, or "NAME:LINE: what is wrong" for the first bad line.
std::string parseDriveTimeline(const std::string& text, const std::string& name,
                               DriveTimeline& timeline);

// The same for the file at `path`, of any length: refused at once when it is not a regular file
// (a pipe, a device) or cannot be read. The file stays open for the run, which reads its lines
// again as it goes.
std::string readDriveFile(const std::string& path, DriveTimeline& timeline);
