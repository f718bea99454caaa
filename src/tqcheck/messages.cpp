/*
 * Builds the wording of TQCHECK's findings as strings without a file name, line number or newline;
 * the report functions put the name and number in front, and the run ends the line. The functions
 * share no state, so they may be called in any order. Keys and birth dates come in as CP437 bytes
 * and pass through Shown, because the messages go to a UTF-8 terminal. The line, entry, day-list
 * and record sizes come from the runtime and sources constants, so a changed limit changes its
 * message too.
 */
#include "tqcheck/messages.h"

#include "platform/cp437.h"
#include "runtime/io_result.h"
#include "runtime/text_file.h"
#include "sources/day_lists.h"
#include "sources/user_file.h"
#include "toolkit/counting.h"

namespace tqcheck {
namespace {

// "the last character is ...", "the last 5 characters are ...".
std::string TheLast(size_t n, std::string_view one, std::string_view many) {
    // The caller hands in both verb phrases, since the verb must agree with n: 1 gives "the last
    // character is never read", 5 gives "the last 5 characters are never read".
    if (n == 1) return "the last character " + std::string(one);
    return "the last " + std::to_string(n) + " characters " + std::string(many);
}

// The quotes make blanks at either end of a bad key or birth date visible.
std::string Quoted(std::string_view cp437) { return "'" + Shown(cp437) + "'"; }

}  // namespace

std::string Shown(std::string_view cp437) {
    std::string out;
    for (char c : cp437) {
        // Where char is signed, a byte from 128 up would be negative and pass the test for less
        // than 32, so every accented letter would show as "?". The cast keeps it in 128 to 255.
        const auto byte = static_cast<unsigned char>(c);
        // One CP437 byte may become several UTF-8 bytes, so the result can be longer than the
        // input and must not be used to count columns.
        platform::AppendCp437AsUtf8(out, byte < 32 || byte == 127 ? '?' : byte);
    }
    return out;
}

namespace message {

std::string LfOnlyFile() { return "LF-only line ends: the whole file reads as one line"; }

std::string LfMergesLines(size_t lines) {
    return "LF without CR as a line end: " + std::to_string(lines) + " lines of the file read as one line";
}

std::string LfAtEnd() { return "line ends in LF without CR: the LF is read as part of the line"; }

std::string CrWithoutLf() {
    return "line ends in CR without LF: TQTODAY reads the CR as a line end, where an editor may show this line and "
           "the next as one";
}

std::string NulInEntry() { return "NUL byte in the entry's text: it is written into the display files as it is"; }

std::string CtrlZBeforeEnd(size_t linesAfter) {
    // The verb is chosen here because it stands apart from the counted noun: one line "is", any
    // other number "are".
    return "Ctrl-Z before the end of the file: the " + toolkit::Count(linesAfter, "line", "lines") + " after it " +
           (linesAfter == 1 ? "is" : "are") + " never read";
}

// `length` is the line's full length, not what is left after the cut. It must be greater than
// LineCapacity: the subtraction is unsigned, and a shorter length would wrap to a huge count.
std::string LineCut(size_t length) {
    return "line of " + std::to_string(length) + " characters is cut to " + std::to_string(runtime::LineCapacity) +
           ": " + TheLast(length - runtime::LineCapacity, "is never read", "are never read");
}

std::string ByteOrderMark() { return "UTF-8 byte-order mark at the start of the file: the first line is never taken"; }

std::string LowerCaseType(char type) {
    // Works by distance from 'a', so `type` must be 'a' to 'z': 'r' is 17 past 'a', and 17 past
    // 'A' is 'R'.
    const char upper = static_cast<char>(type - 'a' + 'A');
    return "type letter '" + std::string(1, type) + "' in lower case: the line is never taken (write '" +
           std::string(1, upper) + "')";
}

std::string KeyNotDigits(std::string_view key) {
    return "key " + Quoted(key) + " is not four digits: the line is never taken";
}

std::string NoSuchDate(std::string_view key) {
    return "date " + Shown(key) + " does not exist: the line is never taken";
}

std::string OtherMonth(std::string_view key, std::string_view monthFile) {
    return "key " + Shown(key) + " is for another month: it is never taken from this file (it belongs in " +
           std::string(monthFile) + ")";
}

// As with LineCut, `length` is the uncut length and must exceed the capacity, here that of an
// entry.
std::string EntryCut(size_t length) {
    return "entry of " + std::to_string(length) + " characters is cut to " + std::to_string(sources::EntryCapacity) +
           ": " + TheLast(length - sources::EntryCapacity, "does not show", "do not show");
}

std::string ContinuationAfterText() {
    return "column 10 is 'C' but columns 6 to 9 are not blank: probably text, but read as a "
           "continuation (columns 6 to 10 do not show)";
}

std::string NoWeekday(char flag) {
    return "reminder flag '" + std::string(1, flag) +
           "' is no weekday (1 = Sunday ... 7 = Saturday): the reminder shows every day";
}

std::string ReminderColumnsUnused() {
    return "columns 6 to 9 of an R line do not show: the reminder's text starts in column 11";
}

std::string LooksLikeUtf8() { return "text looks like UTF-8: callers' CP437 terminals will show it garbled"; }

std::string DayFull(char type, std::string_view key, size_t entries, size_t lost, std::string_view lines) {
    return std::to_string(entries) + " " + std::string(1, type) + " entries for " + Shown(key) + ", more than " +
           std::to_string(sources::DayListEntries) + ": " + (lost == 1 ? "line " : "lines ") + std::string(lines) +
           (lost == 1 ? " does" : " do") + " not show";
}

std::string MonthFileMissing(std::string_view days) {
    return "file not found: TQTODAY halts on days " + std::string(days) + " of its month";
}

namespace {

// Ends in "TQTODAY " with its blank, so that each caller goes on with a verb: "a device, not a
// plain file: TQTODAY reads it as a missing month file".
std::string NotPlain(std::string_view what) { return std::string(what) + ", not a plain file: TQTODAY "; }

}  // namespace

std::string MonthFileNotPlain(std::string_view what, std::string_view days) {
    return NotPlain(what) + "reads it as missing and halts on days " + std::string(days) + " of its month";
}

std::string NamedFileNotPlain(std::string_view what) { return NotPlain(what) + "reads it as a missing month file"; }

std::string UserFileNotPlain(std::string_view what) { return NotPlain(what) + "passes it over, as when there is none"; }

std::string UserFileEndsInRecord(size_t records) {
    // `records` counts the whole records before the break, so the broken one is the next: after
    // 120 whole records the message names record 121.
    return "the file ends in the middle of record " + std::to_string(records + 1) + " (records are " +
           std::to_string(sources::UserRecordSize) + " bytes): every run with /U ends in run-time error " +
           std::to_string(runtime::IoDiskRead);
}

std::string BirthDateNeverMatches(std::string_view birthDate) {
    return "birth date " + Quoted(birthDate) + " can never match a day: the user's birthday is never listed";
}

}  // namespace message
}  // namespace tqcheck
