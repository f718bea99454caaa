/*
 * Turns the system date into a month-day key, and a month into the name of its events file.
 * MakeTodayKey sets CurrentDate but only returns the key, so the caller must store it in TodayKey
 * before MonthFileName can find a row. MonthFileNameOf needs neither.
 */
#include "sources/today_key.h"

#include <array>

#include "platform/dos_services.h"

namespace sources {

Date CurrentDate;
core::Text TodayKey;

namespace {

struct MonthRow {
    std::string_view digits;
    std::string_view fileName;
};

constexpr std::array<MonthRow, 12> MonthTable = {{
    {"01", "TODAY.JAN"},
    {"02", "TODAY.FEB"},
    {"03", "TODAY.MAR"},
    {"04", "TODAY.APR"},
    {"05", "TODAY.MAY"},
    {"06", "TODAY.JUN"},
    {"07", "TODAY.JUL"},
    {"08", "TODAY.AUG"},
    {"09", "TODAY.SEP"},
    {"10", "TODAY.OCT"},
    {"11", "TODAY.NOV"},
    {"12", "TODAY.DEC"},
}};

}  // namespace

std::string TwoDigits(uint16_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() == 1) digits.insert(digits.begin(), '0');
    return digits;
}

std::string MakeTodayKey() {
    const platform::DosDate date = platform::GetDate();
    CurrentDate = Date{date.month, date.day, date.dayOfWeek};
    return TwoDigits(CurrentDate.Month) + TwoDigits(CurrentDate.Day);
}

std::string_view MonthFileName() {
    const std::string_view month = core::Piece(TodayKey.View(), 1, 2);
    for (const MonthRow& row : MonthTable) {
        if (row.digits == month) return row.fileName;
    }
    // Reached when the key's month digits match no row; a key of 0314 gives 03 and so TODAY.MAR.
    return {};
}

std::string_view MonthFileNameOf(uint16_t month) {
    // The range test comes first, as month 0 would index outside the table.
    return month >= 1 && month <= MonthTable.size() ? MonthTable[month - 1].fileName : std::string_view();
}

}  // namespace sources
