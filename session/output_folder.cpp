/*
 * Keeps the outputs of two runs from mixing, by a lock while a run lasts and by the order of
 * removals and renames at its end. open comes first, as it sets the path that partPath and
 * finalPath build on. publish then walks the outputs in the order given and treats the last one
 * apart from the rest.
 */
#include "session/output_folder.h"
#include "image/output_file.h"
#include "image/printable_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string OutputFolder::open(const std::string& path) {
    path_ = path;
    return lock_.take(path, "another run is writing into it");
}

std::string OutputFolder::partPath(const std::string& name) const {
    return finalPath(name) + ".part";
}

std::string OutputFolder::finalPath(const std::string& name) const {
    return path_ + "/" + name;
}

std::vector<std::string> OutputFolder::publish(const std::vector<Output>& outputs) {
    std::vector<std::string> missing;
    const auto removeFile = [&](const std::string& file) {
        // A file that was not there counts as removed, so a first run into a folder reports
        // nothing here.
        if (unlink(file.c_str()) != 0 && errno != ENOENT)
            missing.push_back(printableName(file) +
                              ": cannot remove the earlier run's: " + std::strerror(errno));
    };
    if (outputs.empty()) return missing;
    const Output& last = outputs.back();
    // The earlier summary goes first: from here until the new one is in place, no summary
    // vouches for outputs of two runs.
    removeFile(finalPath(last.name));
    bool allPlaced = true;
    for (const Output& output : outputs) {
        const std::string part = partPath(output.name);
        const std::string place = finalPath(output.name);
        std::string problem = output.problem;
        // Compares addresses, so `output` must stay a reference into `outputs`. If the first of
        // three outputs has a problem, the second is still put in place, but the third gets this
        // text and its part file is deleted.
        if (&output == &last && problem.empty() && !allPlaced)
            problem = "left out, as the outputs before it are not all there";
        if (problem.empty() && !putInPlace(part, place))
            problem = std::string("cannot put it in place: ") + std::strerror(errno);
        if (problem.empty()) continue;
        allPlaced = false;
        missing.push_back(printableName(place) + ": " + problem);
        unlink(part.c_str());
        if (&output != &last) removeFile(place);
    }
    return missing;
}
