#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Robot;
struct RobotWorld;

// What a run leaves of its path: track.csv, a row a step, and the layer of the overlay picture
// that shows the track and the collisions over the learnt marks.

// The learnt grid in the ground's greys (groundGrey), top row first, one byte a cell.
std::vector<std::uint8_t> learntGreys(const RobotWorld& world);

// What the run left on the map besides the marks: the axle midpoint's cell after every step,
// shaded by when it passed there, and the cells where a step collided.
class TrackLayer {
  public:
    // `steps`: how many steps the run goes, the last of them shaded magenta; UNKNOWN_STEPS when
    // only its end tells (a run in the window until Escape), and then the last step that ran is.
    static constexpr long long UNKNOWN_STEPS = -1;
    TrackLayer(int width, int height, long long steps);
    // Records the state of robot k + 1 after step n.
    void add(const RobotWorld& world, long long n, bool collided, int k = 0);
    // The map dimmed, with the marks, the track and the collisions over it: RGB, top row first.
    std::vector<std::uint8_t> overlay(const RobotWorld& world) const;

  private:
    int width_;
    int height_;
    long long steps_;
    std::vector<std::uint8_t> shade_;  // 0 where the midpoint never was, else 1 + when (to 254)
    std::vector<std::uint8_t> collided_;
    // In a team's run, whose midpoint passed each cell last (the robot's index); its track is
    // drawn in that robot's hue. Empty while only robot 1 has moved.
    std::vector<std::uint16_t> robot_;
    // With UNKNOWN_STEPS: the cells the midpoint passed, each with the last step of a stay there.
    struct Visit {
        std::size_t index;
        long long n;
    };
    std::vector<Visit> visits_;
    long long lastStep_ = 0;
};

// track.csv: its header, then one row a step.
class TrackFile {
  public:
    // With a robot column for a team of `robots`.
    explicit TrackFile(int robots = 1) : team_(robots > 1) {}
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;
    ~TrackFile() { close(); }

    // Takes `file`, open for writing, and writes the header into it.
    void open(std::FILE* file);
    // The row of the state of `robot`, robot k + 1, after step n.
    void add(const Robot& robot, long long n, bool collided, int k = 0);
    // Returns an empty string, or why the rows could not all be written (the reason alone).
    std::string close();

  private:
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    long long rows_ = 0;
    bool team_;
};
