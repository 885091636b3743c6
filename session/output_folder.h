#pragma once

#include <string>
#include <vector>

#include "session/folder_lock.h"

// The output folder of a run, held by it alone while it runs, and whose outputs are always one
// run's, each whole. Every output is written under a temporary name (NAME.part) and put in place
// at the end, summary.json last: a folder's summary.json says that the outputs beside it are
// the run's it describes. The folder stays locked (flock) for the run, so that a second run into
// it is refused instead of interleaving with the first.
class OutputFolder {
  public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Makes the folder `path` and any missing parents, and locks it. Returns an empty string,
    // or why not.
    std::string open(const std::string& path);

    // Where the output `name` is written before it is put in place.
    std::string partPath(const std::string& name) const;
    // What a message calls the output `name`: its place in the folder.
    std::string finalPath(const std::string& name) const;

    // An output of the run, written at partPath(name), and why it could not be written whole
    // (empty when it was).
    struct Output {
        std::string name;
        std::string problem;
    };
    // Puts the run's outputs in place, the last of them (summary.json) only if every other one
    // was written whole and put in place. An output that cannot be put in place takes with it the
    // earlier run's file of its name, so that nothing in the folder is another run's. Returns
    // "PLACE: why" for each output that is missing, nothing when all are in place.
    std::vector<std::string> publish(const std::vector<Output>& outputs);

  private:
    std::string path_;
    FolderLock lock_;
};
