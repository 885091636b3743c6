/*
 * Gives Python two classes over a simulated world: World owns its RobotWorld and steps it,
 * WorldView shares one that is stepped elsewhere. Arguments are converted while the interpreter is
 * held; the stepping then runs with it released, behind a busy flag that turns a second thread
 * away. After stepping, a lone robot's told wheels or a team's rows are brought up to date,
 * because the arrays given to Python are views of that memory, not copies. Each array keeps its
 * owning Python object alive, so the storage behind it must stay in place as long as that object
 * lives.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "python/bindings.h"
#include "python/episode_arguments.h"
#include "python/key_words.h"
#include "python/map_source.h"
#include "python/realism_choice.h"
#include "python/start_choice.h"
#include "python/team_rows.h"
#include "session/usable_processors.h"
#include "world/team_threads.h"

namespace py = pybind11;

namespace {

// Steps run between two looks for a pending signal (Ctrl-C) while run() has let go of the
// interpreter: a few milliseconds.
constexpr long long STEPS_BETWEEN_SIGNAL_CHECKS = 256;

// The map's blocked cells, 1 or 0 as numpy's bools, top row first like the map image.
std::vector<std::uint8_t> blockedCells(const RobotWorld& world) {
    const MapView map = world.view();
    std::vector<std::uint8_t> cells(std::size_t(map.width) * map.height);
    std::uint8_t* out = cells.data();
    // The map's row 0 is its bottom row, so the rows are read backwards: for a map 3 high, the
    // output's rows 0, 1 and 2 come from the map's rows 2, 1 and 0.
    for (int row = 0; row < map.height; ++row)
        for (int column = 0; column < map.width; ++column)
            *out++ = ::blocked(map.obstacleValue({column, map.height - 1 - row}));
    return cells;
}

// threads as the runner's --threads takes it: from 1 to the processors this process may use.
int threadsOf(py::handle threads) {
    return int(countOf(threads, "threads", 1, usableProcessors()));
}

// Each wheel's x and y as the world tells them.
void tellWheels(const RobotWorld& world, float (&told)[2][2]) {
    const Vec3 wheels[2] = {world.toldLeftWheel(), world.toldRightWheel()};
    for (int i = 0; i < 2; ++i) {
        told[i][0] = wheels[i].x;
        told[i][1] = wheels[i].y;
    }
}

// One world stepped from Python. Its RobotWorld never moves or is replaced, so that the arrays
// handed out, which keep this object alive, always view live memory.
class World {
  public:
    // Converts the Python arguments and hands them to the private constructor. The robot count is
    // worked out twice because the starts need it as well, and C++ does not fix the order in which
    // the arguments of one call are evaluated.
    World(py::handle map, py::handle occupancy, py::handle start, py::handle seed,
          py::handle rangeNoise, py::handle odometryNoise, py::handle slip, py::handle walls,
          py::handle robots, py::handle starts, py::handle threads)
        : World(loadMapOrRaise(map, flagOf(occupancy, "occupancy")), robotsOf(robots),
                teamStartChoicesOf(start, starts, robotsOf(robots)), seedOf(seed),
                realismOf(rangeNoise, odometryNoise, slip, walls), threadsOf(threads)) {}

    // An independent copy of `other` as it stands, stepped on as many threads.
    explicit World(const World& other)
        : world_(copyWorld(*other.world_)),
          steps_(other.steps_),
          starts_(other.starts_),
          team_(other.team_),
          threadCount_(other.threadCount_),
          threads_(TeamThreads::forTeam(world_->robotCount(), threadCount_)) {
        // The told wheels are worked out afresh from the copied world rather than copied. The
        // blocked cells are not copied either: the clone makes its own when first asked, and its
        // busy flag starts clear.
        tellWheels();
    }

    // Takes the busy flag although it steps nothing: a copy made while another thread is stepping
    // this world could mix the states of two steps. In that case the call raises instead.
    std::unique_ptr<World> clone() {
        const Busy busy(busy_);
        return std::make_unique<World>(*this);
    }

    // A lone robot takes one key word and gives one bool; a team takes a word a robot and gives an
    // array. The keys are read before the busy flag is taken and before any stepping, so bad keys
    // leave the world as it was.
    py::object step(py::handle keys) {
        if (!isTeam()) {
            const DriveKeys held = keys_.keysOf(keys);
            const Busy busy(busy_);
            bool collided;
            {
                // The inner braces end the release: the interpreter is held again before the step
                // counter, the told wheels or any Python object is touched.
                const py::gil_scoped_release release;
                collided = world_->advance(STEP_SECONDS, held);
            }
            ++steps_;
            tellWheels();
            return py::bool_(collided);
        }
        const std::vector<DriveKeys> held = teamKeysOf(keys);
        const Busy busy(busy_);
        std::vector<Contact> contacts(held.size());
        {
            const py::gil_scoped_release release;
            world_->advanceTeam(STEP_SECONDS, held.data(), contacts.data(), threads_.get());
            // Arrays already handed out point into these rows. The robot count and the realism
            // stay as the constructor set them, so the refresh resizes each vector to the size it
            // already has, and the storage does not move.
            team_.refresh(*world_);
        }
        ++steps_;
        py::array_t<bool> collided(py::ssize_t(held.size()));
        // A contact of whatever kind counts as a collision here; which kind it was is not passed
        // on to Python.
        for (std::size_t k = 0; k < held.size(); ++k) collided.mutable_at(k) = contacts[k].any();
        return std::move(collided);
    }

    // Runs the steps in chunks, taking the interpreter back between them to look for signals. A
    // count of 0 runs no chunk and returns 0, or zeros for a team.
    py::object run(py::handle keys, py::handle steps) {
        const long long count = stepCountOf(steps);
        if (isTeam()) return runTeam(teamKeysOf(keys), count);
        const DriveKeys held = keys_.keysOf(keys);
        const Busy busy(busy_);
        long long collisions = 0;
        for (long long done = 0; done < count;) {
            // The last chunk takes what is left: 600 steps run as 256, 256 and 88.
            const long long chunk = std::min(count - done, STEPS_BETWEEN_SIGNAL_CHECKS);
            {
                const py::gil_scoped_release release;
                // The bool that advance returns adds 1 for a step that collided and 0 for one that
                // did not.
                for (long long i = 0; i < chunk; ++i)
                    collisions += world_->advance(STEP_SECONDS, held);
            }
            done += chunk;
            steps_ += chunk;
            tellWheels();
            // Comes after the counter and the told wheels are brought up to date, so an
            // interrupted run leaves them matching the world. The steps already run stay run, but
            // their collision count is lost with the exception.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        return py::int_(collisions);
    }

    bool isTeam() const { return world_->robotCount() > 1; }
    int threads() const { return threadCount_; }

    const RobotWorld& world() const { return *world_; }
    // The wheels as the world tells them: its own, or with the odometry's drift.
    const float* toldWheels() const {
        // Without odometry noise this points straight at the world's own left wheel. wheelsView
        // compares that address to choose its strides, so a copy of the values returned here would
        // need the other stride.
        return world_->realism.odometryNoise() ? toldWheels_[0] : &world_->leftWheel.x;
    }
    long long steps() const { return steps_; }
    const StartPose& start() const { return starts_[0]; }
    const std::vector<StartPose>& starts() const { return starts_; }
    const TeamRows& team() const { return team_; }

    // Made at the first call: the map never changes.
    const std::vector<std::uint8_t>& blocked() {
        // Filled once and not resized afterwards, so that arrays viewing these cells stay valid.
        if (blocked_.empty()) blocked_ = blockedCells(*world_);
        return blocked_;
    }

  private:
    // Marks the world as being stepped while the interpreter is let go: a second thread's step
    // on the same world is refused rather than run over the first.
    class Busy {
      public:
        explicit Busy(std::atomic<bool>& flag) : flag_(flag) {
            // The exchange sets the flag and reads its old value in one atomic operation, so of
            // two threads arriving together just one gets through. For the refused one the
            // constructor throws, its destructor does not run, and the flag stays set for the
            // thread that holds it.
            if (flag_.exchange(true))
                throw std::runtime_error("this World is being stepped in another thread");
        }
        ~Busy() { flag_.store(false); }
        // A copy would clear the flag at its own end, while the first holder was still stepping.
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        std::atomic<bool>& flag_;
    };

    // Sets up the world in an order that matters: the team is checked against the map before the
    // robot count is set, the starts are placed for that count, and the noise settings follow. A
    // throw on the way leaves no World behind, and Python gets the error.
    World(std::unique_ptr<SensorImage> map, int robots, const std::vector<StartChoice>& choices,
          std::uint64_t seed, const Realism& realism, int threads)
        : world_(std::make_unique<RobotWorld>(std::move(*map))),
          threadCount_(threads),
          threads_(TeamThreads::forTeam(robots, threads)) {
        const std::string teamProblem = world_->teamProblem(robots);
        if (!teamProblem.empty()) throw py::value_error(teamProblem);
        world_->setRobotCount(robots);
        std::string warning;
        const std::string problem = applyTeamStarts(*world_, choices, seed, starts_, warning);
        if (!problem.empty()) throw py::value_error("start refused: " + problem);
        // PyErr_WarnEx returns non-zero when Python's warning filters turn the warning into an
        // exception, which then has to be passed on.
        if (!warning.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0)
            throw py::error_already_set();
        // The seed is set after the whole struct is assigned, as the assignment would overwrite
        // it. Both come before the told wheels and the team's rows, which depend on which noises
        // are on.
        world_->realism = realism;
        world_->realism.seed = seed;
        tellWheels();
        // Gives a team's arrays their contents and their final size before the first step, so that
        // a view taken straight away stays valid through later refreshes.
        if (isTeam()) team_.refresh(*world_);
    }
    // A team's keys: a list or tuple of one word a robot.
    std::vector<DriveKeys> teamKeysOf(py::handle keys) {
        const std::size_t count = std::size_t(world_->robotCount());
        // Other sequences are refused because a str is one too: for two robots \"uo\" would
        // otherwise pass as the two words \"u\" and \"o\".
        if (!PyList_Check(keys.ptr()) && !PyTuple_Check(keys.ptr()))
            throw py::type_error("a team's keys are a list or tuple of " + std::to_string(count) +
                                 " words, not " + Py_TYPE(keys.ptr())->tp_name);
        const py::sequence sequence = py::reinterpret_borrow<py::sequence>(keys);
        if (sequence.size() != count)
            throw py::value_error(std::to_string(sequence.size()) + " key words given for " +
                                  std::to_string(count) + " robots");
        // keysOf is called in the robots' order, so held[k] belongs to robot k + 1, as
        // advanceTeam's contacts[k] does.
        std::vector<DriveKeys> held;
        for (const py::handle word : sequence) held.push_back(keys_.keysOf(word));
        return held;
    }

    static long long stepCountOf(py::handle steps) {
        // Python's bool is a subclass of int, so True would pass the first test and run one step.
        if (!PyLong_Check(steps.ptr()) || PyBool_Check(steps.ptr()))
            throw py::type_error("steps must be an int, not " +
                                 std::string(Py_TYPE(steps.ptr())->tp_name));
        const long long count = PyLong_AsLongLong(steps.ptr());
        // PyLong_AsLongLong returns -1 on overflow, which is also a valid value; the pending
        // Python error tells the two apart. It is cleared so that the message below replaces it.
        if (PyErr_Occurred()) {
            PyErr_Clear();
            throw py::value_error("steps must be at most 2**63-1");
        }
        if (count < 0)
            throw py::value_error("steps must not be negative, not " + std::to_string(count));
        return count;
    }

    // `count` steps of the team with `held`; the steps each robot collided in.
    py::object runTeam(const std::vector<DriveKeys>& held, long long count) {
        const Busy busy(busy_);
        std::vector<Contact> contacts(held.size());
        py::array_t<long long> collisions(py::ssize_t(held.size()));
        // The counts are gathered in a plain vector, which can be written while the interpreter is
        // released, and copied into the numpy array once the run is over.
        std::vector<long long> counts(held.size(), 0);
        for (long long done = 0; done < count;) {
            const long long chunk = std::min(count - done, STEPS_BETWEEN_SIGNAL_CHECKS);
            {
                const py::gil_scoped_release release;
                for (long long i = 0; i < chunk; ++i) {
                    world_->advanceTeam(STEP_SECONDS, held.data(), contacts.data(), threads_.get());
                    for (std::size_t k = 0; k < held.size(); ++k) counts[k] += contacts[k].any();
                }
                // Copied once a chunk rather than once a step, which saves up to 255 copies. It
                // cannot wait for the end of the run: a signal may end it after any chunk, and the
                // rows must then match the world.
                team_.refresh(*world_);
            }
            done += chunk;
            steps_ += chunk;
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        for (std::size_t k = 0; k < held.size(); ++k) collisions.mutable_at(k) = counts[k];
        return std::move(collisions);
    }

    void tellWheels() { ::tellWheels(*world_, toldWheels_); }

    const std::unique_ptr<RobotWorld> world_;
    long long steps_ = 0;
    std::vector<StartPose> starts_;
    TeamRows team_;
    KeyWords keys_;
    std::atomic<bool> busy_{false};
    std::vector<std::uint8_t> blocked_;
    float toldWheels_[2][2] = {};
    // What steps a team's robots side by side: threadCount_ of them, none for one.
    int threadCount_ = 1;
    // Declared after world_ and threadCount_ because the copying constructor builds it from both,
    // and members are initialised in the order of their declaration, whatever order the
    // initialiser list has.
    std::unique_ptr<TeamThreads> threads_;
};

// Another's world, read only: an exploration episode's. It keeps the world alive, and goes on
// showing it as its owner steps it; the wheels as told are those of when they were last asked. A
// team's comes with the rows its owner refreshes after every step.
class WorldView {
  public:
    WorldView(std::shared_ptr<const RobotWorld> world, std::shared_ptr<const TeamRows> team)
        : world_(std::move(world)), team_(std::move(team)) {}

    const RobotWorld& world() const { return *world_; }
    const TeamRows* team() const { return team_.get(); }
    // Worked out at each request, since the owner steps the world without telling this view. The
    // result goes into one buffer, so asking again also changes the arrays handed out before.
    const float* toldWheels() {
        if (!world_->realism.odometryNoise()) return &world_->leftWheel.x;
        tellWheels(*world_, toldWheels_);
        return toldWheels_[0];
    }
    const std::vector<std::uint8_t>& blocked() {
        if (blocked_.empty()) blocked_ = blockedCells(*world_);
        return blocked_;
    }

  private:
    // Held as a share and not replaced, so the memory behind the arrays outlives the episode's own
    // hold on this world.
    const std::shared_ptr<const RobotWorld> world_;
    const std::shared_ptr<const TeamRows> team_;
    std::vector<std::uint8_t> blocked_;
    float toldWheels_[2][2] = {};
};

// The wheels' view: rows left and right, columns x and y.
py::array wheelsView(py::handle owner, const RobotWorld& w, const float* data) {
    // The address tells which storage is viewed. In the world the wheels are separate fields, so
    // the row stride is the distance measured between them; in the told buffer the rows are
    // packed, two floats or 8 bytes apart.
    const py::ssize_t between = data == &w.leftWheel.x
                                    ? reinterpret_cast<const char*>(&w.rightWheel) -
                                          reinterpret_cast<const char*>(&w.leftWheel)
                                    : py::ssize_t(2 * sizeof(float));
    return readOnlyView(owner, py::dtype::of<float>(), {2, 2},
                        {between, py::ssize_t(sizeof(float))}, data);
}

py::array rangesView(py::handle owner, const std::array<double, FAN_RAY_COUNT>& ranges) {
    return readOnlyView(owner, py::dtype::of<double>(), {FAN_RAY_COUNT},
                        {py::ssize_t(sizeof(double))}, ranges.data());
}

// A team's rows, which its World or episode refreshes after every step; null for a robot alone.
const TeamRows* teamOf(const World& world) {
    // The null pointer is what the properties below test to choose between a team's rows and the
    // lone robot's own fields.
    return world.isTeam() ? &world.team() : nullptr;
}
const TeamRows* teamOf(const WorldView& view) {
    return view.team();
}

// A team's views, one row a robot: (robots, 133) ranges, (robots, 2, 2) wheels, (robots, 2)
// speeds.

py::array teamRangesView(py::handle owner, const RobotWorld& w, const double* rows) {
    // Strides are in bytes: with 133 rays of 8 bytes, one robot's row begins 1064 bytes after the
    // last.
    const py::ssize_t d = sizeof(double);
    return readOnlyView(owner, py::dtype::of<double>(), {w.robotCount(), FAN_RAY_COUNT},
                        {d * FAN_RAY_COUNT, d}, rows);
}

py::array teamWheelsView(py::handle owner, const RobotWorld& w, const float* rows) {
    // The strides are 16, 8 and 4 bytes, for robot, wheel and coordinate. The right wheel's y of
    // robot 2 is thus at 16 + 8 + 4 = 28 bytes, the float at index 7, where TeamRows::refresh puts
    // it.
    const py::ssize_t f = sizeof(float);
    return readOnlyView(owner, py::dtype::of<float>(), {w.robotCount(), 2, 2}, {4 * f, 2 * f, f},
                        rows);
}

const char* const WORLD_DOC =
    R"(The simulated world of a robot, or a team, on a map, stepped from Python.

World(map, *, occupancy=False, start=None, seed=1, range_noise=0, odometry_noise=0, slip=0,
      walls="spec", robots=1, starts=None, threads=1)

map: a path (str, bytes or os.PathLike) to a map image in any format the programs read, loaded
with their limits; with occupancy=True an occupancy image or map-server YAML file, converted as
robotnav-headless --occupancy converts it (dark = occupied, unknown cells blocked). A map that
cannot be loaded raises OSError (a reason of the system's: missing, unreadable) or ValueError
(anything else), with the runner's message.
start: None (the default start), "random" (a free start drawn from seed), "X,Y,DEG" as --start
takes it, or (x, y, degrees). A given or drawn start on an obstacle raises ValueError; a blocked
default start gives a RuntimeWarning.
range_noise (a sigma from 0 to 0.2, or (sigma, proportional from 0 to 1)) and odometry_noise (0
to 1 per unit driven) are noise on what ranges and wheels tell, as robotnav-headless's
--range-noise and --odometry-noise; slip (0 to 1) scales each wheel's advance by 1 + a Gaussian
of it; walls "hold" undoes a move that collides. Every draw is keyed by seed, the step and the
ray, so a clone goes on with the same noise.

The arrays are read-only numpy views of the world's own memory, live as it steps, and keep the
world alive: ranges (133 float64, the last sensor fan, first ray on the left wheel's side, as a
controller is told them: with the range noise), wheels ((2, 2) float32: rows left and right
wheel, columns x and y; with the odometry's drift), true_ranges and true_wheels (the same without
noise), speeds (2 float32: left,
right), learnt ((height, width) uint8 marks: 0 unknown, 2 seen free, 3 crossed by the axle, 8 seen
blocked; rows top first like the map image). blocked ((height, width) bool, top row first) is the
map's obstacle cells, made once.

robots: a team of 1 to 256 robots learning into one grid (robotnav-headless --robots), each
robot drawing its own noise and slip as the runner's robots do; walls "hold" undoes a robot's
move that collides, with a wall or another robot. threads (1 to the processors this process may
use) steps a team's robots side by side, as --threads does, to the same bytes. starts: a list of
one start a robot, each as start takes it; or
start="random" draws them all from seed; with neither, robot 1 stands at the default start and
the others are drawn. A team's step and run take a list of one key word a robot; step returns a
(robots,) bool array of the robots that collided, run a (robots,) int64 array of the steps each
collided in. A team's ranges and true_ranges are (robots, 133), wheels and true_wheels (robots,
2, 2) and speeds (robots, 2), robot 1 first: read-only arrays the world refreshes after every
step; starts gives every robot's start.)";

const char* const WORLD_VIEW_DOC =
    R"(An exploration episode's world, read only: the arrays of World (ranges, true_ranges, wheels,
true_wheels, speeds, learnt, blocked), width, height, steps and robots, live as the episode steps
(a team's in rows of one robot each, as a team's World has them). A reset begins another episode
in another world: this one keeps showing the episode it was taken from.)";

// The arrays and sizes of a world, for World and for WorldView.
template <class Holder>
void defineState(py::class_<Holder>& holder) {
    // Works for any holder with world(), toldWheels() and blocked() and an overload of teamOf.
    // Each read of a property makes a new array object over the same memory, with the Python
    // object itself as owner.
    holder
        .def_property_readonly("ranges",
                               [](py::object self) {
                                   const Holder& h = self.cast<const Holder&>();
                                   if (const auto* team = teamOf(h))
                                       return teamRangesView(self, h.world(),
                                                             team->toldRangeRows());
                                   return rangesView(self, h.world().toldRanges());
                               })
        .def_property_readonly("true_ranges",
                               [](py::object self) {
                                   const Holder& h = self.cast<const Holder&>();
                                   if (const auto* team = teamOf(h))
                                       return teamRangesView(self, h.world(), team->ranges.data());
                                   return rangesView(self, h.world().rayRanges);
                               })
        .def_property_readonly("wheels",
                               [](py::object self) {
                                   // Not const, unlike the holders in the other range and wheel
                                   // properties: WorldView fills its own buffer when asked for the
                                   // told wheels.
                                   Holder& h = self.cast<Holder&>();
                                   if (const auto* team = teamOf(h))
                                       return teamWheelsView(self, h.world(),
                                                             team->toldWheelRows());
                                   return wheelsView(self, h.world(), h.toldWheels());
                               })
        .def_property_readonly("true_wheels",
                               [](py::object self) {
                                   const Holder& h = self.cast<const Holder&>();
                                   if (const auto* team = teamOf(h))
                                       return teamWheelsView(self, h.world(), team->wheels.data());
                                   const RobotWorld& w = h.world();
                                   // Passing the address of the world's own wheel makes wheelsView
                                   // use the stride between the two fields.
                                   return wheelsView(self, w, &w.leftWheel.x);
                               })
        .def_property_readonly(
            "speeds",
            [](py::object self) {
                const Holder& h = self.cast<const Holder&>();
                const RobotWorld& w = h.world();
                if (const auto* team = teamOf(h))
                    return readOnlyView(
                        self, py::dtype::of<float>(), {w.robotCount(), 2},
                        {py::ssize_t(2 * sizeof(float)), py::ssize_t(sizeof(float))},
                        team->speeds.data());
                // The two speeds are separate fields of the robot, so the stride is measured
                // between them instead of being taken as one float.
                const py::ssize_t between = reinterpret_cast<const char*>(&w.rightSpeed) -
                                            reinterpret_cast<const char*>(&w.leftSpeed);
                return readOnlyView(self, py::dtype::of<float>(), {2}, {between}, &w.leftSpeed);
            })
        .def_property_readonly(
            "learnt",
            [](py::object self) {
                // The negative row stride turns the grid over without a copy. With 3 rows of 4
                // cells the view starts at cell 8, and its rows begin at cells 8, 4 and 0.
                const MarkGrid& grid = self.cast<const Holder&>().world().known;
                // Stored bottom row first: the view starts at the top row and walks down.
                return readOnlyView(self, py::dtype::of<std::uint8_t>(), {grid.height, grid.width},
                                    {-py::ssize_t(grid.width), 1},
                                    grid.cells.data() + std::size_t(grid.height - 1) * grid.width);
            })
        .def_property_readonly("blocked",
                               [](py::object self) {
                                   // These cells were already written top row first, so the stride
                                   // is positive here, unlike in learnt. Their bytes are 1 or 0,
                                   // which numpy can read as bools directly.
                                   Holder& world = self.cast<Holder&>();
                                   const std::vector<std::uint8_t>& cells = world.blocked();
                                   const RobotWorld& w = world.world();
                                   return readOnlyView(self, py::dtype::of<bool>(),
                                                       {w.height, w.width},
                                                       {py::ssize_t(w.width), 1}, cells.data());
                               })
        .def_property_readonly("width", [](const Holder& h) { return h.world().width; })
        .def_property_readonly("height", [](const Holder& h) { return h.world().height; });
}

}  // namespace

// Takes only a real bool rather than Python's notion of truth, by which a non-empty string such as
// \"False\" would count as true.
bool flagOf(py::handle value, const char* name) {
    if (!PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be True or False, not " +
                             Py_TYPE(value.ptr())->tp_name);
    return value.ptr() == Py_True;
}

py::array readOnlyView(py::handle owner, const py::dtype& type, std::vector<py::ssize_t> shape,
                       std::vector<py::ssize_t> strides, const void* data) {
    // Given a base object, pybind11 makes the array refer to `data` and hold a reference to
    // `owner`; without one it would copy the data, and the array would no longer follow the world.
    py::array view(type, std::move(shape), std::move(strides), data, owner);
    // pybind11 leaves an array over such an owner writeable, so the flag is cleared by hand.
    // Otherwise Python code could change the world's state through the view.
    py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return view;
}

// Turns a Python path into bytes, loads the map and translates a failure into the Python exception
// that fits: TypeError for something that is no path, OSError when the load reports a system
// error, ValueError otherwise. The caller owns the returned map.
std::unique_ptr<SensorImage> loadMapOrRaise(py::handle path, bool occupancy) {
    PyObject* name = PyOS_FSPath(path.ptr());
    if (!name) {
        PyErr_Clear();
        throw py::type_error("map must be a path (str, bytes or os.PathLike), not " +
                             std::string(Py_TYPE(path.ptr())->tp_name));
    }
    // PyOS_FSPath returns a new reference, which this object takes over. It keeps `name` alive for
    // the uses below and serves as the filename in an OSError.
    const py::object fsName = py::reinterpret_steal<py::object>(name);
    // A bytes path is used as it is, through a second reference; a str is encoded as Python
    // encodes file names. If that fails the handle is null and Python's error is already set, so
    // it is only passed on.
    py::bytes encoded = PyBytes_Check(name)
                            ? py::reinterpret_borrow<py::bytes>(name)
                            : py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(name));
    if (!encoded) throw py::error_already_set();
    const std::string text = encoded;
    // A C string ends at its first null byte, so such a path could be cut short and name a
    // different file.
    if (text.find('\0') != std::string::npos)
        throw py::value_error("map: embedded null byte in the path");
    MapLoad load = loadMap(text, occupancy);
    if (!load.map) {
        // A system error becomes an OSError carrying its errno. The filename is added as a third
        // argument only when the reason does not name the file already, since Python appends it to
        // the text of the message.
        if (load.systemError != 0) {
            // OSError(errno, message[, filename]) makes the subclass of the errno, such as
            // FileNotFoundError.
            const py::object error = py::reinterpret_steal<py::object>(
                load.namedInReason ? PyObject_CallFunction(PyExc_OSError, "is", load.systemError,
                                                           load.problem.c_str())
                                   : PyObject_CallFunction(PyExc_OSError, "isO", load.systemError,
                                                           load.problem.c_str(), fsName.ptr()));
            if (!error) throw py::error_already_set();
            // Raised under the type of the object just made, which may be a subclass of OSError,
            // so that Python's except clauses for that subclass match.
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
            throw py::error_already_set();
        }
        throw py::value_error(load.problem);
    }
    if (!load.notice.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, load.notice.c_str(), 1) != 0)
        throw py::error_already_set();
    return std::move(load.map);
}

void bindWorld(py::module_& module) {
    py::class_<World> world(module, "World", WORLD_DOC);
    // The eleven parameters are all plain handles, so the compiler would not notice two of them
    // swapped: the names here must stay in the order of World's constructor. Everything after the
    // map has to be given by name.
    world
        .def(py::init<py::handle, py::handle, py::handle, py::handle, py::handle, py::handle,
                      py::handle, py::handle, py::handle, py::handle, py::handle>(),
             py::arg("map"), py::kw_only(), py::arg("occupancy") = false,
             py::arg("start") = py::none(), py::arg("seed") = 1, py::arg("range_noise") = 0,
             py::arg("odometry_noise") = 0, py::arg("slip") = 0, py::arg("walls") = "spec",
             py::arg("robots") = 1, py::arg("starts") = py::none(), py::arg("threads") = 1)
        .def("step", &World::step, py::arg("keys") = "",
             "Runs one step of 0.01 s with `keys` held (the drive files' words: \"uo\", \"l\", "
             "\"-\" "
             "or \"\" for none), exactly as robotnav-headless steps. Returns whether it collided.")
        .def("run", &World::run, py::arg("keys"), py::arg("steps"),
             "Runs `steps` steps with `keys` held, the interpreter let go meanwhile (Ctrl-C is "
             "heard every few milliseconds). Returns how many of them collided.")
        .def("clone", &World::clone,
             "An independent copy of the world as it stands: the same steps lead both to the "
             "same states to the bit.")
        .def_property_readonly("steps", &World::steps, "Steps run so far.")
        .def_property_readonly(
            "time", [](const World& world) { return double(world.steps()) * SECONDS_PER_STEP; },
            "Simulated seconds so far: steps x 0.01, as the runner counts them.")
        .def_property_readonly(
            "start", [](const World& world) { return startTuple(world.start()); },
            "The start the robot (robot 1 of a team) was put at: (x, y, degrees).")
        .def_property_readonly(
            "starts",
            [](const World& world) {
                // A new list is built at each read, so changing it in Python leaves the world's
                // record of its starts alone.
                py::list starts;
                for (const StartPose& pose : world.starts()) starts.append(startTuple(pose));
                return starts;
            },
            "Every robot's start, robot 1 first: a list of (x, y, degrees).")
        .def_property_readonly(
            "robots", [](const World& world) { return world.world().robotCount(); },
            "How many robots the world holds.")
        .def_property_readonly("threads", &World::threads,
                               "How many threads step a team's robots, the caller's included.");
    defineState(world);

    py::class_<WorldView> view(module, "WorldView", WORLD_VIEW_DOC);
    // The view has no step counter of its own, so it reads the world's, which goes on as the owner
    // steps it.
    view.def_property_readonly(
        "steps", [](const WorldView& view) { return view.world().stepCount; }, "Steps run so far.");
    view.def_property_readonly(
        "robots", [](const WorldView& view) { return view.world().robotCount(); },
        "How many robots the world holds.");
    defineState(view);
}

py::object worldView(std::shared_ptr<const RobotWorld> world,
                     std::shared_ptr<const TeamRows> team) {
    // The Python object takes over both shares, so whoever made it can move on to another world
    // without disturbing it. For a robot alone `team` has to be null, since that is what makes the
    // properties give the unstacked shapes.
    return py::cast(WorldView(std::move(world), std::move(team)));
}
