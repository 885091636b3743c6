#include "sweep/coverage_plot.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "image/output_file.h"
#include "image/regular_file.h"

namespace {

constexpr const char* PICTURE = "coverage.png";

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
    const std::string picture = base + PICTURE;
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
    std::string scratch = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    scratch += "/robotnav-sweep-plot.XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) {
        unlink(picture.c_str());
        result.problem = "no temporary folder for the plot's data";
        return result;
    }
    const std::string problem =
        writeWhole(scratch + "/coverage.dat", plotData(bands)) +
        writeWhole(scratch + "/coverage.gp",
                   plotScript(bands, scratch + "/coverage.dat", PICTURE + std::string(".part")));
    LaunchEnd end;
    if (problem.empty())
        pool.runAll({Launch{{gnuplot, scratch + "/coverage.gp"}, scratch + "/gnuplot.log", base}},
                    1, [&](std::size_t, const LaunchEnd& e) { end = e; });
    std::vector<unsigned char> said;
    readRegularFile((scratch + "/gnuplot.log").c_str(), 4096, "longer than gnuplot's words", said);
    for (const char* name : {"/coverage.dat", "/coverage.gp", "/gnuplot.log"})
        unlink((scratch + name).c_str());
    rmdir(scratch.c_str());
    if (!problem.empty()) {
        result.problem = problem;
    } else if (pool.interrupted()) {
        result.problem = "interrupted";
    } else if (!end.ok() || access(part.c_str(), F_OK) != 0) {
        std::string words(said.begin(), said.end());
        while (!words.empty() && words.back() == '\n') words.pop_back();
        result.problem = "gnuplot ended with " + end.said() + (words.empty() ? "" : ": " + words);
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
