#include "platform/one_line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineTextTest, ADosNameKeepsItsSeparatorsAndCp437Characters) {
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"a plain name", "WELCOME2.BBS", "WELCOME2.BBS"},
        {"a path: the separators stay", "C:\\BBS\\OUT\\WELCOME2.BBS", "C:\\BBS\\OUT\\WELCOME2.BBS"},
        {"CP437 letters stay CP437 bytes", "M\x81LLER\\\x8e\x99.BBS", "M\x81LLER\\\x8e\x99.BBS"},
        {"ESC, BEL and a line end", "A\x1b[2J\x07\r\nB.BBS", "A\\x1b[2J\\x07\\x0d\\x0aB.BBS"},
        {"DEL", "OUT\\A\x7f.BBS", "OUT\\A\\x7f.BBS"},
        {"separators at both ends and twice", "\\A\\\\B\\", "\\A\\\\B\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::EscapedDosNameForOneLine(c.name), c.shown) << c.what;
}

TEST(OneLineTextTest, EveryCp437ByteAbove127StaysAsItIs) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string name(1, static_cast<char>(byte));
        EXPECT_EQ(platform::EscapedDosNameForOneLine(name), name) << byte;
    }
}

}  // namespace
