/*
 * Checks values coming from Python and turns them into plain C++ ones, raising a Python exception
 * that names the argument and quotes what was given. Types are checked before values, so that a
 * conversion cannot quietly change a wrong argument into an acceptable one. Numbers too large for
 * the C++ type are steered into the ordinary range messages instead of surfacing as overflow
 * errors. Two helpers at the end serve the environments differently: one refuses a batch too big
 * for memory, the other copies an overlay into an array.
 */
#include "python/episode_arguments.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "python/episode_batch.h"
#include "python/explore_episode.h"
#include "python/start_choice.h"
#include "session/decimal_seconds.h"
#include "session/run_choices.h"

namespace py = pybind11;

namespace {

// Python's bool is a subclass of int, so True would pass PyLong_Check without the last test.
bool isNumber(py::handle value) {
    return (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) && !PyBool_Check(value.ptr());
}

// Written as Python prints a tuple, with the trailing comma for a single extent: {3} gives "(3,)"
// and {2, 4} gives "(2, 4)".
std::string shapeText(const std::vector<std::size_t>& shape) {
    std::string text = "(";
    for (std::size_t d = 0; d < shape.size(); ++d)
        text += (d ? ", " : "") + std::to_string(shape[d]);
    return text + (shape.size() == 1 ? ",)" : ")");
}

// Element `flat` of an array of `shape` as numpy indexes it: "[3]", "[1, 2]".
std::string indexText(std::size_t flat, const std::vector<std::size_t>& shape) {
    // The last axis varies fastest, so it is peeled off first. For flat 5 in shape {2, 3}, 5 % 3
    // gives 2 and 5 / 3 leaves 1, hence "[1, 2]". No extent may be 0, which holds when the element
    // exists.
    std::vector<std::size_t> at(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        at[d] = flat % shape[d];
        flat /= shape[d];
    }
    std::string text = "[";
    for (std::size_t d = 0; d < at.size(); ++d) text += (d ? ", " : "") + std::to_string(at[d]);
    return text + "]";
}

}  // namespace

std::string typeName(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

long long episodeStepsOf(py::handle seconds) {
    if (!isNumber(seconds))
        throw py::type_error("seconds must be a number, not " + typeName(seconds));
    // The runner's --seconds rule, on the number as Python writes it: seconds=0.145 runs the
    // steps of --seconds 0.145.
    const std::string text = PyLong_Check(seconds.ptr()) ? py::str(seconds).cast<std::string>()
                                                         : secondsText(seconds.cast<double>());
    long long steps = 0;
    // A time that reads well but amounts to no whole step is refused with the same message as one
    // that does not read.
    if (!readRunSteps(text, steps).empty() || steps < 1)
        throw py::value_error("seconds must be from 0.005 (one step) to " +
                              std::string(MAX_WHOLE_DIGITS, '9') + ", not " +
                              py::repr(seconds).cast<std::string>());
    return steps;
}

double collisionPenaltyOf(py::handle penalty) {
    if (!isNumber(penalty))
        throw py::type_error("collision_penalty must be a number, not " + typeName(penalty));
    const double value = penalty.cast<double>();
    // Stated as what must hold and then negated, so NaN and the infinities are refused along with
    // negative numbers.
    if (!(std::isfinite(value) && value >= 0.0))
        throw py::value_error("collision_penalty must be a finite number of at least 0");
    return value;
}

// Accepts whatever offers Python's __index__, which lets numpy integers in and keeps floats out.
// The range is spelled out in the message, so a change of ACTION_COUNT must change that text too.
int actionOf(py::handle action, const std::string& name) {
    const std::string rule = name + " must be an int from 0 to 8, not ";
    if (PyBool_Check(action.ptr()) || !PyIndex_Check(action.ptr()))
        throw py::type_error(rule + typeName(action));
    // PyNumber_Index returns a new reference, so it is stolen here; borrowing it would leak it.
    const py::int_ index = py::reinterpret_steal<py::int_>(PyNumber_Index(action.ptr()));
    if (!index) {
        // An array of more than one element, say.
        PyErr_Clear();
        throw py::type_error(rule + typeName(action));
    }
    long long value = PyLong_AsLongLong(index.ptr());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        // An int such as 2**70 does not fit a long long. Its pending error is cleared and -1
        // stands in for it, so that it meets the range message below, which quotes the original
        // value.
        value = -1;
    }
    if (value < 0 || value >= ACTION_COUNT)
        throw py::value_error(rule + py::repr(action).cast<std::string>());
    return int(value);
}

std::vector<std::int64_t> actionsOf(py::handle actions, std::size_t n,
                                    const std::vector<std::size_t>& shape) {
    const std::vector<std::size_t> expected = shape.empty() ? std::vector<std::size_t>{n} : shape;
    const py::array array = py::array::ensure(actions);
    if (!array) {
        PyErr_Clear();
        throw py::type_error("actions must be an array of ints, not " + typeName(actions));
    }
    // Checked before any conversion, because the forced cast further down would turn 1.7 into 1.
    // Bools are refused here too, as their kind is 'b'.
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("actions must be ints (0 to 8), not " +
                             py::str(array.dtype()).cast<std::string>());
    // The number of axes is compared first and the loop stops at the first mismatch, so no axis
    // the array lacks is asked for.
    bool fits = std::size_t(array.ndim()) == expected.size();
    for (std::size_t d = 0; fits && d < expected.size(); ++d)
        fits = std::size_t(array.shape(py::ssize_t(d))) == expected[d];
    if (!fits)
        throw py::value_error("actions must have the shape " + shapeText(expected) + ", not " +
                              py::str(py::getattr(array, "shape")).cast<std::string>());
    const std::size_t count = std::size_t(array.size());
    // Unsigned actions are read as such: 2**63 is no negative number.
    const auto chosenOf = [&](auto values) {
        // Both casts below ask for C order, so the flat index walks the elements row by row even
        // for a transposed or sliced array, which is the order indexText assumes.
        std::vector<std::int64_t> chosen(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto value = values.data()[i];
            bool negative = false;
            if constexpr (std::is_signed_v<decltype(value)>) negative = value < 0;
            if (negative || value >= decltype(value)(ACTION_COUNT))
                throw py::value_error("actions must be from 0 to 8: actions" +
                                      indexText(i, expected) + " is " + std::to_string(value));
            chosen[i] = std::int64_t(value);
        }
        return chosen;
    };
    if (kind == 'u')
        return chosenOf(
            py::array_t<std::uint64_t, py::array::forcecast | py::array::c_style>(array));
    return chosenOf(py::array_t<std::int64_t, py::array::forcecast | py::array::c_style>(array));
}

std::size_t countOf(py::handle value, const char* name, long long least, long long most) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an int, not " + typeName(value));
    const long long count = PyLong_AsLongLong(value.ptr());
    // On overflow the count is -1, which falls below any least of 0 or more and so ends in the
    // range message. A negative least would break this.
    if (PyErr_Occurred()) PyErr_Clear();
    if (count < least || count > most)
        throw py::value_error(std::string(name) + " must be from " + std::to_string(least) +
                              " to " + std::to_string(most) + ", not " +
                              py::repr(value).cast<std::string>());
    return std::size_t(count);
}

// An empty result means that no seeds were given, which a caller must tell apart from a list of n.
// n must be at least 1, or n - 1 wraps.
std::vector<std::uint64_t> batchSeedsOf(py::handle seed, std::size_t n) {
    std::vector<std::uint64_t> seeds;
    if (seed.is_none()) return seeds;
    if (PyIndex_Check(seed.ptr()) && !PyBool_Check(seed.ptr())) {
        // One seed: episode i gets seed + i, as vector environments seed them.
        const std::uint64_t first = seedOf(seed);
        // Compared by subtraction because first + (n - 1) could itself wrap. With n = 4 the
        // largest seed allowed is 2**64-4, and the last episode then gets 2**64-1.
        if (first > std::numeric_limits<std::uint64_t>::max() - (n - 1))
            throw py::value_error("seed must be at most 2**64-" + std::to_string(n) +
                                  ", so that the last episode's seed + " + std::to_string(n - 1) +
                                  " is at most 2**64-1");
        for (std::size_t i = 0; i < n; ++i) seeds.push_back(first + i);
    } else if (PySequence_Check(seed.ptr()) && !PyUnicode_Check(seed.ptr())) {
        const py::sequence list = py::reinterpret_borrow<py::sequence>(seed);
        if (list.size() != n)
            throw py::value_error("seed takes one int or " + std::to_string(n) + " of them, not " +
                                  std::to_string(list.size()));
        for (const py::handle item : list) seeds.push_back(seedOf(item));
    } else {
        throw py::type_error("seed must be None, an int or a sequence of ints, not " +
                             typeName(seed));
    }
    return seeds;
}

// The ids keep the order given, since the k-th one goes with the k-th row of actions.
std::vector<std::size_t> idsOf(py::handle envIds, std::size_t n) {
    const py::array array = py::array::ensure(envIds);
    // A str is named explicitly because numpy makes an array of it without complaint.
    if (!array || PyUnicode_Check(envIds.ptr())) {
        PyErr_Clear();
        throw py::type_error("env_ids must be an array of ints, not " + typeName(envIds));
    }
    const char kind = array.dtype().kind();
    // An empty list becomes an array of floats in numpy, so the kind is not held against an empty
    // array; it goes on to the clearer message below.
    if (array.ndim() != 1 || (kind != 'i' && kind != 'u' && array.shape(0) > 0))
        throw py::type_error("env_ids must be a 1-d array of ints, not " +
                             py::str(array.dtype()).cast<std::string>() + " of shape " +
                             py::str(py::getattr(array, "shape")).cast<std::string>());
    if (array.shape(0) == 0) throw py::value_error("env_ids must name an environment");
    const py::array_t<std::int64_t, py::array::forcecast> values(array);
    std::vector<std::size_t> ids;
    std::vector<char> named(n, 0);
    for (py::ssize_t k = 0; k < values.shape(0); ++k) {
        const std::int64_t id = values.data()[k];
        // An unsigned id of 2**63 or more turns negative in the cast and is caught by the first
        // test. The message quotes the array as given, so the user sees the original number.
        if (id < 0 || std::size_t(id) >= n)
            throw py::value_error("env_ids must be from 0 to " + std::to_string(n - 1) +
                                  ": env_ids[" + std::to_string(k) + "] is " +
                                  py::repr(array[py::int_(k)]).cast<std::string>());
        // A repeated id would let the second action overwrite the first in the environment's only
        // slot and queue the same episode twice.
        if (named[std::size_t(id)])
            throw py::value_error("env_ids names environment " + std::to_string(id) + " twice");
        named[std::size_t(id)] = 1;
        ids.push_back(std::size_t(id));
    }
    return ids;
}

// A warnings filter can turn the warning into an exception, which PyErr_WarnEx reports as nonzero
// and which must then be passed on. Level 2 attributes the warning to the caller of the Python
// function being run.
void warnOf(const std::string& warning) {
    if (!warning.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 2) != 0)
        throw py::error_already_set();
}

void refuseBeyondMemory(std::size_t n, std::size_t bytes, const SensorImage& map) {
    // Multiplied as doubles because the integer product could wrap and look small. 1000 episodes
    // of 8,000,000 bytes make 8e9, shown as "8.0 GB" and "8000 kB each".
    const double need = double(n) * double(bytes);
    const std::uint64_t limit = memoryLimit();
    if (need <= double(limit)) return;
    const auto gigabytes = [](double amount) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f GB", amount / 1e9);
        return std::string(text);
    };
    PyErr_SetString(PyExc_MemoryError,
                    (std::to_string(n) + " episodes of this " + std::to_string(map.width) + " x " +
                     std::to_string(map.height) + " map need about " + gigabytes(need) +
                     " once reset (" + std::to_string(bytes / 1000) + " kB each), more than the " +
                     gigabytes(double(limit)) + " of memory this process may have")
                        .c_str());
    throw py::error_already_set();
}

// The copy runs for the length of rgb, so that must be exactly height * width * 3 bytes, rows from
// the first on.
py::array_t<std::uint8_t> overlayArray(int width, int height,
                                       const std::vector<std::uint8_t>& rgb) {
    py::array_t<std::uint8_t> image({height, width, 3});
    std::copy(rgb.begin(), rgb.end(), image.mutable_data());
    return image;
}
