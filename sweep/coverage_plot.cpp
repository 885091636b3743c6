#include "sweep/coverage_plot.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "image/output_file.h"
#include "image/printable_text.h"
#include "image/regular_file.h"
#include "sweep/sweep_settings.h"

namespace {

// The largest picture taken as gnuplot's: far beyond a 900 x 600 plot.
constexpr std::size_t MAX_PICTURE_BYTES = 64 << 20;

// Why `bytes` are not a whole PNG, its signature first and its end chunk last: empty when they are.
std::string pngProblem(const std::vector<unsigned char>& bytes) {
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const unsigned char END[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (bytes.size() < sizeof SIGNATURE + sizeof END ||
        std::memcmp(bytes.data(), SIGNATURE, sizeof SIGNATURE) != 0 ||
        std::memcmp(bytes.data() + bytes.size() - sizeof END, END, sizeof END) != 0)
        return "not a whole PNG (" + std::to_string(bytes.size()) + " bytes)";
    return "";
}

// Why `bytes` are not a whole SVG, an XML declaration first and the closing tag last.
std::string svgProblem(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const std::string close = "</svg>";
    if (text.rfind("<?xml", 0) != 0 || text.size() < close.size() ||
        text.compare(text.size() - close.size(), close.size(), close) != 0)
        return "not a whole SVG (" + std::to_string(bytes.size()) + " bytes)";
    return "";
}

// The pictures drawn, in their order: the file, gnuplot's terminal for it, and its check.
struct Picture {
    const char* name;
    const char* terminal;
    std::string (*problem)(const std::vector<unsigned char>&);
};
const Picture PICTURES[] = {
    {SWEEP_PLOT, "pngcairo size 900,600 font \",11\" noenhanced", pngProblem},
    {SWEEP_VECTOR_PLOT, "svg size 900,600 font \",11\" noenhanced", svgProblem},
};

// Why the file at `path` is not a whole picture (gnuplot ends with status 0 when it could not
// write its picture, on a full disk): empty when it is.
std::string pictureProblem(const std::string& path, const Picture& picture) {
    std::vector<unsigned char> bytes;
    const std::string problem =
        readRegularFile(path.c_str(), MAX_PICTURE_BYTES, "longer than a plot", bytes);
    if (!problem.empty()) return problem;
    if (bytes.empty()) return "empty";
    return picture.problem(bytes);
}

// The data gnuplot reads: a block a band (time, median, minimum, maximum, lower and upper
// quartile in percent), the blocks two empty lines apart, as its "index" counts them.
std::string plotData(const std::vector<CoverageBand>& bands) {
    std::string data;
    for (const CoverageBand& band : bands) {
        for (const CoverageBand::Point& point : band.points) {
            char line[160];
            std::snprintf(line, sizeof line, "%.2f %.4f %.4f %.4f %.4f %.4f\n", point.time,
                          100 * point.median, 100 * point.min, 100 * point.max,
                          100 * point.lowerQuartile, 100 * point.upperQuartile);
            data += line;
        }
        data += "\n\n";
    }
    return data;
}

// `text` as a single-quoted string of gnuplot's, which takes a quote in it doubled.
std::string gnuplotText(const std::string& text) {
    std::string quoted = "'";
    for (const char c : printableText(text, 300)) quoted += c == '\'' ? "''" : std::string(1, c);
    return quoted + "'";
}

// The index of `name` in `names`, added when new.
std::size_t indexOf(std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end()) return std::size_t(at - names.begin());
    names.push_back(name);
    return names.size() - 1;
}

// The plot command: every band's two fills first, then its line on top, so that no fill hides a
// line. Named methods take a colour each and maps a dash pattern each; else maps a colour each.
std::string plotCommand(const std::vector<CoverageBand>& bands, const std::string& data) {
    const bool named = !bands.front().method.empty();
    std::vector<std::string> methods, maps;
    std::string fills, lines;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const CoverageBand& band = bands[i];
        const std::size_t map = indexOf(maps, band.map);
        const std::string colour =
            " linecolor " + std::to_string((named ? indexOf(methods, band.method) : map) + 1);
        const std::string source = gnuplotText(data) + " index " + std::to_string(i);
        for (const auto& [columns, opacity] : {std::pair<const char*, const char*>{"3:4", "0.12"},
                                               std::pair<const char*, const char*>{"5:6", "0.3"}})
            fills += source + " using 1:" + columns +
                     " with filledcurves fillstyle transparent solid " + opacity + " noborder" +
                     colour + " notitle, \\\n     ";
        const std::string title =
            (named ? band.method + ", " : "") + band.map + " (" + std::to_string(band.runs) + ")";
        lines += source + " using 1:2 with lines linewidth 2" + colour +
                 (named ? " dashtype " + std::to_string(map + 1) : "") + " title " +
                 gnuplotText(title) + (i + 1 < bands.size() ? ", \\\n     " : "\n");
    }
    return "plot " + fills + lines;
}

std::string plotScript(const std::vector<CoverageBand>& bands, const std::string& data) {
    const bool named = !bands.front().method.empty();
    std::string script =
        "set title 'Reachable floor seen over time: median line, quartiles band, min to max "
        "lighter'\n"
        "set xlabel 'simulated seconds'\n"
        "set ylabel 'reachable floor seen (%)'\n"
        "set yrange [0:100]\n"
        "set grid\n"
        "set key top left title " +
        gnuplotText(named ? "method, map (runs)" : "map (runs)") + "\n";
    const std::string plot = plotCommand(bands, data);
    for (const Picture& picture : PICTURES)
        script += std::string("set terminal ") + picture.terminal + "\nset output " +
                  gnuplotText(picture.name + std::string(".part")) + "\n" + plot;
    return script + "set output\n";
}

}  // namespace

std::vector<PlotResult> drawCoverage(const std::string& folder,
                                     const std::vector<CoverageBand>& allBands, RunPool& pool) {
    std::vector<CoverageBand> bands;
    for (const CoverageBand& band : allBands)
        if (!band.points.empty()) bands.push_back(band);
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    std::vector<PlotResult> results;
    for (const Picture& picture : PICTURES) {
        results.push_back({picture.name, false, ""});
        unlink((base + picture.name + ".part").c_str());
    }
    // Every picture left out for one reason, an earlier one removed.
    const auto leftOut = [&](const std::string& problem) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            unlink((base + PICTURES[i].name).c_str());
            results[i].problem = problem;
        }
        return results;
    };
    if (bands.empty()) return leftOut("no run completed");
    const std::string gnuplot = findOnPath("gnuplot");
    if (gnuplot.empty()) return leftOut("gnuplot is not installed (Debian: gnuplot-nox)");
    // The data, the script and gnuplot's words in a folder of their own, so that nothing in the
    // sweep's folder need be quoted for gnuplot.
    std::error_code error;
    std::string scratch =
        std::filesystem::temp_directory_path(error) / "robotnav-sweep-plot.XXXXXX";
    if (error || mkdtemp(scratch.data()) == nullptr)
        return leftOut("no temporary folder for the plot's data");
    const std::string problem =
        writeWhole(scratch + "/coverage.dat", plotData(bands)) +
        writeWhole(scratch + "/coverage.gp", plotScript(bands, scratch + "/coverage.dat"));
    LaunchEnd end;
    if (problem.empty())
        pool.runAll({Launch{{gnuplot, scratch + "/coverage.gp"}, scratch + "/gnuplot.log", base}},
                    1, [&](std::size_t, const LaunchEnd& e) { end = e; });
    std::vector<unsigned char> said;
    readRegularFile((scratch + "/gnuplot.log").c_str(), 4096, "longer than gnuplot's words", said);
    std::filesystem::remove_all(scratch, error);
    std::string words(said.begin(), said.end());
    while (!words.empty() && words.back() == '\n') words.pop_back();
    const std::string gnuplotSaid = words.empty() ? "" : ": " + printableText(words, 300);
    for (std::size_t i = 0; i < results.size(); ++i) {
        PlotResult& result = results[i];
        const std::string picture = base + PICTURES[i].name;
        const std::string part = picture + ".part";
        if (!problem.empty()) {
            result.problem = problem;
        } else if (pool.interrupted()) {
            result.problem = "interrupted";
        } else if (!end.ok()) {
            result.problem = "gnuplot ended with " + end.said() + gnuplotSaid;
        } else if (access(part.c_str(), F_OK) != 0) {
            result.problem = "gnuplot wrote no picture" + gnuplotSaid;
        } else if (const std::string broken = pictureProblem(part, PICTURES[i]); !broken.empty()) {
            result.problem = "gnuplot's picture: " + broken + gnuplotSaid;
        } else if (!putInPlace(part, picture)) {
            result.problem = "can't put " + picture + " in place";
        } else {
            result.drawn = true;
            continue;
        }
        unlink(part.c_str());
        unlink(picture.c_str());
    }
    return results;
}
