// Code page 437, the character set of the DOS screen and of every text the
// program handles, and its conversion to and from UTF-8 at the host boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// The Unicode code point shown for a CP437 byte. Bytes 1-31 and 127 are the
/// screen's glyphs (smileys, arrows, the house); byte 0 is the blank.
char32_t Cp437ToUnicode(uint8_t byte);

/// Appends the UTF-8 form of a CP437 byte. Bytes 0-127 are taken as ASCII
/// (control characters stay control characters); above 127 the CP437
/// character. Use Cp437ToUnicode for the screen's glyphs.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);

/// Converts a CP437 text to UTF-8 (bytes 0-127 unchanged).
std::string Cp437ToUtf8(std::string_view text);

/// The CP437 byte for a code point, or '?' when CP437 lacks it. ASCII maps to
/// itself.
uint8_t UnicodeToCp437(char32_t codePoint);

/// Whether the text is valid UTF-8 (ASCII-only text is).
bool IsValidUtf8(std::string_view text);

/// Converts valid UTF-8 to CP437 (characters CP437 lacks become '?'). Text
/// that is not valid UTF-8 is returned unchanged.
std::string Utf8ToCp437(std::string_view text);

/// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform
