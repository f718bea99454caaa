// The fake's hold on a board's updates: the boards this program holds and
// how often, those another program holds, and the tries and pauses of the
// waits.
#include "support/fake_update_lock.h"

#include <algorithm>
#include <map>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "platform/update_lock.h"
#include "support/fake_dos.h"

namespace fakedos {
namespace {

// Holds of this program, by board; every board's holds share one number, as
// a host's share one descriptor.
struct HeldBoard {
    intptr_t host;
    int holds;
};
std::map<std::string, HeldBoard> Held;
std::vector<std::string> HeldByOthers;
intptr_t NextHost = 1;
int RefusedTries = 0;
std::vector<uint32_t> Pauses;

constexpr char Separator = '\\';

// The board of a file: its directory as named, in the disk's form of names
// (letters in one case, "\" between directories), with "." and ".." taken
// as the hosts take them, so that every path to one directory names one
// board.
std::string BoardOf(const std::string& name) {
    std::string directory = platform::HostDirectoryOf(name);
    for (char& c : directory) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = Separator;
    }
    std::vector<std::string> parts;
    for (size_t start = 0; start <= directory.size();) {
        const size_t end = std::min(directory.find(Separator, start), directory.size());
        const std::string part = directory.substr(start, end - start);
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string board;
    for (const std::string& part : parts) board += (board.empty() ? "" : std::string(1, Separator)) + part;
    return board;
}

}  // namespace

void HoldUpdate(const std::string& name, bool held) {
    std::erase(HeldByOthers, BoardOf(name));
    if (held) HeldByOthers.push_back(BoardOf(name));
}

bool BoardHeld(const std::string& name) { return Held.count(BoardOf(name)) != 0; }

int UpdateHoldsKept() {
    int holds = 0;
    for (const auto& board : Held) holds += board.second.holds;
    return holds;
}

int RefusedLockTries() { return RefusedTries; }
const std::vector<uint32_t>& LockPauses() { return Pauses; }

void ResetUpdateLocks() {
    Held.clear();
    HeldByOthers.clear();
    RefusedTries = 0;
    Pauses.clear();
}

}  // namespace fakedos

namespace platform {

uint16_t LockForUpdate(const char* hostPath, UpdateLock& lock) {
    fakedos::BreakCheck();
    lock = UpdateLock{};
    const std::string board = fakedos::BoardOf(hostPath);
    lock.file.path = HostPathIn(HostDirectoryOf(hostPath), UpdateLockFileName);
    const auto held = fakedos::Held.find(board);
    if (held != fakedos::Held.end()) {
        ++held->second.holds;
        lock.host = held->second.host;
        return DosOk;
    }
    if (std::find(fakedos::HeldByOthers.begin(), fakedos::HeldByOthers.end(), board) != fakedos::HeldByOthers.end()) {
        ++fakedos::RefusedTries;
        return DosLockViolation;
    }
    lock.host = fakedos::NextHost++;
    fakedos::Held[board] = {lock.host, 1};
    return DosOk;
}

void UnlockForUpdate(UpdateLock& lock) {
    if (lock.host < 0) return;
    for (auto it = fakedos::Held.begin(); it != fakedos::Held.end(); ++it) {
        if (it->second.host != lock.host) continue;
        if (--it->second.holds == 0) fakedos::Held.erase(it);
        break;
    }
    lock.host = -1;
}

// A test's time does not pass: the rounds of a wait follow one another at
// once, and each pause is kept.
void PauseBetweenLockTries(uint32_t milliseconds) { fakedos::Pauses.push_back(milliseconds); }

}  // namespace platform
