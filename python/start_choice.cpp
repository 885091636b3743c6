#include "python/start_choice.h"

#include <cmath>
#include <string>

#include "image/printable_text.h"
#include "world/robot_world.h"

namespace py = pybind11;

namespace {

std::string typeName(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

bool isInt(py::handle value) {
    // Python's bool is a subclass of int, so True would otherwise pass as 1.
    return PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr());
}

bool isNumber(py::handle value) {
    return isInt(value) || PyFloat_Check(value.ptr());
}

}  // namespace

StartChoice startChoiceOf(py::handle start) {
    StartChoice choice;
    if (start.is_none()) return choice;
    if (PyUnicode_Check(start.ptr())) {
        const std::string text = start.cast<std::string>();
        const std::string problem = parseStart(text, choice);
        if (!problem.empty())
            throw py::value_error("start '" + printableText(text) + "': " + problem);
        return choice;
    }
    if (!PySequence_Check(start.ptr()) || PyBytes_Check(start.ptr()))
        throw py::type_error(
            "start must be None, \"random\", \"X,Y,DEG\" or (x, y, degrees), not " +
            typeName(start));
    const py::sequence numbers = py::reinterpret_borrow<py::sequence>(start);
    if (numbers.size() != 3)
        throw py::value_error("start (x, y, degrees) takes 3 numbers, not " +
                              std::to_string(numbers.size()));
    double values[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const py::object item = numbers[i];
        if (!isNumber(item))
            throw py::type_error("start (x, y, degrees) takes numbers, not " + typeName(item));
        // An int too large for a double overflows: not a place in the world either.
        values[i] = PyFloat_AsDouble(item.ptr());
        if (PyErr_Occurred()) {
            PyErr_Clear();
            values[i] = NAN;
        }
        if (!std::isfinite(values[i]))
            throw py::value_error("start (x, y, degrees) takes finite numbers");
    }
    choice.given = true;
    choice.pose = {values[0], values[1], values[2]};
    return choice;
}

std::uint64_t seedOf(py::handle seed) {
    if (PyBool_Check(seed.ptr()) || !PyIndex_Check(seed.ptr()))
        throw py::type_error("seed must be an int from 0 to 2**64-1, not " + typeName(seed));
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(seed.ptr()));
    // Having an index slot is no promise that it works: a numpy array of several elements passes
    // the check above and fails here.
    if (!index) {
        PyErr_Clear();
        throw py::type_error("seed must be an int from 0 to 2**64-1, not " + typeName(seed));
    }
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.ptr());
    // The value returned on failure has all bits set, which is also the valid seed 2**64-1, so
    // only the error indicator tells them apart.
    if (PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error("seed must be an int from 0 to 2**64-1");
    }
    return value;
}

py::tuple startTuple(const StartPose& pose) {
    return py::make_tuple(pose.x, pose.y, pose.degrees);
}

int robotsOf(py::handle robots) {
    if (!PyLong_Check(robots.ptr()) || PyBool_Check(robots.ptr()))
        throw py::type_error("robots must be an int, not " +
                             std::string(Py_TYPE(robots.ptr())->tp_name));
    const long long count = PyLong_AsLongLong(robots.ptr());
    if (PyErr_Occurred()) PyErr_Clear();
    if (count < 1 || count > MAX_ROBOTS)
        throw py::value_error("robots must be from 1 to " + std::to_string(MAX_ROBOTS) + ", not " +
                              py::str(robots).cast<std::string>());
    return int(count);
}

std::vector<StartChoice> teamStartChoicesOf(py::handle start, py::handle starts, int robots) {
    if (starts.is_none()) {
        if (start.is_none()) return {};
        const StartChoice choice = startChoiceOf(start);
        if (robots > 1 && !choice.random)
            throw py::value_error("start names one robot's start; give a team of " +
                                  std::to_string(robots) +
                                  " starts=, one a robot, or "
                                  "start=\"random\"");
        return {choice};
    }
    if (!start.is_none()) throw py::value_error("give start or starts, not both");
    if (!PyList_Check(starts.ptr()) && !PyTuple_Check(starts.ptr()))
        throw py::type_error("starts must be a list or tuple, not " +
                             std::string(Py_TYPE(starts.ptr())->tp_name));
    const py::sequence sequence = py::reinterpret_borrow<py::sequence>(starts);
    if (py::ssize_t(sequence.size()) != robots)
        throw py::value_error(std::to_string(sequence.size()) + " starts given for " +
                              std::to_string(robots) + " robots: give one for each");
    std::vector<StartChoice> choices;
    for (const py::handle item : sequence) choices.push_back(startChoiceOf(item));
    return choices;
}
