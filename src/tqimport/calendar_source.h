// A calendar file, read a block at a time together with the files it
// includes, each once from its start to its end: a regular file is opened
// again for each block, anything else (a pipe, a FIFO, standard input) is
// read through one handle kept open. "#include <name>" and "#include "name""
// read the named file in the directive's place, looked for in the including
// file's directory first, then in the system's calendar directory
// (platform::SystemCalendarDirectory). Each file is read
// once however often it is included, so an include cycle ends; the other
// preprocessor lines are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tqimport/calendar_file.h"

namespace tqimport {

/// Said of a system calendar file that is not there: which package brings
/// them ("...: cannot read (DOS error 2: file not found; ...)").
inline constexpr std::string_view SystemCalendarsPackageText =
    "; the system's calendar files come with Debian's calendar package: sudo apt-get install calendar";

/// How deep includes may nest: each open file holds a block of its own.
inline constexpr size_t IncludeDepthLimit = 32;

/// The block a calendar file is read by: the most one DOS read moves.
inline constexpr uint16_t CalendarReadBlock = 32768;

/// The calendar name that stands for standard input, and its name in the
/// report and the messages.
inline constexpr std::string_view StandardInputName = "-";
inline constexpr std::string_view StandardInputShown = "(standard input)";

/// Why an include line is passed over.
inline constexpr std::string_view SkippedReadAlready = "includes a file read already";

/// What reading a calendar hands on: each entry as soon as no later line can
/// add to it, and each line passed over, but comments, with its file, its
/// number and why.
struct CalendarSink {
    std::function<void(const CalendarEntry&)> take;
    /// May be empty: the lines passed over are then not named.
    std::function<void(std::string_view file, size_t line, std::string_view why)> skipped;
};

/// The name of an include directive's file ("#include <a>", "# include "a""),
/// or nothing when the line is no include directive.
std::string_view IncludedName(std::string_view line);

/// The name of a calendar in the report: StandardInputShown for
/// StandardInputName, else the name itself.
std::string CalendarShownName(const std::string& name);

/// Reads the calendar file `name` (StandardInputName: standard input) and the files it includes into `reader`,
/// each line at most CalendarLineLimit bytes (the rest is passed over and the
/// line counted as cut). False with the reason on a failure: a file that
/// cannot be read or an include that cannot be found (the including file and
/// line named) or that nests too deep; the reason names the file, and an
/// included one the place of its include, each name escaped as
/// platform::EscapedHostNameForOneLine shows it.
bool ReadCalendarSource(const std::string& name, CalendarReader& reader, const CalendarSink& sink,
                        std::string& problem);

}  // namespace tqimport
