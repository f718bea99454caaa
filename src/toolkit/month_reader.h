// Reading a month file the way TQTODAY reads its events file: bound to the
// shared-access driver, opened for input (read only, others may read and
// write), read line by line by the text layer's line rules (raw_lines.h), so
// that each line also tells what the line reader cut or merged. One record,
// one handle: the file is read once, as TQTODAY reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/capped_text.h"
#include "runtime/text_file.h"
#include "toolkit/raw_lines.h"

namespace toolkit {

struct MonthFileReader {
    runtime::TextFileRecord file;
    RawReader rawReader;
    uint16_t error = 0;     ///< the DOS or I/O code of a failed open or read
    size_t lineNumber = 0;  ///< of the line last read, from 1
    std::string_view line;  ///< the line as TQTODAY sees it, until the next read
    RawLine rawLine;        ///< the same line's bytes
};

/// Binds and opens the file (a DOS name); 0, or the open's code (2 for a
/// missing file), with nothing left open.
uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName);

/// The same for a file named by a host path (platform/host_files.h): opened
/// by the program, read only with others free to read and write, then bound
/// to the driver on its handle.
uint16_t OpenHostMonthFile(MonthFileReader& reader, const std::string& hostPath);

/// Reads the next line into `line` and `rawLine`; false at the end of the
/// text or on a failure (`error` set).
bool NextMonthLine(MonthFileReader& reader);

/// What the file holds behind the end of its text, and where that end is
/// (`rawReader.offset`); closes the record.
RawTail FinishMonthFile(MonthFileReader& reader);

/// Closes the record; for a reader given up early.
void CloseMonthFile(MonthFileReader& reader);

}  // namespace toolkit
