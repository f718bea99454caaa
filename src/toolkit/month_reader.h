// Reading a month file the way TQTODAY reads its events file: bound to the
// shared-access driver, opened for input (read only, others may read and
// write), and read by the text layer's one line reader, which also tells
// what the line rules cut or merged of each line. One record, one handle:
// the file is read once, as TQTODAY reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_files.h"
#include "runtime/line_reader.h"
#include "runtime/text_file.h"

namespace toolkit {

/// What follows the end of the text.
struct MonthTail {
    bool ctrlZ = false;     ///< the text ended at a Ctrl-Z, not at the end of the file
    size_t linesAfter = 0;  ///< lines with anything but Ctrl-Z in them behind that Ctrl-Z
};

/// How many lines that lie whole in the fill the reader takes at once.
inline constexpr size_t WholeLinesAtOnce = 64;

struct MonthFileReader {
    runtime::TextFileRecord file;
    runtime::LineReader lines;
    /// Lines taken from the fill at once, those from `nextWhole` on not yet
    /// given out; they are given before the reader reads again.
    std::array<runtime::WholeLine, WholeLinesAtOnce> whole;
    size_t wholeLines = 0;
    size_t nextWhole = 0;
    uint16_t error = 0;  ///< the DOS or I/O code of a failed open or read
    /// After an open that failed: what the host says is at the path (a
    /// directory, a device, a FIFO, a loop of links, or Missing); Regular
    /// after an open that worked.
    platform::FileKind kind = platform::FileKind::Regular;
    size_t lineNumber = 0;     ///< of the line last read, from 1
    std::string_view line;     ///< the line as TQTODAY sees it, until the next read
    runtime::LineFacts facts;  ///< what the same line held
    uint64_t offset = 0;       ///< bytes of the file taken by the lines so far
};

/// Binds and opens the file (a DOS name); 0, or the open's code (2 for a
/// missing file), with nothing left open. Only a file on a disk is read: a
/// device (DOS's device information says so: /dev/zero would give bytes for
/// ever) is refused with 5 (access denied), as the open refuses a directory
/// or a FIFO; `kind` then says what it is.
uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName);

/// The same for a file named by a host path (platform/host_files.h): opened
/// by the program, read only with others free to read and write, then bound
/// to the driver on its handle.
uint16_t OpenHostMonthFile(MonthFileReader& reader, const std::string& hostPath);

/// The same for the month file of a board that the program is to write
/// (platform::OpenBoardFile): a symbolic link in a directory that others can
/// write is followed only when it belongs to the caller or to the
/// directory's owner, else the open is refused with 5 (access denied).
uint16_t OpenBoardMonthFile(MonthFileReader& reader, const std::string& hostPath);

/// Reads the next line into `line` and `facts`; false at the end of the
/// text or on a failure (`error` set).
bool NextMonthLine(MonthFileReader& reader);

/// What the file holds behind the end of its text (`offset` stays where the
/// text ended: at its Ctrl-Z or at the end of the file); closes the record.
MonthTail FinishMonthFile(MonthFileReader& reader);

/// Closes the record; for a reader given up early.
void CloseMonthFile(MonthFileReader& reader);

}  // namespace toolkit
