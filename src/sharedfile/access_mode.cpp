/*
 * Looks up the open-mode byte of an access kind and leaves it in runtime::DosOpenMode, which
 * SharedOpen passes to DosOpen.
 */
#include "sharedfile/access_mode.h"

#include <array>

#include "platform/dos_services.h"
#include "runtime/open_mode.h"

namespace sharedfile {
namespace {

struct OpenModeRow {
    uint8_t withSharing;
    uint8_t withoutSharing;
};

// Indexed by AccessMode.
constexpr std::array<OpenModeRow, 5> OpenModeTable = {{
    {0x20, 0x00},  // ReadDenyWrite
    {0x11, 0x01},  // WriteDenyAll
    {0x02, 0x02},  // DefaultAccess
    {0x40, 0x00},  // ReadDenyNone
    {0x41, 0x01},  // WriteDenyNone
}};

}  // namespace

void SetAccessMode(AccessMode kind) {
    const platform::DosVersion version = platform::GetDosVersion();
    if (kind >= OpenModeTable.size()) return;
    const OpenModeRow& row = OpenModeTable[kind];
    // Kind 3 (ReadDenyNone) stores 0x40 on DOS 3 or later but 0x00 on DOS 2, whose opens take no
    // sharing code.
    runtime::DosOpenMode = version.major >= SharingDosMajor ? row.withSharing : row.withoutSharing;
}

}  // namespace sharedfile
