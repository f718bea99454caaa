// Access kinds and the selector that turns them into the DOS open-mode byte.
#pragma once

#include <cstdint>

namespace sharedfile {

using AccessMode = uint8_t;

inline constexpr AccessMode ReadDenyWrite = 0;  ///< read only; others may only read
inline constexpr AccessMode WriteDenyAll = 1;   ///< write only; nobody else may open
inline constexpr AccessMode DefaultAccess = 2;  ///< read and write, compatibility sharing
inline constexpr AccessMode ReadDenyNone = 3;   ///< read only; others may read and write
inline constexpr AccessMode WriteDenyNone = 4;  ///< write only; others may read and write

/// First DOS version whose opens take sharing codes.
inline constexpr uint8_t SharingDosMajor = 3;

/// Asks DOS for its version (on every call) and sets runtime::DosOpenMode for
/// the kind: the access-and-sharing code on DOS 3 or later, the plain access
/// code before. A kind outside 0-4 leaves it unchanged.
void SetAccessMode(AccessMode kind);

}  // namespace sharedfile
