#include "sweep/coverage_plot.h"

#include <stdlib.h>
#include <unistd.h>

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

// Why the file at `path` is not a whole PNG, its signature first and its end chunk last (gnuplot
// ends with status 0 when it could not write its picture, on a full disk): empty when it is.
std::string pictureProblem(const std::string& path) {
    static const unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static const unsigned char END[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    std::vector<unsigned char> bytes;
    const std::string problem =
        readRegularFile(path.c_str(), MAX_PICTURE_BYTES, "longer than a plot", bytes);
    if (!problem.empty()) return problem;
    if (bytes.empty()) return "empty";
    if (bytes.size() < sizeof SIGNATURE + sizeof END ||
        std::memcmp(bytes.data(), SIGNATURE, sizeof SIGNATURE) != 0 ||
        std::memcmp(bytes.data() + bytes.size() - sizeof END, END, sizeof END) != 0)
        return "not a whole PNG (" + std::to_string(bytes.size()) + " bytes)";
    return "";
}

// The data gnuplot reads: a block a map (time, median, minimum, maximum in percent), the blocks
// two empty lines apart, as its "index" counts them.
std::string plotData(const std::vector<CoverageBand>& bands) {
    std::string data;
    for (const CoverageBand& band : bands) {
        for (const CoverageBand::Point& point : band.points) {
            char line[128];
            std::snprintf(line, sizeof line, "%.2f %.4f %.4f %.4f\n", point.time,
                          100 * point.median, 100 * point.min, 100 * point.max);
            data += line;
        }
        data += "\n\n";
    }
    return data;
}

// Map names are letters, digits, '.', '_' and '-' alone, so they go into gnuplot's words as
// they are.
std::string plotScript(const std::vector<CoverageBand>& bands, const std::string& data,
                       const std::string& output) {
    std::string titles;
    for (const CoverageBand& band : bands)
        titles += (titles.empty() ? "" : " ") + band.map + "(" + std::to_string(band.runs) + ")";
    return "set terminal pngcairo size 900,600 font \",11\" noenhanced\n"
           "set output '" +
           output +
           "'\n"
           "set title 'Reachable floor seen over time: median of the runs, band from min to max'\n"
           "set xlabel 'simulated seconds'\n"
           "set ylabel 'reachable floor seen (%)'\n"
           "set yrange [0:100]\n"
           "set grid\n"
           "set key top left title 'map (runs)'\n"
           "names = '" +
           titles +
           "'\n"
           "plot for [i=0:" +
           std::to_string(bands.size() - 1) + "] '" + data +
           "' index i using 1:3:4 with filledcurves fillstyle transparent solid 0.2 noborder "
           "linecolor i+1 notitle, \\\n"
           "     for [i=0:" +
           std::to_string(bands.size() - 1) + "] '" + data +
           "' index i using 1:2 with lines linewidth 2 linecolor i+1 title word(names, i+1)\n";
}

}  // namespace

PlotResult drawCoverage(const std::string& folder, const std::vector<CoverageBand>& allBands,
                        RunPool& pool) {
    std::vector<CoverageBand> bands;
    for (const CoverageBand& band : allBands)
        if (!band.points.empty()) bands.push_back(band);
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const std::string picture = base + SWEEP_PLOT;
    const std::string part = picture + ".part";
    PlotResult result;
    unlink(part.c_str());
    if (bands.empty()) {
        unlink(picture.c_str());
        result.problem = "no run completed";
        return result;
    }
    const std::string gnuplot = findOnPath("gnuplot");
    if (gnuplot.empty()) {
        unlink(picture.c_str());
        result.problem = "gnuplot is not installed (Debian: gnuplot-nox)";
        return result;
    }
    // The data, the script and gnuplot's words in a folder of their own, so that nothing in the
    // sweep's folder need be quoted for gnuplot.
    std::error_code error;
    std::string scratch =
        std::filesystem::temp_directory_path(error) / "robotnav-sweep-plot.XXXXXX";
    if (error || mkdtemp(scratch.data()) == nullptr) {
        unlink(picture.c_str());
        result.problem = "no temporary folder for the plot's data";
        return result;
    }
    const std::string problem =
        writeWhole(scratch + "/coverage.dat", plotData(bands)) +
        writeWhole(scratch + "/coverage.gp",
                   plotScript(bands, scratch + "/coverage.dat", SWEEP_PLOT + std::string(".part")));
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
    if (!problem.empty()) {
        result.problem = problem;
    } else if (pool.interrupted()) {
        result.problem = "interrupted";
    } else if (!end.ok() || access(part.c_str(), F_OK) != 0) {
        result.problem = "gnuplot ended with " + end.said() + gnuplotSaid;
    } else if (const std::string broken = pictureProblem(part); !broken.empty()) {
        result.problem = "gnuplot's picture: " + broken + gnuplotSaid;
    } else if (!putInPlace(part, picture)) {
        result.problem = "can't put " + picture + " in place";
    } else {
        result.drawn = true;
        return result;
    }
    unlink(part.c_str());
    unlink(picture.c_str());
    return result;
}
