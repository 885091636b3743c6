/*
 * Turns the Python noise, slip and wall settings into a Realism, checking each value's type before
 * its range so that the exception names the offending argument. Every number passes through one
 * helper, which takes the upper limit from its caller. The seed is not set here.
 */
#include "python/realism_choice.h"

#include <cmath>
#include <string>

namespace py = pybind11;

namespace {

// A number (int or float, not bool) within [0, max], named `name` in the refusal.
double sigmaOf(py::handle value, const std::string& name, double max) {
    // bool is a subclass of int in Python, so True would pass as 1 if it were not turned away
    // first.
    if (PyBool_Check(value.ptr()) || !(PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())))
        throw py::type_error(name + " must be a number, not " + Py_TYPE(value.ptr())->tp_name);
    // An int too large for a double is out of range too.
    double number = PyFloat_AsDouble(value.ptr());
    // -1.0 is also an honest result, so only a pending Python error marks a failure. That error is
    // cleared, and the infinite value put in its place fails the range check below, giving the
    // usual ValueError instead of an OverflowError.
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        number = HUGE_VAL;
    }
    const std::string range = outsideRange(number, max);
    if (!range.empty())
        throw py::value_error(name + " must be " + range + ", not " +
                              py::repr(value).cast<std::string>());
    return number;
}

}  // namespace

Realism realismOf(py::handle rangeNoise, py::handle odometryNoise, py::handle slip,
                  py::handle walls) {
    Realism realism;
    // Only a tuple or a list counts as a pair; anything else goes to sigmaOf as a single number,
    // which leaves the proportional term at its default.
    if (PyTuple_Check(rangeNoise.ptr()) || PyList_Check(rangeNoise.ptr())) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(rangeNoise);
        if (pair.size() != 2)
            throw py::value_error("range_noise takes a sigma or (sigma, proportional), not " +
                                  py::repr(rangeNoise).cast<std::string>());
        realism.rangeSigma = sigmaOf(pair[0], "range_noise's sigma", MAX_RANGE_SIGMA);
        realism.rangeProportional =
            sigmaOf(pair[1], "range_noise's proportional term", MAX_RANGE_PROPORTIONAL);
    } else {
        realism.rangeSigma = sigmaOf(rangeNoise, "range_noise", MAX_RANGE_SIGMA);
    }
    realism.odometrySigma = sigmaOf(odometryNoise, "odometry_noise", MAX_ODOMETRY_SIGMA);
    realism.slipSigma = sigmaOf(slip, "slip", MAX_SLIP_SIGMA);
    realism.walls = wallModeOf(walls);
    return realism;
}

WallMode wallModeOf(py::handle walls) {
    if (!PyUnicode_Check(walls.ptr()))
        throw py::type_error(std::string("walls must be \"spec\" or \"hold\", not ") +
                             Py_TYPE(walls.ptr())->tp_name);
    WallMode mode = WallMode::SPEC;
    // This is the overload taking a string and a mode to fill in, not a call to itself; false
    // means the word is unknown.
    if (!wallModeOf(walls.cast<std::string>(), mode))
        throw py::value_error("walls must be \"spec\" or \"hold\", not " +
                              py::repr(walls).cast<std::string>());
    return mode;
}
