// The process's file table, the same on every host: a 20-entry table whose
// handles 0 to 4 are the standard devices, so files get 5 to 19, the lowest
// free handle first. What a slot holds of an open file is the host's: its
// Slot type has `bool InUse() const`.
#pragma once

#include <array>

#include "platform/dos_services.h"

namespace platform {

template <typename Slot>
using HandleTable = std::array<Slot, HandleTableSize>;

/// The slot of an open file handle; nullptr for a free one, a standard
/// device's or one outside the table.
template <typename Slot>
Slot* OpenSlot(HandleTable<Slot>& table, DosHandle handle) {
    if (handle < FirstFileHandle || handle >= HandleTableSize) return nullptr;
    Slot& slot = table[handle];
    return slot.InUse() ? &slot : nullptr;
}

/// The lowest free file handle, or NoHandle when all are taken.
template <typename Slot>
DosHandle LowestFreeHandle(const HandleTable<Slot>& table) {
    for (DosHandle h = FirstFileHandle; h < HandleTableSize; ++h) {
        if (!table[h].InUse()) return h;
    }
    return NoHandle;
}

}  // namespace platform
