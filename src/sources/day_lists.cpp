/*
 * Keeps the three day lists, emptied together and filled entry by entry.
 */
#include "sources/day_lists.h"

namespace sources {

DayList EventList;
DayList BirthdayList;
DayList ReminderList;

void ClearDayLists() {
    for (DayList* list : {&EventList, &BirthdayList, &ReminderList}) {
        for (Entry& entry : list->entries) entry.Clear();
        list->NextEntry = 1;
    }
}

void AddEntry(DayList& list, std::string_view text) {
    if (list.Full()) return;
    list.entries[list.NextEntry - 1].Assign(text);
    // After entry 50 this is 51, which makes Full true.
    ++list.NextEntry;
}

}  // namespace sources
