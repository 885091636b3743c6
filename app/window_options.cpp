#include "app/window_options.h"

#include "image/printable_text.h"
#include "session/decimal_seconds.h"
#include "session/run_choices.h"

namespace {

constexpr double MAX_SPEED = 100.0;

// GLUT's own options, which it takes from the command line it is given: whether `arg` is one,
// and whether a value follows it.
bool isGlutOption(const std::string& arg, bool& takesValue) {
    takesValue = arg == "-display" || arg == "-geometry";
    return takesValue || arg == "-direct" || arg == "-indirect" || arg == "-iconic" ||
           arg == "-gldebug" || arg == "-sync";
}

}  // namespace

bool WindowOptions::any() const {
    return !drivePath.empty() || !controller.empty() || !recordPath.empty() || !outDir.empty() ||
           steps >= 0 || speed != 1.0 || showRays || start.given || seedGiven ||
           realism.noiseGiven || realism.wallsGiven;
}

std::string windowUsage() {
    return std::string(WINDOW_USAGE_LINE) +
           "Options: [--drive FILE | --controller CMD] [--every N] [--timeout S] [--seconds S]\n"
           "         [--record FILE] [--out DIR] [--speed F] [--show-rays]\n"
           "         [--start X,Y,DEG | --start random] [--seed N]\n"
           "         [--range-noise SIGMA[,PROPORTIONAL]] [--odometry-noise SIGMA]\n"
           "         [--slip SIGMA] [--walls spec|hold]\n"
           "\n"
           "Opens the 3D window on the map sensors.jpg of the working folder. Without options\n"
           "the keys u, j, o and l drive the wheels; the steps of 0.01 simulated seconds follow\n"
           "the clock.\n"
           "\n"
           "  --drive FILE       the wheels hold the keys of a drive file, as robotnav-headless\n"
           "                     reads it; after its last line its keys stay held\n"
           "  --controller CMD   the wheels follow a program, as robotnav-headless runs it\n"
           "  --every N          exchange with the controller every N steps (default: 1)\n"
           "  --timeout S        seconds the controller may take to answer (default: 5)\n"
           "  --seconds S        end by itself after round(S / 0.01) steps\n"
           "  --record FILE      write the keys held at every step as a drive file\n"
           "  --out DIR          at the end, write robotnav-headless's outputs into DIR\n"
           "  --speed F          the simulated clock runs F times the wall clock (0 < F <= 100)\n"
           "  --show-rays        draw the rays of the last sensor fan\n"
           "  --start X,Y,DEG    start with the axle's midpoint at (X, Y), heading DEG degrees\n"
           "                     counter-clockwise from +x; \"random\": a free start drawn\n"
           "                     from --seed\n"
           "  --seed N           the seed of --start random and of the noise (default: 1)\n" +
           REALISM_USAGE +
           "  -display D, -geometry G, -direct, -indirect, -iconic, -gldebug, -sync\n"
           "                     GLUT's own options, handed on to it\n"
           "  -h, --help         print this and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Exit status: 0 at Escape, a closed window or the end of --seconds; 2 for a bad\n"
           "command line, drive file, record file or output folder; 3 after a controller fault;\n"
           "130 when interrupted (SIGINT, SIGTERM or SIGHUP) with options given, the record and\n"
           "outputs of the steps so far written; 1 when one of them could not be written.\n";
}

std::string windowVersion() {
    return "robotnav " ROBOTNAV_VERSION "\n";
}

std::string parseWindowOptions(int argc, const char* const* argv, WindowOptions& options) {
    options = WindowOptions{};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // The map is always sensors.jpg: nothing may follow.
            if (i + 1 < argc)
                return "unexpected argument '" + printableName(argv[i + 1]) +
                       "' (the map is sensors.jpg in the working folder)";
            break;
        }
        bool takesValue = false;
        if (isGlutOption(arg, takesValue)) {
            options.glutArguments.push_back(arg);
            if (takesValue) {
                if (i + 1 >= argc) return arg + " needs a value";
                options.glutArguments.push_back(argv[++i]);
            }
            continue;
        }
        if (arg.empty() || arg[0] != '-' || arg == "-")
            return "unexpected argument '" + printableName(arg) +
                   "' (the map is sensors.jpg in the working folder)";
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return "";
        }
        if (arg == "--version") {
            options.version = true;
            return "";
        }
        if (arg == "--show-rays") {
            options.showRays = true;
            continue;
        }
        const std::string name = optionName(arg);
        if (!isRunChoice(name) && name != "--speed")
            return "unknown option '" + printableText(name) + "'";
        std::string value;
        std::string problem = takeOptionValue(argc, argv, i, value);
        if (!problem.empty()) return problem;
        if (name != "--speed") {
            problem = readRunChoice(name, value, options);
            if (!problem.empty()) return problem;
            continue;
        }
        DecimalSeconds speed;
        problem = readDecimalSeconds(value, speed);
        options.speed = speed.value();
        if (!problem.empty() || !(options.speed > 0.0) || options.speed > MAX_SPEED)
            return "--speed takes a factor above 0 and up to 100 (as in 20 or 0.5), not '" +
                   printableText(value) + "'";
    }
    return checkRunChoices(options);
}
