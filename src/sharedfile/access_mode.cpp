/*
 * Turns an access kind into the open-mode byte, from a table with one row per kind and a column
 * for each side of DOS 3. The byte is shared state that stays in force for later opens, so callers
 * select the kind just before opening.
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
    {platform::AccessRead | platform::SharingDenyWrite, platform::AccessRead},   // ReadDenyWrite
    {platform::AccessWrite | platform::SharingDenyAll, platform::AccessWrite},   // WriteDenyAll
    {platform::AccessReadWrite, platform::AccessReadWrite},                      // DefaultAccess
    {platform::AccessRead | platform::SharingDenyNone, platform::AccessRead},    // ReadDenyNone
    {platform::AccessWrite | platform::SharingDenyNone, platform::AccessWrite},  // WriteDenyNone
}};

}  // namespace

void SetAccessMode(AccessMode kind) {
    const platform::DosVersion version = platform::GetDosVersion();
    // The kind is a plain byte, so this keeps 5 to 255 from indexing past the table.
    if (kind >= OpenModeTable.size()) return;
    const OpenModeRow& row = OpenModeTable[kind];
    runtime::DosOpenMode = version.major >= SharingDosMajor ? row.withSharing : row.withoutSharing;
}

}  // namespace sharedfile
