/*
 * Turns a Python str into DriveKeys, checking its type, its encoding and then its letters. The
 * word is remembered only after all three pass, so one that raises leaves the earlier memory
 * intact.
 */
#include "python/key_words.h"

#include <string>

#include "image/printable_text.h"

namespace py = pybind11;

DriveKeys KeyWords::keysOf(py::handle word) {
    if (last_ && word.is(last_)) return lastKeys_;
    if (!PyUnicode_Check(word.ptr()))
        throw py::type_error(
            "keys must be a str of the letters u, j, o, l (\"-\" or \"\" for none), not " +
            std::string(Py_TYPE(word.ptr())->tp_name));
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(word.ptr(), &size);
    if (!text) throw py::error_already_set();
    const std::string letters(text, std::size_t(size));
    DriveKeys keys;
    if (!letters.empty()) {
        const std::string problem = DriveKeys::parse(letters, keys);
        if (!problem.empty())
            throw py::value_error("keys '" + printableText(letters) +
                                  "': " + printableText(problem));
    }
    // The reference keeps the str alive, so no other word can take its address and pass the
    // identity test.
    last_ = py::reinterpret_borrow<py::object>(word);
    lastKeys_ = keys;
    return keys;
}
