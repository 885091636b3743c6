/*
 * Turns argv into calls on the rules' readers, in one pass from left to right. An option's reader
 * runs as soon as its word is met, so options ahead of a problem have already taken effect when
 * the message comes back. A caller can hand that message to refuseCommandLine for printing and the
 * exit status.
 */
#include "session/command_line.h"

#include <cstdio>

#include "image/printable_text.h"
#include "session/exit_status.h"

namespace {

// The pointer leads into `rules`, which must stay unchanged while it is used; of two rules sharing
// a spelling, the first wins.
const OptionRule* ruleNamed(const std::vector<OptionRule>& rules, const std::string& name) {
    for (const OptionRule& rule : rules)
        for (const std::string& spelling : rule.names)
            if (spelling == name) return &rule;
    return nullptr;
}

}  // namespace

std::string unknownOption(const std::string& name) {
    return "unknown option '" + printableText(name) + "'";
}

std::string readCommandLine(int argc, const char* const* argv, const std::vector<OptionRule>& rules,
                            std::vector<OtherWord>& others, bool keepUnknown) {
    others.clear();
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!operandsOnly && word == "--") {
            operandsOnly = true;
            continue;
        }
        // The size test also makes an empty word an operand; "-5" goes on as an option's name.
        if (operandsOnly || word.size() < 2 || word[0] != '-') {
            others.push_back({word, ""});
            continue;
        }
        // "--name=value" as "--name value".
        const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        // Without an "=" to split at, the count is npos and the name is the whole word, as for
        // "-d=5".
        const std::string name = word.substr(0, equals);
        const OptionRule* rule = ruleNamed(rules, name);
        if (rule == nullptr) {
            if (!keepUnknown) return unknownOption(name);
            others.push_back({word, name});
            continue;
        }
        std::string value;
        // "--x=" counts as a value given, though an empty one.
        if (equals != std::string::npos) {
            if (!rule->takesValue) return name + " takes no value";
            value = word.substr(equals + 1);
        } else if (rule->takesValue) {
            if (i + 1 >= argc) return name + " needs a value";
            value = argv[++i];
        }
        const std::string problem = rule->read(value);
        if (!problem.empty()) return problem;
        if (rule->endsReading) break;
    }
    return "";
}

int refuseCommandLine(const char* program, const std::string& problem, const char* usage) {
    std::fprintf(stderr, "%s: %s\n%sTry '%s --help'.\n", program, problem.c_str(), usage, program);
    return EXIT_BAD_INPUT;
}
