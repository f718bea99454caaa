#include "tqimport/calendar_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tqimport {
namespace {

TEST(ParseCalendarDate, TakesMonthDayAndMonthNamesWithADay) {
    const std::vector<std::pair<std::string, std::pair<int, int>>> accepted = {
        {"07/04", {7, 4}},
        {"7/4", {7, 4}},
        {"12/31", {12, 31}},
        {"02/29", {2, 29}},
        {"Jul 4", {7, 4}},
        {"july 4", {7, 4}},
        {"JULY  04", {7, 4}},
        {"Sept. 3", {9, 3}},
        {"Sep 30", {9, 30}},
        {"4 Jul", {7, 4}},
        {"1 January", {1, 1}},
        {"May 1", {5, 1}},
        // A month's name before the slash; a month alone stands for its first.
        {"jan/01", {1, 1}},
        {"Dec/25", {12, 25}},
        {"Jul", {7, 1}},
        {"06", {6, 1}},
    };
    for (const auto& [field, date] : accepted) {
        uint16_t month = 0;
        uint16_t day = 0;
        EXPECT_TRUE(ParseCalendarDate(field, month, day)) << field;
        EXPECT_EQ(std::make_pair(int{month}, int{day}), date) << field;
    }
}

TEST(ParseCalendarDate, RefusesOtherFormsAndDaysThatDoNotExist) {
    for (const std::string field :
         {"02/30",      "13/01",  "00/10", "07/00", "07/32",  "Jul Sun+1", "Jul SunFirst", "MonFirst", "Easter-2",
          "Easter",     "Paskha", "*/15",  "* 15",  "Jul 4*", "Jul *",     "Ju 4",         "Julyy 4",  "Jul 4 1776",
          "07/04/1776", "007/04", "07/",   "",      "13",     "00",        "Ju",           "jan/",     "Feb/WedLast"}) {
        uint16_t month = 0;
        uint16_t day = 0;
        EXPECT_FALSE(ParseCalendarDate(field, month, day)) << field;
    }
    // Of those, the ones of a form taken that name a day that does not exist.
    for (const std::string field : {"02/30", "13/01", "00/00", "04/31", "07/32", "Feb 30", "30 Feb", "00/10"}) {
        EXPECT_TRUE(ImpossibleCalendarDate(field)) << field;
    }
    for (const std::string field : {"07/04", "02/29", "Jul Sun+1", "*/15", "Easter", "07/", "Ju 4", "007/04"}) {
        EXPECT_FALSE(ImpossibleCalendarDate(field)) << field;
    }
}

TEST(ReadCalendar, TakesEntriesWithContinuationsAndCountsWhatItPassesOver) {
    const Calendar calendar = ReadCalendar("/*\n"
                                           " * A header comment.\n"
                                           " */\n"
                                           "#ifndef _cal_\n"
                                           "#include <other.cal>\n"
                                           "LANG=UTF-8\n"
                                           "07/04\tIndependence Day  \n"
                                           "\tthe first continuation\r\n"
                                           "\t\t  the second, indented further\n"
                                           "\t\n"
                                           "Jul 5\t\tTwo tabs before the text\n"
                                           "\n"
                                           "\tafter a blank line: belongs to nothing\n"
                                           "Jul Sun+1\tA weekday rule\n"
                                           "\tits continuation\n"
                                           "Easter-2\tGood Friday\n"
                                           "07/06\t\n"
                                           "/* one line */\n"
                                           "12/25\tChristmas\n"
                                           "#endif\n");

    ASSERT_EQ(calendar.entries.size(), 3u);
    const CalendarEntry& first = calendar.entries[0];
    EXPECT_EQ(first.month, 7);
    EXPECT_EQ(first.day, 4);
    EXPECT_EQ(first.text, "Independence Day");
    EXPECT_EQ(first.continuations,
              (std::vector<std::string>{"the first continuation", "the second, indented further"}));
    EXPECT_EQ(calendar.entries[1].text, "Two tabs before the text");
    EXPECT_TRUE(calendar.entries[1].continuations.empty());
    EXPECT_EQ(calendar.entries[2].month, 12);
    EXPECT_EQ(calendar.entries[2].text, "Christmas");

    EXPECT_EQ(calendar.counts.entries, 3u);
    EXPECT_EQ(calendar.counts.continuations, 2u);
    EXPECT_EQ(calendar.counts.otherDateForms, 3u);     // the weekday rule with its continuation, Easter
    EXPECT_EQ(calendar.counts.comments, 4u);           // the header's 3 lines, the one-line comment
    EXPECT_EQ(calendar.counts.preprocessorLines, 3u);  // #ifndef, #include, #endif
    EXPECT_EQ(calendar.counts.otherLines, 3u);         // LANG=, the stray continuation, 07/06 without text
}

// Each line passed over says why, in the order the lines come; a taken
// line, a continuation taken and a blank line say nothing.
TEST(ReadCalendarLine, NamesWhyEachLineIsPassedOver) {
    const std::vector<std::pair<std::string_view, std::string_view>> lines = {
        {"/* a comment", SkippedComment},
        {"   still the comment */", SkippedComment},
        {"#define _cal_", SkippedPreprocessorLine},
        {"\tafter the directive", SkippedContinuation},
        {"LANG=UTF-8", SkippedUndated},
        {"07/04\tTaken", {}},
        {"\tits continuation", {}},
        {"", {}},
        {"\tafter a blank line", SkippedLoneContinuation},
        {"Jul Sun+1\tA weekday rule", SkippedOtherDateForm},
        {"\tits continuation", SkippedContinuation},
        {"*/15\tEvery month", SkippedOtherDateForm},
        {"07/06\t  ", SkippedNoText},
        {"02/30\tNo such day", SkippedImpossibleDate},
        {"\tits continuation", SkippedContinuation},
        {"Feb 30\tNo such day either", SkippedImpossibleDate},
        // Text that CP437 cannot show, as an entry and as a continuation.
        {"07/07\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x86\x92", SkippedUnshowable},
        {"\tits continuation", SkippedContinuation},
        {"07/08\t\xD0\x9F\xD1\x80\xD0\xB8 Ivan", {}},
        {"\t\xE6\x97\xA5\xE6\x9C\xAC", SkippedUnshowable},
        {"\tthe entry goes on", {}},
    };
    CalendarReader reader;
    for (const auto& [line, why] : lines) EXPECT_EQ(ReadCalendarLine(reader, line), why) << line;
    const CalendarCounts& counts = reader.calendar.counts;
    EXPECT_EQ(counts.entries, 2u);
    EXPECT_EQ(counts.continuations, 2u);
    EXPECT_EQ(counts.unshowable, 3u);  // the entry, its continuation, the continuation
    EXPECT_EQ(counts.comments, 2u);
    EXPECT_EQ(counts.preprocessorLines, 2u);  // the directive and its continuation
    EXPECT_EQ(counts.otherDateForms, 3u);     // two rules and a continuation
    EXPECT_EQ(counts.impossibleDates, 3u);    // two days and a continuation
    EXPECT_EQ(reader.calendar.entries.back().continuations, (std::vector<std::string>{"the entry goes on"}));
}

}  // namespace
}  // namespace tqimport

namespace tqimport {
namespace {

// Read line by line, an entry is handed on once the next entry begins, and
// keeps no more continuations than a day shows, while all are counted.
TEST(CalendarReader, HandsOnFinishedEntriesAndKeepsWhatADayShows) {
    CalendarReader reader;
    ReadCalendarLine(reader, "07/04\tFirst");
    // Sixty is meant to be more than KeptContinuations, so that the limit shows in the size below
    // while the count stays at 60.
    for (int i = 0; i < 60; ++i) ReadCalendarLine(reader, "\tmore");
    // The entry is held back because the next line could still be a continuation of it. The start
    // of the second entry is what finishes it.
    EXPECT_TRUE(TakeFinishedEntries(reader, false).empty());
    ReadCalendarLine(reader, "07/05\tSecond\r");
    const std::vector<CalendarEntry> first = TakeFinishedEntries(reader, false);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "First");
    EXPECT_EQ(first[0].continuations.size(), KeptContinuations);
    EXPECT_EQ(reader.calendar.counts.continuations, 60u);
    // True says that no more lines come, so the last entry is finished without another one after
    // it.
    const std::vector<CalendarEntry> last = TakeFinishedEntries(reader, true);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].text, "Second");
    // Entries taken out leave the reader, so reading a long file in this way does not pile them
    // up.
    EXPECT_TRUE(reader.calendar.entries.empty());
}

}  // namespace
}  // namespace tqimport
