/*
 * Runs argument lists through ParseToolArguments with a fixed set of value options and checks how
 * they are sorted into option values, operands and the help and version flags. Parse bundles the
 * returned flag with both output objects, so a test can look at the arguments after a success and
 * at the problem after a refusal.
 */
#include "toolkit/tool_options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace toolkit {
namespace {

// The options that take a value. --help and --version are not listed, yet the parser must know
// them.
constexpr std::array<std::string_view, 2> ValueOptions{"--kind", "--into"};

struct Parsed {
    bool ok;
    ToolArguments arguments;
    ArgumentProblem problem;
};

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    parsed.ok = ParseToolArguments(args, ValueOptions, parsed.arguments, parsed.problem);
    return parsed;
}

using Values = std::vector<std::pair<std::string, std::string>>;
using Operands = std::vector<std::string>;

TEST(ToolOptionsTest, OptionsValuesAndOperands) {
    struct Case {
        std::vector<std::string> args;
        Values values;
        Operands operands;
    };
    // An equals sign splits an argument, so "--kind=R" gives {"--kind", "R"}, and "--into=" gives
    // an empty value, not a missing one. A repeated option keeps both its values in the order
    // given.
    const Case cases[] = {
        {{"a", "b"}, {}, {"a", "b"}},
        {{"--kind", "B", "a"}, {{"--kind", "B"}}, {"a"}},
        {{"--kind=R", "a", "--into", "dir"}, {{"--kind", "R"}, {"--into", "dir"}}, {"a"}},
        {{"--into=", "a"}, {{"--into", ""}}, {"a"}},
        // A value is taken as it stands, even when it looks like an option.
        {{"--into", "--help"}, {{"--into", "--help"}}, {}},
        // "-" is an operand; after "--" everything is.
        {{"-", "--", "--kind", "-h", "--"}, {}, {"-", "--kind", "-h", "--"}},
        {{"--kind", "S", "--kind", "B"}, {{"--kind", "S"}, {"--kind", "B"}}, {}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        // Stops at a refused list, whose arguments are not worth comparing. args.front() labels
        // the case in a failure message, so a case needs at least one argument.
        ASSERT_TRUE(parsed.ok) << c.args.front();
        EXPECT_EQ(parsed.arguments.values, c.values) << c.args.front();
        EXPECT_EQ(parsed.arguments.operands, c.operands) << c.args.front();
        EXPECT_FALSE(parsed.arguments.help || parsed.arguments.version);
    }
}

TEST(ToolOptionsTest, HelpAndVersionAnywhereAmongTheOptions) {
    EXPECT_TRUE(Parse({"--help"}).arguments.help);
    EXPECT_TRUE(Parse({"a", "-h"}).arguments.help);
    // Neither flag ends the parse: both are set and "a" still arrives as an operand.
    const Parsed both = Parse({"--version", "a", "--help"});
    EXPECT_TRUE(both.ok && both.arguments.version && both.arguments.help);
    EXPECT_EQ(both.arguments.operands, Operands{"a"});
    EXPECT_FALSE(Parse({"--", "--version"}).arguments.version);
}

TEST(ToolOptionsTest, UnknownOptionsAndMissingValuesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* option;
        const char* what;
    };
    // The problem names the option without its value, so "--help=yes" is reported as "--help",
    // which takes none. "--kindly" shows that names are matched whole, not by their beginning, and
    // "--kind" is refused as the last argument because nothing follows it.
    const Case cases[] = {
        {{"--verbose"}, "--verbose", "unknown option"}, {{"a", "-x"}, "-x", "unknown option"},
        {{"--help=yes"}, "--help", "unknown option"},   {{"--kindly", "S"}, "--kindly", "unknown option"},
        {{"a", "--kind"}, "--kind", "needs a value"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << c.option;
        EXPECT_EQ(parsed.problem.option, c.option);
        EXPECT_EQ(parsed.problem.what, c.what);
    }
}

}  // namespace
}  // namespace toolkit
