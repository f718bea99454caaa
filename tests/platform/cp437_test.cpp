/*
 * Checks the conversions between CP437, Unicode code points and UTF-8. A round trip over all upper
 * bytes shows that nothing is lost, and tables pin single characters and whole texts. Two rules
 * run through the tests: control codes in text stay as they are, and input that is not valid UTF-8
 * is left unchanged.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

TEST(Cp437Test, EveryUpperByteSurvivesTheTripThroughUtf8) {
    std::set<char32_t> seen;
    for (int byte = 128; byte < 256; ++byte) {
        const std::string cp437(1, static_cast<char>(byte));
        const std::string utf8 = Cp437ToUtf8(cp437);
        EXPECT_TRUE(IsValidUtf8(utf8)) << "byte " << byte;
        // Two bytes or more means the character lies beyond ASCII, so no upper byte turns into a
        // plain ASCII character.
        EXPECT_GE(utf8.size(), 2u) << "byte " << byte;
        EXPECT_EQ(Utf8ToCp437(utf8), cp437) << "byte " << byte;
        // The insert fails if two bytes share a code point, which would make the way back
        // ambiguous.
        EXPECT_TRUE(seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte))).second) << "byte " << byte;
    }
}

TEST(Cp437Test, KnownCharacters) {
    struct Known {
        uint8_t byte;
        char32_t codePoint;
    };
    const Known known[] = {
        {0xC9, 0x2554},
        {0xCD, 0x2550},
        {0xBB, 0x2557},
        {0xBA, 0x2551},
        {0xC8, 0x255A},
        {0xBC, 0x255D},
        {0x80, 0x00C7},
        {0x81, 0x00FC},
        {0x9A, 0x00DC},
        {0xB0, 0x2591},
        {0xDB, 0x2588},
        {0xE1, 0x00DF},
        {0xE3, 0x03C0},
        {0xF8, 0x00B0},
        {0xFE, 0x25A0},
        {0xFF, 0x00A0},
        // The screen's glyphs of the low bytes.
        {0x00, 0x0020},
        {0x01, 0x263A},
        {0x07, 0x2022},
        {0x41, 'A'},
        {0x7F, 0x2302},
    };
    for (const Known& k : known) {
        EXPECT_EQ(Cp437ToUnicode(k.byte), k.codePoint) << "byte " << int{k.byte};
        // Low bytes are checked one way only, since their glyphs need not lead back: byte 0x00
        // shows as U+0020, which is also the blank, byte 0x20.
        if (k.byte >= 0x80) {
            EXPECT_EQ(UnicodeToCp437(k.codePoint), k.byte) << "byte " << int{k.byte};
        }
    }
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
    EXPECT_EQ(Cp437ToUtf8("M\x81ller"), "M\u00FCller");
}

TEST(Cp437Test, TextConversionKeepsControlCharactersAsTheyAre) {
    // Only the screen shows glyphs for them; in text they stay control codes.
    EXPECT_EQ(Cp437ToUtf8("\x01\x07\r\n\x1b\x7f"s), "\x01\x07\r\n\x1b\x7f"s);
    std::string out;
    AppendCp437AsUtf8(out, 0x07);
    AppendCp437AsUtf8(out, 0xC9);
    EXPECT_EQ(out, "\x07\u2554");
}

TEST(Cp437Test, Utf8ToCp437) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp437;
    };
    // One bad sequence leaves the whole text as it was, even its valid characters, so text that is
    // already CP437 is not half converted. In valid text a character CP437 lacks becomes a single
    // '?', however many bytes it had.
    const Case cases[] = {
        {"ASCII", "/S Board", "/S Board"},
        {"two-byte character", "M\u00FCller", "M\x81ller"},
        {"three-byte character", "\u2554\u2550", "\xC9\xCD"},
        {"character CP437 lacks", "5\u20AC", "5?"},
        {"four-byte character", "a\U0001F600b", "a?b"},
        {"lone lead byte stays", "M\xFCller", "M\xFCller"},
        {"cut sequence stays", "ab\xC3", "ab\xC3"},
        {"overlong form stays", "\xC0\x80", "\xC0\x80"},
        {"surrogate stays", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"invalid anywhere leaves all unchanged", "\u00FC\xFF", "\u00FC\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.what;
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("\U0010FFFF"));
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(Cp437Test, AppendUtf8EncodesEveryLength) {
    std::string out;
    AppendUtf8(out, U'A');
    AppendUtf8(out, 0x00E9);
    AppendUtf8(out, 0x2554);
    AppendUtf8(out, 0x1F600);
    // The lengths are one, two, three and four bytes; U+00E9, for example, splits into C3 (upper
    // bits 00011) and A9 (lower bits 101001).
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace platform
