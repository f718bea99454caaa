// The fake's hold on a board's updates (platform/update_lock.h), on the
// in-memory disk: a real hold, with the hosts' meaning, so that a test sees a
// board kept too long or let go too early. A board is the directory of a
// file's host path as named, matched as the in-memory disk matches names;
// the program's holds on it are counted; another program's hold (HoldUpdate)
// refuses the program's first hold on that board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fakedos {

/// Another program holds the board of the file at `name` (LockForUpdate
/// refuses the board to this program while it holds none of it) or gives it
/// up.
void HoldUpdate(const std::string& name, bool held);
/// Whether this program holds the board of the file at `name`.
bool BoardHeld(const std::string& name);
/// The holds on updating that LockForUpdate gave and UnlockForUpdate has
/// not taken back, on every board.
int UpdateHoldsKept();
/// The tries of LockForUpdate that another program's hold refused, and each
/// pause between the rounds of a wait (PauseBetweenLockTries), in
/// milliseconds, in order.
int RefusedLockTries();
const std::vector<uint32_t>& LockPauses();

/// No board held, by anyone; no tries or pauses counted.
void ResetUpdateLocks();

}  // namespace fakedos
