#include "python/start_choice.h"

#include <cmath>
#include <string>

#include "image/printable_text.h"

namespace py = pybind11;

namespace {

std::string typeName(py::handle value) {
    return Py_TYPE(value.ptr())->tp_name;
}

bool isInt(py::handle value) {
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
    if (!index) {
        PyErr_Clear();
        throw py::type_error("seed must be an int from 0 to 2**64-1, not " + typeName(seed));
    }
    const unsigned long long value = PyLong_AsUnsignedLongLong(index.ptr());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error("seed must be an int from 0 to 2**64-1");
    }
    return value;
}

py::tuple startTuple(const StartPose& pose) {
    return py::make_tuple(pose.x, pose.y, pose.degrees);
}
