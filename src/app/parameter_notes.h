// What the command line held that the switches did not take as the sysop
// may have meant it: parameters written like a switch that are none (a Unix
// "-O", a mistyped "/0", "--help"), slashes with letters that are no switch
// ("/Y"), and an output name whose slashes set switches of their own (a
// Linux path after /O). The screens stay as they are; these go to the
// standard error, one line each, whether or not there is a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

/// An output name (the parameter after /O) whose slashes set switches.
struct OutputPathNote {
    std::string name;      ///< the parameter as given
    std::string switches;  ///< the letters it set, as SwitchesIn gives them
};

struct ParameterNotes {
    /// Parameters that look like a switch but set none: they begin with "-"
    /// or hold a slash followed by a character. Output names and the words
    /// of the board's name are not among them.
    std::vector<std::string> notSwitches;
    /// Each slash followed by a letter that is no switch ("/Y"), outside the
    /// output names: the parser ignores them.
    std::vector<std::string> unknownSwitches;
    std::vector<OutputPathNote> outputPaths;
};

/// Notes on the parameters, numbered from 1 as the parser takes them (the
/// first of `parameters` is parameter 1).
ParameterNotes NoteParameters(const std::vector<std::string>& parameters);

/// The parameters of the command tail.
std::vector<std::string> CommandParameters();

/// The line on the ignored switches, empty when there are none:
/// "tqtoday: /Y is no switch of TQTODAY, so it was ignored".
std::string UnknownSwitchesLine(const ParameterNotes& notes);

/// The line on an output name whose slashes set switches, and how to write
/// it instead.
std::string OutputPathLine(const OutputPathNote& path);

/// For a halt for a missing name (`missing` says which, "no output file
/// name was given"): the parameters that look like a switch but are none,
/// and that switches start with "/". Empty when there are none.
std::string NotSwitchesLine(std::string_view missing, const ParameterNotes& notes);

/// Writes the lines on the ignored switches and the output names, each to
/// the standard error.
void WriteParameterNotes(const ParameterNotes& notes);

}  // namespace app
