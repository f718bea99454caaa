// The display files: the day lists written as the board's plain ".BBS" file
// and its ANSI-colour ".CLR" file.
#pragma once

#include <string>
#include <string_view>

#include "core/capped_text.h"
#include "runtime/text_file.h"

namespace display {

inline constexpr char NoMoreCode = 2;      ///< switches off the board's more prompt
inline constexpr char NoBreakCode = 3;     ///< the caller cannot break the display
inline constexpr char SeparatorCode = 16;  ///< placed between two sections

inline constexpr std::string_view PlainExtension = ".BBS";
inline constexpr std::string_view ColorExtension = ".CLR";

enum class LineKind { Heading, Entry };

/// The display file being written.
extern runtime::TextFileRecord OutputFile;

/// The current variant's extension (capacity 4).
extern core::CappedText<4> VariantExtension;

/// The text unchanged in the plain variant; in the colour variant the
/// heading or entry colour sequence in front of it (capped at 255).
core::Text ColorizeLine(std::string_view text, LineKind kind);

/// Writes the ".BBS" file and, unless /N, the ".CLR" file.
void WriteDisplayFiles();

}  // namespace display
