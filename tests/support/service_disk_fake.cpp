// The contract suites' services on the fake's in-memory disk.
#include "support/fake_dos.h"
#include "support/service_disk.h"

namespace servicedisk {

// Only taking can fail: a board already held gives false and keeps its hold, while giving up
// returns true even if nothing was held.
bool OtherProgramHolds(const std::string& hostPath, bool held) {
    if (held && fakedos::BoardHeld(hostPath)) return false;
    fakedos::HoldUpdate(hostPath, held);
    return true;
}

bool BoardFree(const std::string& hostPath) { return !fakedos::BoardHeld(hostPath); }

void MakeReadOnly(const std::string& name) { fakedos::SetReadOnly(name); }

void RenameOver(const std::string& name, const std::string& bytes) { fakedos::ReplaceFile(name, bytes); }

// The stream starts with no bytes in it.
bool MakeFifo(const std::string& name) {
    fakedos::PutStream(name, "");
    return true;
}

}  // namespace servicedisk
