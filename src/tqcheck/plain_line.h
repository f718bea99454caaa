// The quick check of the line that most of a month file is made of: an S, B
// or R entry of its month, ended by CR LF, short enough that neither it nor
// its entry is cut, of plain ASCII without a NUL, and with nothing wrong in
// its flag or unused columns. Such a line gets no finding, and its entry is
// told from its columns alone. Anything else is left to CheckLine, which is
// this check's reference: the tests hold the two together on random lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/line_reader.h"
#include "tqcheck/line_checks.h"

namespace tqcheck {

/// Whether the line (as read, with its facts as it stands in the file) is
/// such a plain entry of a file of `fileMonth` (1-12, or 0 when the file's
/// name names no month), for which CheckLine finds nothing; `taken` is then
/// what CheckLine gives. False says only that CheckLine must look at it.
bool TakePlainLine(std::string_view line, const runtime::LineFacts& raw, uint16_t fileMonth, TakenLine& taken);

}  // namespace tqcheck
