// show_display FILE: shows a display file on a UTF-8 terminal as a caller's
// ANSI terminal would: CP437 characters as UTF-8, colour sequences passed
// on, the board's own control codes (2, 3 and 16) taken out as the board
// does, and the colours reset at the end.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/cp437.h"

namespace {

constexpr char NoMoreCode = 2;
constexpr char NoBreakCode = 3;
constexpr char SeparatorCode = 16;
constexpr const char* ResetColours = "\x1b[0m";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: show_display FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "show_display: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string shown;
    for (char c : bytes) {
        if (c == NoMoreCode || c == NoBreakCode || c == SeparatorCode) continue;
        platform::AppendCp437AsUtf8(shown, static_cast<uint8_t>(c));
    }
    std::cout << shown << ResetColours << std::flush;
    return std::cout ? 0 : 1;
}
