// The three day lists: today's historical events, birthdays and reminders.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/capped_text.h"

namespace sources {

inline constexpr size_t DayListEntries = 50;
inline constexpr size_t EntryCapacity = 78;

using Entry = core::CappedText<EntryCapacity>;

/// Entries 1 to 50 (entries[0] is entry 1) and the number of the entry that
/// the next addition fills. The list holds NextEntry - 1 entries; an entry
/// may be empty.
struct DayList {
    std::array<Entry, DayListEntries> entries{};
    size_t NextEntry = 1;

    /// Entry number n (1-based).
    const Entry& At(size_t n) const { return entries[n - 1]; }
    size_t Count() const { return NextEntry - 1; }
    /// Whether the list takes nothing more.
    bool Full() const { return NextEntry > DayListEntries; }
};

extern DayList EventList;
extern DayList BirthdayList;
extern DayList ReminderList;

/// Empties all three lists.
void ClearDayLists();

/// Stores a text, cut to 78 characters, as entry NextEntry and counts it. A
/// full list takes nothing more.
void AddEntry(DayList& list, std::string_view text);

}  // namespace sources
