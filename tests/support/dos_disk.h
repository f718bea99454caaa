// The disk under the DOS services, for their contract suite
// (tests/platform/dos_services_contract_test.cpp), which runs the same test
// bodies against the real host and against the fake: what the suite needs of
// the disk besides the DOS calls themselves. Names are relative to the
// test's own directory, "\" separating directories, in the entry's exact
// case.
//
// A link-time seam, as for the services: the host test program links
// dos_disk_host.cpp (a fresh host directory per test), the fake's test
// program dos_disk_fake.cpp (the fake's in-memory disk).
#pragma once

#include <string>

#include "support/dos_calls.h"

namespace dosdisk {

/// Before a test: an empty disk, the current directory, with no DOS handle
/// open.
void Fresh();
/// After a test: every DOS handle closed, and whatever the test made gone.
void Discard();

void PutFile(const std::string& name, const std::string& bytes);
void MakeDirectory(const std::string& name);
bool FileExists(const std::string& name);
/// The file's bytes; empty when there is no such file.
std::string FileBytes(const std::string& name);
/// Marks the file read-only: no write permission bit on POSIX, the
/// read-only attribute on Windows.
void SetReadOnly(const std::string& name);

/// What only some disks have. A case that needs what its disk lacks skips,
/// saying whose case it is.
/// Makes an empty FIFO at the name; false on a disk that has none (Windows).
bool MakeFifo(const std::string& name);
/// The name of a character device that reads and writes (/dev/zero, NUL).
std::string DeviceName();
/// Whether the disk enforces the DOS sharing codes between opens (Windows,
/// through CreateFileW); POSIX and the in-memory disk accept them and
/// enforce none.
bool EnforcesSharing();

/// The fixture of the contract suite.
class DosContractTest : public dostest::DosCallTest {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Discard(); }
};

}  // namespace dosdisk
