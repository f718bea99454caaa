// Taking the holds on updating several files in one wait, the same on every
// host: rounds of one try of each hold, with a pause between the rounds. Each
// try is a host call, which checks for a break.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/update_lock.h"

namespace platform {
namespace {

constexpr uint32_t LockPollMilliseconds = 50;

}  // namespace

uint16_t LockAllForUpdate(const std::vector<std::string>& hostPaths, uint32_t waitMilliseconds,
                          std::vector<UpdateLock>& locks, UpdateLock& unheld) {
    locks.clear();
    unheld = UpdateLock{};
    for (uint32_t waited = 0;; waited += LockPollMilliseconds) {
        uint16_t code = DosOk;
        for (const std::string& path : hostPaths) {
            UpdateLock lock;
            if ((code = LockForUpdate(path.c_str(), lock)) != DosOk) {
                unheld = lock;
                break;
            }
            locks.push_back(lock);
        }
        if (code == DosOk) return DosOk;
        for (UpdateLock& lock : locks) UnlockForUpdate(lock);
        locks.clear();
        if (code != DosLockViolation || waited >= waitMilliseconds) return code;
        PauseBetweenLockTries(LockPollMilliseconds);
    }
}

}  // namespace platform
