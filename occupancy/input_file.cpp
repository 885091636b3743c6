/*
 * Runs the bounded reader and turns its refusal code into the reason text the caller shows.
 */
#include "occupancy/input_file.h"

#include <cstring>
#include <utility>

#include "world/regular_file.h"

std::string readInputFile(const std::string& path, std::size_t limit,
                          std::vector<unsigned char>& content) {
    FileContent file = readRegularFile(path.c_str(), limit);
    content = std::move(file.bytes);
    switch (file.refusal) {
        case FileRefusal::NONE:
            return {};
        case FileRefusal::UNREADABLE:
            return std::strerror(file.error);
        case FileRefusal::DIRECTORY:
            return "a directory, not a file";
        case FileRefusal::NOT_REGULAR:
            return "not a regular file";
        case FileRefusal::TOO_LONG:
            // The shift turns bytes into whole MiB: 1 << 30 gives 1024, and a limit below 1 MiB
            // would show as 0.
            return "larger than " + std::to_string(limit >> 20) + " MiB";
    }
    return {};
}
