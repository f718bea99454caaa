/*
 * Cuts the program's name off a Windows command line and turns the rest into CP437, one byte per
 * character, with the blanks before the first parameter kept.
 */
#include "platform/command_line_win32.h"

#include "platform/cp437.h"

namespace platform {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the program's name ends, by the rule of the C runtime for argv[0].
size_t EndOfProgramName(std::wstring_view commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t close = commandLine.find(L'"', 1);
        // An unclosed quote takes the whole line as the name, which leaves an empty tail.
        return close == std::wstring_view::npos ? commandLine.size() : close + 1;
    }
    const size_t blank = commandLine.find_first_of(L" \t");
    return blank == std::wstring_view::npos ? commandLine.size() : blank;
}

}  // namespace

std::string CommandTailFromCommandLine(std::wstring_view commandLine) {
    const std::wstring_view tail = commandLine.substr(EndOfProgramName(commandLine));
    std::string cp437;
    cp437.reserve(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        char32_t codePoint = tail[i];
        if (IsHighSurrogate(tail[i]) && i + 1 < tail.size() && IsLowSurrogate(tail[i + 1])) {
            // Joins a surrogate pair so that it gives one byte, not two: D83D DE00 becomes 0x10000
            // + 0xF400 + 0x200 = 0x1F600. An unpaired half goes through as it is.
            codePoint = 0x10000 + ((char32_t{tail[i]} - 0xD800) << 10) + (char32_t{tail[i + 1]} - 0xDC00);
            ++i;
        }
        cp437.push_back(static_cast<char>(UnicodeToCp437(codePoint)));
    }
    return cp437;
}

}  // namespace platform
