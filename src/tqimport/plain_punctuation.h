// The common punctuation of UTF-8 text that code page 437 lacks, in its plain
// form: curly quotes and apostrophes as straight ones, dashes as hyphens, the
// ellipsis as three full stops, the no-break and other spaces as a blank.
#pragma once

#include <string>
#include <string_view>

namespace tqimport {

/// The valid UTF-8 `text` with its punctuation in plain form; every other
/// character as it stands.
std::string PlainPunctuation(std::string_view text);

}  // namespace tqimport
