// The two ways a file is made for writing: a path someone names is written into as it is (a
// device stays a device, a link leads to its target), a temporary name of the program's own is
// made anew and never written through; and the coverage writer on a device node, as the benchmark
// runs it, leaves the node a node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "image/output_file.h"
#include "session/coverage_file.h"
#include "tests/map_painter.h"
#include "world/robot_world.h"

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        char name[] = "/tmp/output-file-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string textOf(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What is at `path` itself, a link not followed: 'f' file, 'l' link, 'c' character device,
// 'p' pipe, '-' nothing.
char kindOf(const std::string& path) {
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0) return '-';
    if (S_ISLNK(entry.st_mode)) return 'l';
    if (S_ISCHR(entry.st_mode)) return 'c';
    if (S_ISFIFO(entry.st_mode)) return 'p';
    return S_ISREG(entry.st_mode) ? 'f' : '?';
}

// A character device node at `path` with the system's null device's numbers; false where nodes
// cannot be made or opened here (no CAP_MKNOD, a folder mounted nodev).
bool makeNullNode(const std::string& path) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

TEST(NamedFileTest, IsWrittenIntoAsItIsNeverReplaced) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> make;  // what is at "out" before
        const char* written;                       // the file that then holds "new" ("out")
        char kind;                                 // what "out" is after
        bool created;
    };
    const Case cases[] = {
        {"nothing", [](const Scratch&) {}, "out", 'f', true},
        {"a longer file, emptied first", [](const Scratch& s) { put(s / "out", "earlier text"); },
         "out", 'f', false},
        {"a link to a file",
         [](const Scratch& s) {
             put(s / "target", "earlier text");
             symlink("target", (s / "out").c_str());
         },
         "target", 'l', false},
        {"a link to nothing yet", [](const Scratch& s) { symlink("target", (s / "out").c_str()); },
         "target", 'l', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scratch scratch;
        c.make(scratch);
        bool created = !c.created;
        std::string problem;
        std::FILE* file = openNamedFile(scratch / "out", created, problem);
        ASSERT_NE(file, nullptr) << problem;
        std::fputs("new", file);
        EXPECT_EQ(closeFile(file), "");
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(kindOf(scratch / "out"), c.kind);
        EXPECT_EQ(textOf(scratch / c.written), "new");
    }
}

TEST(NamedFileTest, ADeviceOrAPipeIsWrittenIntoOrRefusedWithItsReason) {
    const Scratch scratch;
    bool created = true;
    std::string problem;
    if (makeNullNode(scratch / "null")) {
        std::FILE* file = openNamedFile(scratch / "null", created, problem);
        ASSERT_NE(file, nullptr) << problem;
        std::fputs("gone", file);
        EXPECT_EQ(closeFile(file), "");
        EXPECT_FALSE(created);
        EXPECT_EQ(kindOf(scratch / "null"), 'c');
    }
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0666), 0);
    EXPECT_EQ(openNamedFile(scratch / "pipe", created, problem), nullptr);
    EXPECT_EQ(problem, "a pipe that no program reads");
    const int reader = open((scratch / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::FILE* file = openNamedFile(scratch / "pipe", created, problem);
    ASSERT_NE(file, nullptr) << problem;
    std::fputs("through", file);
    EXPECT_EQ(closeFile(file), "");
    char bytes[16] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 7);
    EXPECT_EQ(std::string(bytes), "through");
    close(reader);
    EXPECT_EQ(kindOf(scratch / "pipe"), 'p');
    EXPECT_EQ(openNamedFile(scratch.path, created, problem), nullptr);
    EXPECT_EQ(problem, "Is a directory");
}

TEST(TemporaryFileTest, ReplacesWhatAKilledRunLeftWithoutWritingThroughIt) {
    const Scratch scratch;
    put(scratch / "target", "kept");
    ASSERT_EQ(symlink("target", (scratch / "out.part").c_str()), 0);
    std::FILE* file = createTemporaryFile(scratch / "out.part");
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    EXPECT_EQ(closeFile(file), "");
    EXPECT_EQ(kindOf(scratch / "out.part"), 'f');
    EXPECT_EQ(textOf(scratch / "out.part"), "new");
    EXPECT_EQ(textOf(scratch / "target"), "kept");
}

TEST(SameFileTest, FollowsLinksAndKnowsHardLinks) {
    const Scratch scratch;
    put(scratch / "a", "x");
    put(scratch / "b", "x");
    symlink("a", (scratch / "link").c_str());
    link((scratch / "a").c_str(), (scratch / "hard").c_str());
    EXPECT_TRUE(sameFile(scratch / "a", scratch / "a"));
    EXPECT_TRUE(sameFile(scratch / "link", scratch / "a"));
    EXPECT_TRUE(sameFile(scratch / "hard", scratch / "link"));
    EXPECT_FALSE(sameFile(scratch / "a", scratch / "b"));
    EXPECT_FALSE(sameFile(scratch / "a", scratch / "none"));
}

// The files in `folder`, by name, one a line.
std::string namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += name + "\n";
    return out;
}

TEST(WholeFileTest, ThePlaceHoldsTheEarlierFileOrTheWholeNewOneAndNoTemporaryIsLeft) {
    for (const WholeFile::Temporary temporary :
         {WholeFile::Temporary::PART, WholeFile::Temporary::UNIQUE}) {
        SCOPED_TRACE(temporary == WholeFile::Temporary::PART ? "part" : "unique");
        const Scratch scratch;
        const std::string place = scratch / "table.csv";
        put(place, "earlier");
        {
            WholeFile file;
            ASSERT_TRUE(file.create(place, temporary));
            std::fputs("half", file.stream());
        }
        EXPECT_EQ(textOf(place), "earlier");
        EXPECT_EQ(namesIn(scratch.path), "table.csv\n");
        {
            WholeFile file;
            ASSERT_TRUE(file.create(place, temporary));
            std::fputs("new", file.stream());
            EXPECT_TRUE(file.putInPlace());
        }
        EXPECT_EQ(textOf(place), "new");
        EXPECT_EQ(namesIn(scratch.path), "table.csv\n");
        struct stat made;
        ASSERT_EQ(stat(place.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 0777, newFileMode());
        // A place that cannot be replaced (a folder with a file in it) keeps it; the temporary
        // goes.
        const std::string folder = scratch / "folder";
        std::filesystem::create_directory(folder);
        put(folder + "/inside", "x");
        WholeFile file;
        ASSERT_TRUE(file.create(folder, temporary));
        EXPECT_FALSE(file.putInPlace());
        EXPECT_EQ(namesIn(scratch.path), "folder\ntable.csv\n");
    }
}

// coverage.csv's writer as the benchmark runs it: its rows into a device node named for writing.
TEST(CoverageSinkTest, ADeviceNodeStaysANode) {
    const Scratch scratch;
    if (!makeNullNode(scratch / "null")) GTEST_SKIP() << "device nodes cannot be made here";
    MapPainter painter(60, 60, 0);
    RobotWorld world = painter.build();
    CoverageFile coverage;
    coverage.begin(world);
    bool created = true;
    std::string problem;
    std::FILE* sink = openNamedFile(scratch / "null", created, problem);
    ASSERT_NE(sink, nullptr) << problem;
    coverage.open(sink);
    for (long long n = 0; n < 2 * STEPS_PER_SECOND; ++n) coverage.add(world, n);
    EXPECT_EQ(coverage.close(world, 2 * STEPS_PER_SECOND), "");
    EXPECT_EQ(kindOf(scratch / "null"), 'c');
}

}  // namespace
