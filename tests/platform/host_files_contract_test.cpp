// The contract of the files named by host paths (platform/host_files.h) and
// of the kinds of file, the same for every host and for the fake: opens by a
// host path, identities, what a path names as every service that looks at
// it tells it, and the spool file. What only a real disk can show (paths
// beyond a DOS name's length through real directories, ".." in a path, the
// host's path texts) is in host_files_host_test.cpp.
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "support/dos_disk.h"
#include "support/service_disk.h"

namespace platform {
namespace {

using dosdisk::MakeDirectory;
using dosdisk::PutFile;
using HostFilesContractTest = dosdisk::DosContractTest;

DosHandle OpenHost(const std::string& path, uint8_t access) {
    DosHandle handle = NoHandle;
    EXPECT_EQ(OpenHostFile(path.c_str(), access, handle), DosOk) << path;
    return handle;
}

TEST_F(HostFilesContractTest, AHostPathOpensItsFileAndRefusesWhatIsNoFileToOpen) {
    MakeDirectory("cals");
    PutFile("cals\\events.txt", "by path");
    const std::string path = HostPathIn("cals", "events.txt");
    const DosHandle handle = OpenHost(path, AccessRead | SharingDenyNone);
    EXPECT_EQ(Read(handle, 20), "by path");
    EXPECT_EQ(CloseHandle(handle), DosOk);

    const struct {
        std::string path;
        uint8_t access;
        uint16_t code;
    } refused[] = {
        {HostPathIn("cals", "missing"), AccessRead, DosFileNotFound},
        {"", AccessRead, DosFileNotFound},
        {"cals", AccessRead, DosAccessDenied},
        {path, 3, DosInvalidAccessCode},
    };
    for (const auto& c : refused) {
        DosHandle none = 0;
        EXPECT_EQ(OpenHostFile(c.path.c_str(), c.access, none), c.code) << c.path;
        EXPECT_EQ(none, NoHandle) << c.path;
    }
}

// A file's identity is the same whichever way it is found: by its path, by
// a handle open on it, again; another file's is another.
TEST_F(HostFilesContractTest, AFileHasOneIdentityByItsPathAndByItsHandles) {
    PutFile("a.cal", "a");
    PutFile("b.cal", "b");
    const auto opened = [](const char* path) {
        const DosHandle handle = OpenHost(path, AccessRead);
        FileIdentity identity;
        EXPECT_EQ(IdentifyHandle(handle, identity), DosOk) << path;
        EXPECT_EQ(CloseHandle(handle), DosOk);
        return identity;
    };
    const auto described = [](const char* path) {
        FileIdentity identity;
        FileKind kind = FileKind::Missing;
        EXPECT_EQ(DescribeHostPath(path, identity, kind), DosOk) << path;
        return identity;
    };
    EXPECT_EQ(opened("a.cal"), opened("a.cal"));
    EXPECT_EQ(opened("a.cal"), described("a.cal"));
    EXPECT_NE(opened("a.cal"), opened("b.cal"));
    EXPECT_NE(described("a.cal"), described("b.cal"));
    FileIdentity none;
    EXPECT_EQ(IdentifyHandle(FirstFileHandle, none), DosInvalidHandle);
}

// What stands at a path, as each service that looks before it opens tells
// it: the kind of the path, its description and the replacement's stamp.
TEST_F(HostFilesContractTest, EveryServiceTellsTheSameKindOfWhatStandsAtAPath) {
    PutFile("plain", "bytes");
    MakeDirectory("dir");
    const struct {
        const char* path;
        FileKind kind;
        uint16_t described;
    } cases[] = {
        {"plain", FileKind::Regular, DosOk},
        {"dir", FileKind::Directory, DosOk},
        {"missing", FileKind::Missing, DosFileNotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOfHostPath(c.path), c.kind) << c.path;
        EXPECT_EQ(HostPathExists(c.path), c.kind != FileKind::Missing) << c.path;
        FileIdentity identity;
        FileKind kind = FileKind::Other;
        EXPECT_EQ(DescribeHostPath(c.path, identity, kind), c.described) << c.path;
        EXPECT_EQ(kind, c.kind) << c.path;
        ReplacementCheck check;
        EXPECT_EQ(CheckReplacement(c.path, check), DosOk) << c.path;
        EXPECT_EQ(check.stamp.kind, c.kind) << c.path;
    }
    EXPECT_EQ(CheckHostDirectory("dir"), DosOk);
    EXPECT_EQ(CheckHostDirectory("plain"), DosPathNotFound);
    EXPECT_EQ(CheckHostDirectory("missing"), DosFileNotFound);
}

// A FIFO is told as one, and no service that looks at it opens it (which
// would wait for a writer) or would replace it.
TEST_F(HostFilesContractTest, AFifoIsToldAsOneAndNeverReplaced) {
    if (!servicedisk::MakeFifo("fifo")) GTEST_SKIP() << servicedisk::NoFifoReason;
    EXPECT_EQ(KindOfHostPath("fifo"), FileKind::Fifo);
    FileIdentity identity;
    FileKind kind = FileKind::Other;
    EXPECT_EQ(DescribeHostPath("fifo", identity, kind), DosOk);
    EXPECT_EQ(kind, FileKind::Fifo);
    ReplacementCheck check;
    EXPECT_EQ(CheckReplacement("fifo", check), DosOk);
    EXPECT_EQ(check.stamp.kind, FileKind::Fifo);
    Replacement replacement;
    EXPECT_EQ(BeginReplacement("fifo", replacement), DosAccessDenied);
    EXPECT_EQ(replacement.host, -1);
}

TEST_F(HostFilesContractTest, ADosNameIsFoundInAHostDirectoryWhateverTheCaseOfEither) {
    MakeDirectory("board");
    PutFile("board\\today.jul", "july");
    std::string path;
    ASSERT_EQ(DosNameInHostDirectory("board", "TODAY.JUL", path), DosOk);
    const DosHandle handle = OpenHost(path, AccessRead);
    EXPECT_EQ(Read(handle, 10), "july");
    EXPECT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(DosNameInHostDirectory("board", "", path), DosFileNotFound);
}

// The spool: a file of the process's own, read and written through the
// handle services, one of its own for each open, gone with its handle.
TEST_F(HostFilesContractTest, ASpoolFileIsReadWrittenAndGoneWithItsHandle) {
    EXPECT_FALSE(SpoolDirectory().empty());
    DosHandle first = NoHandle;
    DosHandle second = NoHandle;
    ASSERT_EQ(OpenSpoolFile(first), DosOk);
    ASSERT_EQ(OpenSpoolFile(second), DosOk);
    EXPECT_NE(first, second);
    EXPECT_EQ(Write(first, "entries of the first"), 20);
    EXPECT_EQ(Write(second, "second"), 6);
    EXPECT_EQ(Seek(first, 0, SeekFromStart), 0);
    EXPECT_EQ(Read(first, 100), "entries of the first");
    EXPECT_EQ(Seek(first, 8, SeekFromStart), 8);
    EXPECT_EQ(Read(first, 2), "of");
    EXPECT_EQ(Seek(second, 0, SeekFromStart), 0);
    EXPECT_EQ(Read(second, 100), "second");
    uint16_t info = 0xFFFF;
    EXPECT_EQ(GetDeviceInformation(first, info), DosOk);
    EXPECT_EQ(info & DeviceInfoIsDevice, 0) << "a spool is a file on a disk";
    EXPECT_EQ(CloseHandle(first), DosOk);
    EXPECT_EQ(CloseHandle(first), DosInvalidHandle);
    EXPECT_EQ(CloseHandle(second), DosOk);
}

}  // namespace
}  // namespace platform
