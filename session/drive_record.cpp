/*
 * Writes a run's keys as drive-file lines while the run goes on. After open, add is called step by
 * step and writes only changes, and finish adds the closing line; team_, filled by open for more
 * than one robot, decides the form of that line. The writing goes through writeLine, which keeps
 * the first failure in problem_ and writes nothing afterwards.
 */
#include "session/drive_record.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "image/output_file.h"
#include "image/printable_text.h"
#include "session/drive_file.h"
#include "session/realism_options.h"

DriveRecord::~DriveRecord() {
    if (file_) std::fclose(file_);
}

std::string DriveRecord::open(const std::string& path, const std::vector<std::string>& replayed,
                              const std::string& settings, int robots) {
    path_ = path;
    for (const std::string& drive : replayed)
        if (sameFile(path, drive))
            return printableName(path) + ": the same file as the drive file " +
                   printableName(drive) + ", which it would overwrite";
    std::string problem;
    file_ = openNamedFile(path, created_, problem);
    if (!file_) return printableName(path) + ": " + problem;
    struct stat file;
    regular_ = fstat(fileno(file_), &file) == 0 && S_ISREG(file.st_mode);
    if (robots > 1) team_.assign(std::size_t(robots), DriveKeys());
    writeLine(recordHeader(settings) + (robots > 1 ? teamSizeLine(robots) : ""));
    if (!problem_.empty()) return problem_;
    return "";
}

void DriveRecord::discard() {
    if (!file_) return;
    struct stat opened, named;
    // Device and inode are compared while the file is still open, so a name that now leads to
    // another file, or to a link, is not removed.
    const bool made = created_ && fstat(fileno(file_), &opened) == 0 &&
                      lstat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
                      opened.st_ino == named.st_ino;
    std::fclose(file_);
    file_ = nullptr;
    if (made) unlink(path_.c_str());
}

void DriveRecord::add(long long n, DriveKeys keys) {
    // started_ gets the first step written even when no keys are held, as last_ begins that way
    // too.
    if (started_ && keys == last_) return;
    writeLine(driveLine(n, keys));
    started_ = true;
    last_ = keys;
}

void DriveRecord::add(long long n, const DriveKeys* keys) {
    std::string lines;
    for (std::size_t k = 0; k < team_.size(); ++k)
        if (!started_ || keys[k] != team_[k]) {
            lines += teamDriveLine(n, int(k), keys[k]);
            team_[k] = keys[k];
        }
    started_ = true;
    if (!lines.empty()) writeLine(lines);
}

// Repeats the keys already held, so only the time matters: 500 steps end at 5.00, which reads back
// as endStep 500.
void DriveRecord::finish(long long steps) {
    if (finished_ || !file_) return;
    finished_ = true;
    writeLine(team_.empty() ? driveLine(steps, last_) : teamDriveLine(steps, 0, team_[0]));
}

void DriveRecord::writeLine(const std::string& line) {
    if (!file_ || !problem_.empty()) return;
    // The bytes go straight to the file, in one write for a line this short; a write cut short
    // (a full disk) is taken back, so that the file ends at a whole line.
    const int fd = fileno(file_);
    const ssize_t written = write(fd, line.data(), line.size());
    if (written == ssize_t(line.size())) {
        size_ += written;
        return;
    }
    // A short write sets no errno, so it is reported as a full disk. size_ counts whole lines
    // only, so cutting back to it drops just the partial line.
    int error = written < 0 ? errno : ENOSPC;
    if (written > 0 && regular_ && ftruncate(fd, off_t(size_)) != 0) error = errno;
    problem_ = printableName(path_) + ": " + std::strerror(error);
}
