/*
 * Checks two ways of making text fit on one line, by comparing input and output byte for byte.
 * General values are read as UTF-8, and a backslash is escaped so that the result stays
 * unambiguous. DOS names are read as single CP437 bytes, where the backslash is a separator and
 * high bytes are letters, so both stay and only control bytes and DEL are escaped.
 */
#include "platform/one_line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineTextTest, AValueIsShownAsOnePlainLine) {
    const struct {
        const char* what;
        // A std::string and not a char pointer, because the NUL row needs its explicit length of
        // 3; a pointer would end the value after "a".
        std::string value;
        std::string shown;
    } cases[] = {
        {"plain text", "tomorrow", "tomorrow"},
        {"printable UTF-8", "2024-07-04 caf\u00e9 \u20ac \U0001F600", "2024-07-04 caf\u00e9 \u20ac \U0001F600"},
        {"an ESC sequence", "\x1b[2J2024", "\\x1b[2J2024"},
        {"line ends and a tab", "a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
        {"DEL and a C1 control (CSI)", "a\x7f\u009b", "a\\x7f\\xc2\\x9b"},
        {"a lone high byte", "caf\xe9", "caf\\xe9"},
        {"a cut sequence", "\xe2\x82", "\\xe2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"a backslash, which an escape could not be told from", "\\x1b", "\\x5cx1b"},
    };
    // Escaping goes byte by byte: the single control character U+009B is c2 9b in UTF-8 and comes
    // out as two escapes. Invalid sequences are likewise escaped whole, with no byte dropped.
    for (const auto& c : cases) EXPECT_EQ(platform::EscapedForOneLine(c.value), c.shown) << c.what;
}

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
    // The counter is an int because an 8-bit one could never exceed 0xFF, and the loop would not
    // end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string name(1, static_cast<char>(byte));
        EXPECT_EQ(platform::EscapedDosNameForOneLine(name), name) << byte;
    }
}

}  // namespace
