/*
 * Turns a sweep's rows into one Comparison and writes that as Markdown, CSV and JSON.
 * compareMethods fills it: a group for each method and map, the maps running fastest, then for
 * each two methods a paired count on each map and one over all maps. The writers rely on that
 * order, and on a group's measures either lining up with comparedMeasures() or being empty. A time
 * a run did not reach is carried as infinity, and becomes a word or an empty field only when it is
 * written.
 */
#include "sweep/comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "sweep/statistics.h"
#include "sweep/sweep_options.h"

namespace {

// Greater than every finite time, so runs that never got there sort last instead of dropping out
// of the median and quartiles.
constexpr double NEVER = std::numeric_limits<double>::infinity();

// The index of the share mark named `name` in SHARE_MARKS.
int markOf(const char* name) {
    // Compares the text, not the number: "0.90" does not find a mark named "0.9". No match gives
    // -1.
    for (std::size_t mark = 0; mark < SHARE_MARKS.size(); ++mark)
        if (std::string(SHARE_MARKS[mark].name) == name) return int(mark);
    return -1;
}

// A cell of comparison.md: the number with `decimals`, "never" for a time no run reached.
std::string shown(double value, int decimals) {
    return std::isinf(value) ? "never" : decimalText(value, decimals);
}

// A field of comparison.csv: twelve digits, which hold every decimal a summary writes and what
// interpolating between two of them gives, without the last bit's noise; empty for a time never
// reached.
std::string field(double value) {
    // NaN is left empty as well as infinity. As for the digits, 0.1 + 0.2 comes out as 0.3, not
    // 0.30000000000000004.
    if (!std::isfinite(value)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

// Three significant digits rather than three decimals, so a small p does not shrink to zero:
// 0.00012345 is shown as 0.000123.
std::string pValueText(double p) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", p);
    return text;
}

// A name in a cell of a Markdown table, a '|' in it escaped.
std::string cell(const std::string& name) {
    std::string text;
    for (const char c : name) text += c == '|' ? std::string("\\|") : std::string(1, c);
    return text;
}

// tableRule(2) gives "|---|---|". The count must match the header row above it, the column of
// names included, or Markdown does not take the lines as a table.
std::string tableRule(std::size_t columns) {
    std::string rule = "|";
    for (std::size_t i = 0; i < columns; ++i) rule += "---|";
    return rule + "\n";
}

// A command in a cell of a Markdown table: as code, unless a backquote in it would end that.
std::string commandCell(const std::string& command) {
    // The '|' is escaped inside the backquotes too, since a table is split into cells before code
    // is recognised.
    return command.find('`') == std::string::npos ? "`" + cell(command) + "`" : cell(command);
}

// What comparison.md says of how its runs were made: the version, the runs and seeds, the
// seconds and the options every run had, and each method's command.
std::string settingsText(const nlohmann::json& settings) {
    // Null, which stands for settings that were not recorded, ends here; everything below may take
    // `settings` as an object.
    if (!settings.is_object())
        return "\nThe sweep's settings are not recorded (its runs were collected from a folder "
               "without settings.json).\n";
    // The integer's digits, or "?" when the entry is missing or of another type, so that a damaged
    // file still gives a readable sentence.
    const auto number = [&settings](const char* name) {
        const auto value = settings.find(name);
        return value != settings.end() && value->is_number_integer() ? value->dump()
                                                                     : std::string("?");
    };
    const auto seconds = settings.find("seconds");
    std::string options;
    // Puts a space between words but none before the first, so `options` stays empty when there
    // are none, and the sentence below then drops its "with" part.
    const auto option = [&options](const std::string& word) {
        options += (options.empty() ? "" : " ") + word;
    };
    if (settings.contains("robots")) option("--robots " + number("robots"));
    // A hand-edited settings.json may hold any type anywhere: only true is true.
    const auto is = [](const nlohmann::json& object, const char* name) {
        // contains comes first because reading an absent key of a const object with [] is
        // undefined. A string "true" or the number 1 does not equal true.
        return object.contains(name) && object[name] == true;
    };
    if (is(settings, "occupancy")) option("--occupancy");
    const auto realism = settings.find("realism");
    if (realism != settings.end() && realism->is_array())
        for (const nlohmann::json& word : *realism)
            if (word.is_string()) option(word.get<std::string>());
    // With 10 runs from seed 1, "300" seconds and two robots, this reads: 10 runs on each map from
    // seed 1, 300 simulated seconds a run, with `--robots 2`. The seconds must be stored as text
    // to be shown; a number falls back to the runner's.
    std::string text = "\nMade by robotnav-sweep " +
                       (settings.contains("version") && settings["version"].is_string()
                            ? settings["version"].get<std::string>()
                            : std::string("?")) +
                       ": " + number("runs") + " runs on each map from seed " + number("seed") +
                       ", " +
                       (seconds != settings.end() && seconds->is_string()
                            ? seconds->get<std::string>() + " simulated seconds a run"
                            : std::string("the runner's seconds a run")) +
                       (options.empty() ? "" : ", with " + commandCell(options)) + ".\n\n";
    text += "| method | command |\n" + tableRule(2);
    const auto methods = settings.find("methods");
    // A method whose name or command is not text is passed over. is_object is tested first because
    // value() throws on anything but an object.
    if (methods != settings.end() && methods->is_array())
        for (const nlohmann::json& method : *methods)
            if (method.is_object() && method.value("name", nlohmann::json()).is_string() &&
                method.value("command", nlohmann::json()).is_string())
                text += "| " + cell(method["name"].get<std::string>()) + " | " +
                        commandCell((is(method, "team") ? std::string(TEAM_CONTROLLER_OPTION) + " "
                                                        : std::string()) +
                                    method["command"].get<std::string>()) +
                        " |\n";
    return text;
}

// The rows of `method` on `map`, by seed.
std::map<std::string, const SweepRow*> runsBySeed(const std::vector<SweepRow>& rows,
                                                  const std::string& method,
                                                  const std::string& map) {
    // The map points into `rows`, which must outlive it and not be resized. Should a seed occur
    // twice, the later row replaces the earlier. Seeds are text, so "10" sorts before "2".
    std::map<std::string, const SweepRow*> runs;
    for (const SweepRow& row : rows)
        if (row.method == method && row.map == map) runs[row.seed] = &row;
    return runs;
}

// p is left alone, as p-values do not add up; compareMethods works it out afresh from the summed
// counts.
void addCounts(PairedStarts& total, const PairedStarts& part) {
    total.starts += part.starts;
    total.compared += part.compared;
    total.ahead += part.ahead;
    total.behind += part.behind;
    total.ties += part.ties;
}

}  // namespace

const std::vector<ComparedMeasure>& comparedMeasures() {
    // Built once, on the first call. The order here fixes the order of the Markdown tables, of the
    // CSV columns and of each group's measures, so a new entry shows up in all three.
    static const std::vector<ComparedMeasure> measures = {
        {{SummaryMember::REACHABLE_SEEN_SHARE}, "Reachable floor seen at the end (share)", 3},
        {{SummaryMember::SECONDS_TO_SHARE, markOf("0.9")},
         "Simulated seconds to 0.9 of the reachable floor",
         1},
        {{SummaryMember::PATH_LENGTH}, "Path length (world units)", 2},
        {{SummaryMember::COLLISIONS}, "Collisions (steps that collided)", SHORTEST},
    };
    return measures;
}

Comparison compareMethods(const std::vector<SweepRow>& rows, const SweepGroups& groups) {
    Comparison comparison;
    comparison.groups = groups;
    const RunMeasure share{SummaryMember::REACHABLE_SEEN_SHARE};
    for (const std::string& method : groups.methods)
        for (const std::string& map : groups.maps) {
            MethodOnMap group;
            group.method = method;
            group.map = map;
            const GroupRuns runs = groupRuns(rows, method, map);
            const std::vector<const RunRecord*>& completed = runs.completed;
            group.runs = runs.runs;
            group.completed = completed.size();
            for (const ComparedMeasure& compared : comparedMeasures()) {
                // With no completed run `measures` stays empty, which the writers test before they
                // index it; no median of nothing is taken.
                if (completed.empty()) break;
                std::vector<double> values;
                std::size_t reached = 0;
                for (const RunRecord* record : completed) {
                    const std::optional<double> value = record->value(compared.measure);
                    // Adds 1 for a run that has the value. Times of 10 and 20 and one never
                    // reached give 10, 20 and infinity: reached is 2 and the median 20.
                    reached += value.has_value();
                    values.push_back(value.value_or(NEVER));
                }
                group.measures.push_back(
                    {median(values), quantile(values, 0.25), quantile(values, 0.75), reached});
            }
            comparison.methods.push_back(group);
        }
    // Each two methods meet once, in the order of the groups: A, B and C give A-B, A-C and B-C. A
    // single method gives no pairs.
    for (std::size_t a = 0; a < groups.methods.size(); ++a)
        for (std::size_t b = a + 1; b < groups.methods.size(); ++b) {
            // The empty map name marks the row over all maps; its counts start at 0 and grow by
            // each map's below.
            PairedStarts all{groups.methods[a], groups.methods[b], ""};
            for (const std::string& map : groups.maps) {
                PairedStarts pair{groups.methods[a], groups.methods[b], map};
                const auto first = runsBySeed(rows, pair.first, map);
                const auto second = runsBySeed(rows, pair.second, map);
                // The union of both methods' seeds, failed runs included. Seeds 1, 2, 3 against 2,
                // 3, 4 make 4 starts, of which at most 2 can be compared.
                std::set<std::string> seeds;
                for (const auto& runs : {first, second})
                    for (const auto& run : runs) seeds.insert(run.first);
                pair.starts = seeds.size();
                for (const auto& [seed, row] : first) {
                    const auto other = second.find(seed);
                    // A start counts only if both methods completed it. The test for a missing
                    // seed stands before the one that reads the other row.
                    if (row->failed() || other == second.end() || other->second->failed()) continue;
                    ++pair.compared;
                    // A row that did not fail must hold a record with the share, since both are
                    // dereferenced here; the line above has to keep the failed ones out.
                    const double mine = *row->record->value(share);
                    const double theirs = *other->second->record->value(share);
                    // Each comparison adds 1 or 0, so a start goes to one of the three counts. A
                    // tie needs exactly equal shares, with no tolerance.
                    pair.ahead += mine > theirs;
                    pair.behind += mine < theirs;
                    pair.ties += mine == theirs;
                }
                // Ties are not passed on, as the sign test looks only at starts that differ: 5
                // ahead and 1 behind give 2 * (6 + 1) / 64, about 0.219.
                pair.p = signTestP(pair.ahead, pair.behind);
                addCounts(all, pair);
                comparison.pairs.push_back(pair);
            }
            // Taken from the summed counts, so a map with more compared starts weighs more.
            all.p = signTestP(all.ahead, all.behind);
            comparison.pairs.push_back(all);
        }
    return comparison;
}

std::string comparisonMarkdown(const Comparison& comparison, const nlohmann::json& settings) {
    const std::vector<std::string>& maps = comparison.groups.maps;
    // Opens a section and its table, one column for the method and one for each map, hence
    // maps.size() + 1 in the rule.
    const auto header = [&maps](const std::string& title) {
        std::string text = "\n## " + title + "\n\n| method |";
        for (const std::string& map : maps) text += " " + cell(map) + " |";
        return text + "\n" + tableRule(maps.size() + 1);
    };
    std::string text =
        "# Methods compared\n\n"
        "Every method ran from the same starts (a seed draws the same start on a map for each).\n"
        "A cell is the median over the method's completed runs on the map, and in brackets the\n"
        "lower to the upper quartile (interpolated linearly between the runs); a time a run never\n"
        "reached counts as later than any, \"never\".\n";
    text += settingsText(settings);
    text += header("Runs completed");
    for (std::size_t i = 0; i < comparison.methods.size(); ++i) {
        const MethodOnMap& group = comparison.methods[i];
        // The groups come map by map within a method, so the remainder is the column: with 3 maps,
        // groups 0, 3 and 6 open a row and 2, 5 and 8 end it. No maps means no groups, so the
        // division by zero cannot arise.
        if (i % maps.size() == 0) text += "| " + cell(group.method) + " |";
        text += " " + std::to_string(group.completed) + " of " + std::to_string(group.runs);
        // The test also keeps the unsigned subtraction from being spelled out as "0 failed" in
        // each full cell.
        if (group.completed < group.runs)
            text += " (" + std::to_string(group.runs - group.completed) + " failed)";
        text += " |";
        if (i % maps.size() == maps.size() - 1) text += "\n";
    }
    for (std::size_t m = 0; m < comparedMeasures().size(); ++m) {
        const ComparedMeasure& compared = comparedMeasures()[m];
        text += header(compared.title);
        for (std::size_t i = 0; i < comparison.methods.size(); ++i) {
            const MethodOnMap& group = comparison.methods[i];
            if (i % maps.size() == 0) text += "| " + cell(group.method) + " |";
            // Must come before measures[m] is read, as a group without completed runs has no
            // entries. The cell is still written, to keep the row's columns in place.
            if (group.measures.empty()) {
                text += " no run completed |";
            } else {
                const MethodOnMap::Statistics& s = group.measures[m];
                text += " " + shown(s.median, compared.decimals) + " (" +
                        shown(s.lowerQuartile, compared.decimals) + " to " +
                        shown(s.upperQuartile, compared.decimals) + ")";
                // Says how many runs the finite times rest on, which a median alone does not tell;
                // the other measures have no such count.
                if (compared.time())
                    text += ", " + std::to_string(s.reached) + " of " +
                            std::to_string(group.completed) + " got there";
                text += " |";
            }
            if (i % maps.size() == maps.size() - 1) text += "\n";
        }
    }
    text +=
        "\n## Start by start: the reachable floor seen at the end\n\n"
        "Of the starts both methods completed, how often the first saw more of the reachable\n"
        "floor by the end than the second (ahead), less (behind) or as much (tie), and the\n"
        "two-sided sign test's p-value of the starts that differ: the chance of a split at least\n"
        "as uneven were either method as likely to be ahead.\n\n"
        "| first | second | map | starts compared | ahead | behind | ties | sign test p |\n" +
        tableRule(8);
    // Rows keep the order compareMethods gave them, so each two methods' "all maps" row follows
    // their single maps.
    for (const PairedStarts& pair : comparison.pairs)
        text += "| " + cell(pair.first) + " | " + cell(pair.second) + " | " +
                (pair.map.empty() ? "all maps" : cell(pair.map)) + " | " +
                std::to_string(pair.compared) + " of " + std::to_string(pair.starts) + " | " +
                std::to_string(pair.ahead) + " | " + std::to_string(pair.behind) + " | " +
                std::to_string(pair.ties) + " | " + pValueText(pair.p) + " |\n";
    return text;
}

std::string comparisonCsv(const Comparison& comparison) {
    std::string csv = "method,map,runs,completed";
    // The names here and the fields below must run in the same order: three columns for each
    // measure, and a fourth for a time.
    for (const ComparedMeasure& compared : comparedMeasures()) {
        const std::string name = compared.measure.column();
        csv += "," + name + "_median," + name + "_q1," + name + "_q3";
        if (compared.time()) csv += "," + name + "_reached";
    }
    csv += "\n";
    for (const MethodOnMap& group : comparison.methods) {
        csv += csvField(group.method) + "," + csvField(group.map) + "," +
               std::to_string(group.runs) + "," + std::to_string(group.completed);
        for (std::size_t m = 0; m < comparedMeasures().size(); ++m) {
            const bool time = comparedMeasures()[m].time();
            if (group.measures.empty()) {
                // As many commas as the measure has columns, four for a time and three otherwise,
                // so that the fields after it stay under their names.
                csv += time ? ",,,," : ",,,";
                continue;
            }
            const MethodOnMap::Statistics& s = group.measures[m];
            csv +=
                "," + field(s.median) + "," + field(s.lowerQuartile) + "," + field(s.upperQuartile);
            if (time) csv += "," + std::to_string(s.reached);
        }
        csv += "\n";
    }
    return csv;
}

// The ordered type keeps the keys as listed instead of sorting them. The row over all maps has
// null for its map, and p is stored unrounded, unlike in the Markdown.
nlohmann::ordered_json pairsJson(const Comparison& comparison) {
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    for (const PairedStarts& pair : comparison.pairs)
        pairs.push_back({{"first", pair.first},
                         {"second", pair.second},
                         {"map", pair.map.empty() ? nlohmann::ordered_json()
                                                  : nlohmann::ordered_json(pair.map)},
                         {"starts", pair.starts},
                         {"compared", pair.compared},
                         {"ahead", pair.ahead},
                         {"behind", pair.behind},
                         {"ties", pair.ties},
                         {"sign_test_p", pair.p}});
    return pairs;
}
