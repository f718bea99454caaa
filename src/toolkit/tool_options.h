// The companion programs' command line, read the same way by each: long
// options with a value ("--into DIR" or "--into=DIR"), --help (or -h) and
// --version, "--" ending the options; "-" and every other argument is an
// operand.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

struct ToolArguments {
    bool help = false;
    bool version = false;
    /// Each option given with its value, in the order given.
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> operands;
};

/// Answers --help (the usage line and the help) or --version (the version
/// line) on `out` and returns true; false when neither was given.
bool AnswerHelpOrVersion(const ToolArguments& parsed, std::ostream& out, std::string_view program,
                         std::string_view usageLine, std::string_view help);

/// What is wrong with an argument: the option ("--kind") and what
/// ("needs a value").
struct ArgumentProblem {
    std::string option;
    std::string what;
};

/// Reads `args` against the options that take a value (`valueOptions`, such
/// as "--kind"). False, with `problem` set, for an unknown option or an option
/// without its value.
bool ParseToolArguments(const std::vector<std::string>& args, std::span<const std::string_view> valueOptions,
                        ToolArguments& parsed, ArgumentProblem& problem);

}  // namespace toolkit
