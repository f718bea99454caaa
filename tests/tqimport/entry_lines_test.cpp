#include "tqimport/entry_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/line_reader.h"
#include "tqcheck/line_checks.h"

namespace tqimport {
namespace {

using Lines = std::vector<std::string>;

// The defaults give July 4, which is why most expected lines begin with a letter and 0704.
CalendarEntry Entry(std::string text, Lines continuations = {}, uint16_t month = 7, uint16_t day = 4) {
    return CalendarEntry{month, day, std::move(text), std::move(continuations)};
}

Lines LinesOf(const CalendarEntry& entry, char type) {
    EntryTally tally;
    return EntryLines(entry, type, tally);
}

// No line an import writes may give TQCHECK anything to say.
void ExpectNoFindings(const Lines& lines, uint16_t month = 7) {
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<tqcheck::Finding> findings;
        runtime::LineFacts raw;
        raw.length = lines[i].size();
        raw.endsWithCr = true;  // an import writes CR LF
        raw.lineFeedAfterCr = true;
        const tqcheck::TakenLine taken = tqcheck::CheckLine(lines[i], raw, i + 2, month, findings);
        EXPECT_NE(taken.type, '\0') << lines[i];
        for (const tqcheck::Finding& f : findings) ADD_FAILURE() << lines[i] << ": " << f.text;
    }
}

TEST(EntryLines, EachKindWithItsContinuations) {
    const CalendarEntry entry = Entry("Independence Day", {"fireworks", "parade"});
    // The text of S and B starts in column 6, that of R in column 11. For all three a continuation
    // has its C in column 10 and its text from column 11: five characters of key, four blanks,
    // then the C.
    EXPECT_EQ(LinesOf(entry, 'S'), (Lines{"S0704Independence Day", "S0704    Cfireworks", "S0704    Cparade"}));
    EXPECT_EQ(LinesOf(entry, 'B'), (Lines{"B0704Independence Day", "B0704    Cfireworks", "B0704    Cparade"}));
    EXPECT_EQ(LinesOf(entry, 'R'), (Lines{"R0704     Independence Day", "R0704    Cfireworks", "R0704    Cparade"}));
    EXPECT_EQ(LinesOf(Entry("New Year", {}, 1, 1), 'S'), (Lines{"S0101New Year"}));
}

TEST(EntryLines, TextIsConvertedToCp437) {
    EntryTally tally;
    EXPECT_EQ(EntryLines(Entry("Caf\xC3\xA9 cr\xC3\xA8me \xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC \xC2\xBD"), 'S', tally),
              (Lines{"S0704Caf\x82 cr\x8Ame ? ?? \xAB"}));
    EXPECT_EQ(tally.notUtf8, 0u);
    // Bytes that are no UTF-8 become "?", control characters blanks.
    EXPECT_EQ(EntryLines(Entry("Caf\xE9\tbar\x1A", {"ok", "na\xEFve"}), 'S', tally),
              (Lines{"S0704Caf? bar", "S0704    Cok", "S0704    Cna?ve"}));
    EXPECT_EQ(tally.notUtf8, 2u);
}

// Punctuation that CP437 lacks comes across in its plain form; what CP437
// has (the pound sign) stays, what neither covers (the arrow) is "?".
TEST(EntryLines, PunctuationCp437LacksBecomesItsPlainForm) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\u201CQuoted\u201D and \u2018single\u2019, it\u2019s \u201Elow\u201C",
         "\"Quoted\" and 'single', it's \"low\""},
        {"1914\u20131918 \u2014 the war\u2026", "1914-1918 -- the war..."},
        {"10\u00A0km\u202Fh, co\u00ADop \u2022 \u00A3 5 \u2192", "10 km h, coop * \x9C 5 ?"},
        {"Brand\u2122 \u00A9 \u2039a\u203A \u22122", "Brand(TM) (C) <a> -2"},
    };
    for (const auto& [text, shown] : cases) {
        EntryTally tally;
        EXPECT_EQ(EntryLines(Entry(text), 'S', tally), (Lines{"S0704" + shown})) << text;
        EXPECT_EQ(tally.notUtf8, 0u);
    }
}

TEST(EntryLines, CInColumnTenOfAFirstLineGetsABlankInFront) {
    // "Big " fills columns 6 to 9, so the C of "Cat" would stand in column 10 and make the line a
    // continuation. The added blank moves it to column 11. An R text starts in column 11 and needs
    // none.
    EXPECT_EQ(LinesOf(Entry("Big Cat show"), 'S'), (Lines{"S0704Big  Cat show"}));
    EXPECT_EQ(LinesOf(Entry("ABCDCxyz"), 'B'), (Lines{"B0704ABCD Cxyz"}));
    EXPECT_EQ(LinesOf(Entry("ABCDCxyz"), 'R'), (Lines{"R0704     ABCDCxyz"}));
    ExpectNoFindings(LinesOf(Entry("Big Cat show"), 'S'));
}

TEST(EntryLines, LongTextsWrapIntoContinuationsThatShowWhole) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += (i ? " " : "") + std::string(i % 3 ? "word" : "sentence");
    const std::string longWord(200, 'x');
    for (char type : {'S', 'B', 'R'}) {
        const Lines lines = LinesOf(Entry(words, {longWord}), type);
        ASSERT_GE(lines.size(), 5u) << type;
        ExpectNoFindings(lines);
        // Put back together, the pieces give the texts again.
        std::string shown;
        std::string rest;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The text starts at offset 5 in the first line of S and B, and at offset 10 in an R
            // line and in continuations.
            const std::string text = i == 0 && type != 'R' ? lines[i].substr(5) : lines[i].substr(10);
            // Neither "word" nor "sentence" has an x, so an x marks a piece of the long word.
            // Pieces of the words lost a blank at the cut and get it back here; the long word was
            // cut between letters and is joined without one.
            if (text.find('x') == std::string::npos) {
                shown += (shown.empty() ? "" : " ") + text;
            } else {
                rest += text;
            }
        }
        EXPECT_EQ(shown, words) << type;
        EXPECT_EQ(rest, longWord) << type;
    }
    // A text longer than a day can show is cut at the day's 50 lines, so
    // that the entry still goes in.
    const Lines cut = LinesOf(Entry(std::string(10000, 'y'), {"after"}), 'S');
    // The limit counts continuations too. The cut text uses up all 50 lines, so the continuation
    // "after" is dropped.
    EXPECT_EQ(cut.size(), 50u);
    EXPECT_EQ(cut.back().find("after"), std::string::npos);
    ExpectNoFindings(cut);
}

TEST(EntryLines, ATextOfNothingPrintableGivesNoLines) {
    // Without a first line the continuation would fall to whatever entry stands above it in the
    // file, so it is dropped as well.
    EXPECT_TRUE(LinesOf(Entry("\t \x01", {"orphan"}), 'S').empty());
}

// Only a text that would show as nothing but blanks and the "?" of what
// CP437 lacks shows nothing; a "?" of its own, a plain form or one letter
// CP437 has is shown.
TEST(ShowsInCp437, OnlyWhatBecomesBlanksAndReplacementsShowsNothing) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", false},  // Cyrillic
        {"\xE6\x97\xA5 \xE6\x9C\xAC", false},                         // CJK with a blank
        {"\xE9\xE8", false},                                          // not UTF-8
        {"\x01\x02", false},                                          // control characters only
        {"\xE6\x97\xA5 ?", true},                                     // a "?" of its own
        {"\xE6\x97\xA5\xE2\x80\x94", true},                           // an em dash: "--"
        {"\xE6\x97\xA5 \xC3\xA9", true},                              // é, which CP437 has
        {"\xE6\x97\xA5 \xCE\xA3", true},                              // Greek Sigma, which it has too
        {"x", true},
    };
    for (const auto& [text, shows] : cases) EXPECT_EQ(ShowsInCp437(text), shows) << text;
}

TEST(Wrapped, CutsAtTheLastBlankThatFits) {
    // The first width is for the first line, the second for the rest. "aaa bbb" is exactly 7 long
    // and fits; with 6 the cut moves back to the blank after "aaa".
    EXPECT_EQ(Wrapped("aaa bbb ccc", 7, 7), (Lines{"aaa bbb", "ccc"}));
    EXPECT_EQ(Wrapped("aaa bbb ccc", 6, 3), (Lines{"aaa", "bbb", "ccc"}));
    // No blank stands within the first 3 characters, so the word itself is cut to "abc". From
    // "defgh ij" the width of 4 takes "defg", and "h ij" fits whole.
    EXPECT_EQ(Wrapped("abcdefgh ij", 3, 4), (Lines{"abc", "defg", "h ij"}));
    EXPECT_EQ(Wrapped("  ", 5, 5), Lines{});
}

}  // namespace
}  // namespace tqimport
