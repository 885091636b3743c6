/*
 * Writes the text of summary.json, reads it back, and builds the header line of coverage.csv. Both
 * directions follow the tables SUMMARY_FORMS and ROBOT_FORMS: summaryFileText walks the forms and
 * has formValueText write each value by its kind, while readSummaryText parses the text and has
 * kindProblem test each value against the same form. A list of robots makes both helpers call
 * themselves for each robot's members. Wrong text comes back as a message, whereas a required
 * member absent at writing makes the JSON library throw.
 */
#include "session/run_folder_format.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "image/printable_text.h"
#include "world/shortest_decimal.h"

namespace {

using nlohmann::json;

std::string quotedName(const char* name) {
    return std::string("'") + name + "'";
}

// Why `value` is not what a member of `form` holds; empty when it is.
std::string kindProblem(const SummaryForm& form, const json& value) {
    const std::string member = "member " + quotedName(form.name);
    switch (form.kind) {
        case SummaryKind::COUNT:
            // The parser stores only whole literals without a minus sign as unsigned, so 12 passes
            // while -1 and 12.0 are refused.
            return value.is_number_unsigned() ? "" : member + " is not a count (a whole number)";
        case SummaryKind::DECIMAL:
            return value.is_number() ? "" : member + " is not a number";
        case SummaryKind::TEXT:
            return value.is_string() ? "" : member + " is not a string";
        case SummaryKind::POSE:
            if (value.is_array() && value.size() == 3 && value[0].is_number() &&
                value[1].is_number() && value[2].is_number())
                return "";
            return member + " is not [x, y, deg]";
        case SummaryKind::NOISE: {
            // On a value that is not an object, find gives end() instead of throwing, so the
            // lookup may come before the is_object test. Each test below relies on those to its
            // left: the size is checked before the elements are indexed, and contains comes before
            // each [].
            const auto range = value.find(NOISE_RANGE);
            if (value.is_object() && range != value.end() && range->is_array() &&
                range->size() == 2 && (*range)[0].is_number() && (*range)[1].is_number() &&
                value.contains(NOISE_ODOMETRY) && value[NOISE_ODOMETRY].is_number() &&
                value.contains(NOISE_SLIP) && value[NOISE_SLIP].is_number())
                return "";
            return member + " is not {\"range\": [sigma, proportional], \"odometry\": sigma, " +
                   "\"slip\": sigma}";
        }
        case SummaryKind::ROBOTS:
            if (!value.is_array() || value.empty()) return member + " is not a list of robots";
            for (const json& robot : value) {
                if (!robot.is_object()) return member + " holds a robot that is not an object";
                // The optional flag is not consulted here: a robot must have each of the
                // ROBOT_FORMS members, and members beyond them go unnoticed.
                for (const SummaryForm& part : ROBOT_FORMS) {
                    const auto found = robot.find(part.name);
                    if (found == robot.end())
                        return member + " holds a robot without " + quotedName(part.name);
                    const std::string problem = kindProblem(part, *found);
                    // The inner problem names only the robot's member, so the list's name goes in
                    // front: "robots: member 'start' is not [x, y, deg]".
                    if (!problem.empty()) return std::string(form.name) + ": " + problem;
                }
            }
            return "";
        case SummaryKind::SHARE_TIMES:
            if (!value.is_object()) return member + " is not an object";
            for (const ShareMark& mark : SHARE_MARKS) {
                const auto time = value.find(mark.name);
                if (time == value.end())
                    return std::string(form.name) + " has no " + quotedName(mark.name);
                // Null is a proper value here: it stands for a share the run never reached. The
                // name itself must still be present.
                if (!time->is_null() && !time->is_number())
                    return std::string(form.name) + " " + quotedName(mark.name) +
                           " is not a number";
            }
            return "";
    }
    return member + " is of no known kind";
}

}  // namespace

std::string coverageHeader(int robots) {
    std::string header;
    for (const char* column : COVERAGE_COLUMNS)
        header += (header.empty() ? "" : ",") + std::string(column);
    // The robots test sits in the loop condition, so a robot alone gets the seven fixed columns
    // only. For robots = 2 the loop adds robot_1_seen_share and robot_2_seen_share, nine columns
    // in all, which must agree with coverageColumnCount.
    for (int k = 1; robots > 1 && k <= robots; ++k)
        header += ",robot_" + std::to_string(k) + "_seen_share";
    return header;
}

std::string decimalText(double value, int decimals) {
    if (decimals == SHORTEST) return shortestFixed(value);
    // The largest double has 309 digits before the point; with a sign, the point and the 6
    // decimals the forms use at most, that is 317 characters. A form with far more decimals would
    // need a larger buffer.
    char text[400];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

std::string formValueText(const SummaryForm& form, const json& value) {
    switch (form.kind) {
        case SummaryKind::COUNT:
            // The conversion accepts signed and unsigned JSON integers alike, so counts set from a
            // long long print like those parsed from a file.
            return std::to_string(value.get<unsigned long long>());
        case SummaryKind::DECIMAL:
            return decimalText(value.get<double>(), form.decimals);
        case SummaryKind::TEXT:
            // Bytes that are not UTF-8 (none a run writes) become U+FFFD rather than an error.
            return value.dump(-1, ' ', false, json::error_handler_t::replace);
        case SummaryKind::POSE: {
            std::string text = "[";
            for (std::size_t i = 0; i < value.size(); ++i)
                text += (i > 0 ? ", " : "") + decimalText(value[i].get<double>(), form.decimals);
            return text + "]";
        }
        case SummaryKind::NOISE: {
            const auto number = [&](const json& part) {
                return decimalText(part.get<double>(), form.decimals);
            };
            // Put together by hand because the library's objects sort their keys, which would
            // place odometry before range, and because dump would choose the number format itself.
            const json& range = value.at(NOISE_RANGE);
            return "{" + json(NOISE_RANGE).dump() + ": [" + number(range[0]) + ", " +
                   number(range[1]) + "], " + json(NOISE_ODOMETRY).dump() + ": " +
                   number(value.at(NOISE_ODOMETRY)) + ", " + json(NOISE_SLIP).dump() + ": " +
                   number(value.at(NOISE_SLIP)) + "}";
        }
        case SummaryKind::SHARE_TIMES: {
            std::string text = "{";
            // Walking SHARE_MARKS, not the object, fixes the order. The text starts as a single
            // brace, so a size above 1 means an entry is already there and a comma is due. A
            // result may read {"0.5": 12.30, "0.75": null, "0.9": null}.
            for (const ShareMark& mark : SHARE_MARKS) {
                const json& time = value.at(mark.name);
                text += (text.size() > 1 ? ", " : "") + json(mark.name).dump() + ": " +
                        (time.is_null() ? "null" : decimalText(time.get<double>(), form.decimals));
            }
            return text + "}";
        }
        case SummaryKind::ROBOTS: {
            // A robot a line.
            std::string text = "[";
            for (std::size_t k = 0; k < value.size(); ++k) {
                text += std::string(k > 0 ? "," : "") + "\n    {";
                // The same function writes each member by its own form, so a robot's path length
                // gets its six decimals and its start the shortest ones.
                for (std::size_t i = 0; i < ROBOT_FORMS.size(); ++i)
                    text += std::string(i > 0 ? ", " : "") + json(ROBOT_FORMS[i].name).dump() +
                            ": " + formValueText(ROBOT_FORMS[i], value[k].at(ROBOT_FORMS[i].name));
                text += "}";
            }
            return text + "\n  ]";
        }
    }
    return value.dump();
}

std::string summaryValueText(SummaryMember member, const json& value) {
    return formValueText(summaryForm(member), value);
}

std::string summaryFileText(const json& summary) {
    // One member a line, so that a line-based tool can drop the two that the wall clock sets.
    std::string text;
    for (std::size_t i = 0; i < SUMMARY_FORMS.size(); ++i) {
        // The index doubles as the enum value, so SUMMARY_FORMS must list its forms in the order
        // of SummaryMember. The static_assert in the header checks the count only, not the order.
        const SummaryMember member = static_cast<SummaryMember>(i);
        const char* name = summaryName(member);
        // Only an optional member may be skipped; for a required one that is absent, at() below
        // throws instead of leaving a gap in the file.
        if (summaryForm(member).optional && !summary.contains(name)) continue;
        text += std::string(text.empty() ? "{\n" : ",\n") + "  " + json(name).dump() + ": " +
                summaryValueText(member, summary.at(name));
    }
    return text + "\n}\n";
}

std::string readSummaryText(const std::string& text, json& summary) {
    try {
        // If parsing throws, the assignment never happens and the caller's summary keeps its old
        // value. When a later check fails, however, summary already holds the refused content, so
        // callers must look at the returned string first.
        summary = json::parse(text);
    } catch (const json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 3, ..." without the library's tag.
        std::string said = error.what();
        const std::size_t tag = said.find("] ");
        if (tag != std::string::npos) said = said.substr(tag + 2);
        return printableText(said, 200);
    }
    if (!summary.is_object()) return "not an object";
    // The first problem in the order of the forms ends the check. An optional member may be
    // absent, but when present it must have the right kind.
    for (const SummaryForm& form : SUMMARY_FORMS) {
        const auto value = summary.find(form.name);
        if (value == summary.end()) {
            if (form.optional) continue;
            return "no member " + quotedName(form.name);
        }
        const std::string problem = kindProblem(form, *value);
        if (!problem.empty()) return problem;
    }
    return "";
}
