/*
 * Sorts a program's arguments into flags, option values and operands in one pass from left to
 * right, then answers a request for help or version from the result. Parsing stops at the first
 * bad option, so what was gathered before it stays in the parsed arguments.
 */
#include "toolkit/tool_options.h"

#include <algorithm>
#include <ostream>

#include "toolkit/tool_messages.h"

namespace toolkit {
namespace {

constexpr std::string_view EndOfOptions = "--";
constexpr std::string_view HelpOption = "--help";
constexpr std::string_view ShortHelpOption = "-h";
constexpr std::string_view VersionOption = "--version";
constexpr std::string_view UnknownOption = "unknown option";
constexpr std::string_view NeedsValue = "needs a value";

}  // namespace

bool ParseToolArguments(const std::vector<std::string>& args, std::span<const std::string_view> valueOptions,
                        ToolArguments& parsed, ArgumentProblem& problem) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options || arg.size() < 2 || arg[0] != '-') {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == EndOfOptions) {
            options = false;
            continue;
        }
        // Help and version only set a flag and parsing goes on, so an unknown option after them
        // still makes the call fail.
        if (arg == HelpOption || arg == ShortHelpOption) {
            parsed.help = true;
            continue;
        }
        if (arg == VersionOption) {
            parsed.version = true;
            continue;
        }
        const size_t equals = arg.find('=');
        // Without a '=' the position is npos and the name is the whole argument; "--into=DIR"
        // gives "--into".
        const std::string name = arg.substr(0, equals);
        if (std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end()) {
            problem = {name, std::string(UnknownOption)};
            return false;
        }
        if (equals != std::string::npos) {
            parsed.values.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even if it starts with a dash: "--into
            // --help" sets no help flag.
            parsed.values.emplace_back(name, args[++i]);
        } else {
            problem = {name, std::string(NeedsValue)};
            return false;
        }
    }
    return true;
}

bool AnswerHelpOrVersion(const ToolArguments& parsed, std::ostream& out, std::string_view program,
                         std::string_view usageLine, std::string_view help) {
    // Help comes first, so it wins when both were asked for.
    if (parsed.help) {
        out << usageLine << help;
        return true;
    }
    if (parsed.version) {
        out << VersionLine(program) << '\n';
        return true;
    }
    return false;
}

}  // namespace toolkit
