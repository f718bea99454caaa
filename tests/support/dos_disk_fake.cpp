// The contract suite's disk on the fake DOS: its in-memory disk, emptied
// before and after each test (which also forgets every open handle).
#include "support/dos_disk.h"
#include "support/fake_dos.h"

namespace dosdisk {

void Fresh() { fakedos::Reset(); }
void Discard() { fakedos::Reset(); }

void PutFile(const std::string& name, const std::string& bytes) { fakedos::PutFile(name, bytes); }
void MakeDirectory(const std::string& name) { fakedos::AddDirectory(name); }
bool FileExists(const std::string& name) { return fakedos::FileExists(name); }
std::string FileBytes(const std::string& name) { return fakedos::FileBytes(name); }
void SetReadOnly(const std::string& name) { fakedos::SetReadOnly(name); }

bool MakeFifo(const std::string& name) {
    fakedos::PutStream(name, "");
    return true;
}

std::string DeviceName() {
    fakedos::PutDevice("NUL", "");
    return "NUL";
}

bool EnforcesSharing() { return false; }

}  // namespace dosdisk
