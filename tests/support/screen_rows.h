// For tests that look at the screen: the characters of a row, and a text
// filled out to a whole row.
#pragma once

#include <string>

#include "platform/screen.h"

namespace screentest {

/// The characters of screen row `row`, columns from..to.
inline std::string RowText(int row, int from = 1, int to = platform::ScreenColumns) {
    std::string text;
    for (int column = from; column <= to; ++column) {
        text.push_back(static_cast<char>(platform::CellAt(column, row).character));
    }
    return text;
}

/// The text filled out with blanks to the screen's width.
inline std::string Padded(const std::string& text) {
    const size_t width = platform::ScreenColumns;
    return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

}  // namespace screentest
