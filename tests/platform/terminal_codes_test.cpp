/*
 * Checks the two translations between a terminal's bytes and DOS: DecodeKey, which turns input
 * into DOS key codes, and the colour functions, which turn DOS attributes into escape sequences.
 * DecodeKey gets the bytes read so far and a flag telling whether the wait for more has timed out.
 * It answers with a key, a request for more bytes or a sequence to ignore, and with the number of
 * bytes used, so that the caller can go on with the rest. One table of known keys serves three of
 * the tests.
 */
#include "platform/terminal_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

// Pairs the bytes a terminal sends for one key press with the codes a DOS program reads: one code
// for a plain key, or 0 and a second code for an extended one.
struct KeyCase {
    std::string bytes;
    std::vector<uint8_t> codes;
};

// Every key the decoder knows, with the codes a DOS program gets for it.
// clang-format off
const KeyCase Keys[] = {
    {"\x1b[A", {0, ScanUp}},        {"\x1b[B", {0, ScanDown}},
    {"\x1b[C", {0, ScanRight}},     {"\x1b[D", {0, ScanLeft}},
    {"\x1b[H", {0, ScanHome}},      {"\x1b[F", {0, ScanEnd}},
    {"\x1bOA", {0, ScanUp}},        {"\x1bOH", {0, ScanHome}},
    {"\x1bOF", {0, ScanEnd}},       {"\x1bOP", {0, 59}},
    {"\x1bOQ", {0, 60}},            {"\x1bOR", {0, 61}},
    {"\x1bOS", {0, 62}},            {"\x1b[1~", {0, ScanHome}},
    {"\x1b[2~", {0, ScanInsert}},   {"\x1b[3~", {0, ScanDelete}},
    {"\x1b[4~", {0, ScanEnd}},      {"\x1b[5~", {0, ScanPageUp}},
    {"\x1b[6~", {0, ScanPageDown}}, {"\x1b[7~", {0, ScanHome}},
    {"\x1b[8~", {0, ScanEnd}},      {"\x1b[11~", {0, 59}},
    {"\x1b[12~", {0, 60}},          {"\x1b[13~", {0, 61}},
    {"\x1b[14~", {0, 62}},          {"\x1b[15~", {0, 63}},
    {"\x1b[17~", {0, 64}},          {"\x1b[18~", {0, 65}},
    {"\x1b[19~", {0, 66}},          {"\x1b[20~", {0, 67}},
    {"\x1b[21~", {0, 68}},          {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},         {"\x1b[[A", {0, 59}},
    {"\x1b[[E", {0, 63}},           {"\x1b[1;5A", {0, ScanUp}},
    {"\x1b[5;2~", {0, ScanPageUp}}, {"\x1b[Z", {0, ScanShiftTab}},
    {"\r", {13}},                   {"\n", {13}},
    {"\x7f", {8}},                  {"\b", {8}},
    {"\x03", {3}},                  {"\x1a", {26}},
    {"a", {'a'}},                   {"~", {'~'}},
    {"\0"s, {0, 3}},                {"\xc3\xa9", {130}},     // é
    {"\xe2\x96\x91", {176}},        {"\xc2\xa0", {255}},     // ░, nbsp
    {"\xe2\x82\xac", {'?'}},        {"\xf0\x9f\x98\x80", {'?'}},  // not in CP437
};
// clang-format on

std::vector<uint8_t> CodesOf(const KeyDecode& d) { return std::vector<uint8_t>(d.codes, d.codes + d.count); }

TEST(DecodeKey, KnownKeysGiveDosCodes) {
    for (const KeyCase& k : Keys) {
        // False means that more bytes may still come, so a complete key has to be recognised
        // without the help of a timeout.
        const KeyDecode d = DecodeKey(k.bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        EXPECT_EQ(d.used, static_cast<int>(k.bytes.size())) << k.bytes;
    }
}

TEST(DecodeKey, LeavesTheNextKeysBytesAlone) {
    for (const KeyCase& k : Keys) {
        // The bytes added are a whole Up or Down style sequence, so even a plain a is followed by
        // an ESC; the count used must still end where the first key does.
        const KeyDecode d = DecodeKey(k.bytes + "\x1b[B", false);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        EXPECT_EQ(d.used, static_cast<int>(k.bytes.size())) << k.bytes;
    }
}

TEST(DecodeKey, WaitsForTheRestOfASequence) {
    for (const KeyCase& k : Keys) {
        // Tries each shorter beginning: a five-byte key is cut to 1, 2, 3 and 4 bytes, while a
        // one-byte key has none to try. A lone ESC must wait too, since it may start a sequence.
        for (size_t n = 1; n < k.bytes.size(); ++n) {
            EXPECT_EQ(DecodeKey(k.bytes.substr(0, n), false).status, KeyDecode::NeedMore) << k.bytes << " cut to " << n;
        }
    }
}

TEST(DecodeKey, SequenceCutShortByTimeout) {
    const KeyCase cases[] = {
        {"\x1b", {27}}, {"\x1b[", {27}}, {"\x1b[1", {27}}, {"\x1b[15;", {27}}, {"\x1bO", {27}}, {"\x1b[[", {27}},
    };
    for (const KeyCase& k : cases) {
        const KeyDecode d = DecodeKey(k.bytes, true);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        // Only the ESC is taken; what followed it is read as keys of its own.
        EXPECT_EQ(d.used, 1) << k.bytes;
    }
    // A character cut short differs from a cut sequence: both of its bytes are used up for a
    // single question mark, and none is read again.
    const KeyDecode partial = DecodeKey("\xe2\x96", true);
    EXPECT_EQ(CodesOf(partial), std::vector<uint8_t>{'?'});
    EXPECT_EQ(partial.used, 2);
}

TEST(DecodeKey, EscapeBeforeAnOrdinaryByteIsTheEscKey) {
    // None of these second bytes can continue a sequence, so the ESC is settled at once, with no
    // timeout, and the second byte is left for the next call.
    for (std::string bytes : {"\x1bx"s, "\x1b\x1b"s, "\x1b\r"s}) {
        const KeyDecode d = DecodeKey(bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key);
        EXPECT_EQ(CodesOf(d), std::vector<uint8_t>{27});
        EXPECT_EQ(d.used, 1);
    }
}

TEST(DecodeKey, UnknownSequencesAreDroppedWhole) {
    const std::string cases[] = {"\x1b[99~", "\x1b[?1;2c", "\x1bOx", "\x1b[[Z", "\x1b[25~"};
    for (const std::string& bytes : cases) {
        // The a added behind shows that the dropping stops at the sequence's last byte and does
        // not swallow the next key.
        const KeyDecode d = DecodeKey(bytes + "a", false);
        EXPECT_EQ(d.status, KeyDecode::Ignore) << bytes;
        EXPECT_EQ(d.used, static_cast<int>(bytes.size())) << bytes;
    }
    // A sequence that never ends is no key either.
    const std::string endless = "\x1b[" + std::string(40, '1');
    // Without a limit on length the answer would stay NeedMore and hold up all later input; these
    // 42 bytes are already past that limit.
    EXPECT_EQ(DecodeKey(endless, false).status, KeyDecode::Ignore);
}

TEST(DecodeKey, BytesThatAreNotUtf8ReadAsQuestionMark) {
    // A byte that cannot continue the character is not used: in c3 x only the first byte goes and
    // x remains a key. The overlong and surrogate forms are complete in length, so their three
    // bytes give one question mark.
    const struct {
        std::string bytes;
        int used;
    } cases[] = {{"\x80", 1},        {"\xff", 1},      {"\xc0", 1},
                 {"\xc3x", 1},       {"\xe2\x96x", 2}, {"\xe0\x80\x80", 3},  // overlong NUL
                 {"\xed\xa0\x80", 3}};                                       // surrogate
    for (const auto& c : cases) {
        const KeyDecode d = DecodeKey(c.bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key) << c.bytes;
        EXPECT_EQ(CodesOf(d), std::vector<uint8_t>{'?'}) << c.bytes;
        EXPECT_EQ(d.used, c.used) << c.bytes;
    }
}

TEST(TerminalColours, DosColourNumbersMapToAnsi) {
    // black blue green cyan red magenta brown lightgray
    const uint8_t ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Colours 8 to 15 are the bright forms and give the same number as the colour 8 below: 9 gives
    // 4, just as 1 does.
    for (uint8_t dos = 0; dos < 16; ++dos) {
        EXPECT_EQ(AnsiColor(dos), ansi[dos % 8]) << int(dos);
    }
}

TEST(TerminalColours, AttributeBecomesOneSgr) {
    // The high digit is the background, added to 40, and the low digit the foreground, added to
    // 30, or to 90 from 8 up. So 0x1E gives 40 + 4 = 44 and, as 14 is bright 6, 90 + 3 = 93. The
    // leading 0 resets what was set before.
    const struct {
        uint8_t attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},  // light gray on black
        {0x1E, "\x1b[0;93;44m"},  // yellow on blue
        {0x4F, "\x1b[0;97;41m"},  // white on red
        {0x68, "\x1b[0;90;43m"},  // dark gray on brown
        {0x30, "\x1b[0;30;46m"},  // black on cyan
        {0x5D, "\x1b[0;95;45m"},  // light magenta on magenta
        {0x72, "\x1b[0;32;47m"},  // green on light gray
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SgrForAttribute(c.attribute), c.sgr) << int(c.attribute);
    }
}

}  // namespace
}  // namespace platform
