#pragma once

#include <string>

// A folder held by one writer at a time (flock), for as long as this lives. The lock's descriptor
// is not handed to programs started meanwhile: a controller's leftover child must not keep the
// folder locked after its writer has ended.
class FolderLock {
  public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Makes the folder `path` and any missing parents, and locks it. Returns an empty string,
    // or why not: "PATH: `whenHeld`" while another writer holds it.
    std::string take(const std::string& path, const std::string& whenHeld);

  private:
    int fd_ = -1;
};
