// The contract of the replacement of a file whole (platform/file_replace.h),
// the same for every host and for the fake: the new bytes take the file's
// place at the commit and not before, an abandoned one leaves the file as it
// was, a file changed since its stamp is not written over, and a file that
// may not be written is not replaced. The stamp is the same idea on every
// host: the file's identity, size and the marks of its last change. What
// only one host has (POSIX's owners, attributes and links, the wait for a
// writer that only Linux can see) is in file_replace_posix_test.cpp and
// tests/replace_faults/; the failure of each native call on Windows in
// replace_faults_win32_test.cpp.
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/dos_errors.h"
#include "support/dos_disk.h"
#include "support/service_disk.h"

namespace platform {
namespace {

using dosdisk::FileBytes;
using dosdisk::FileExists;
using dosdisk::PutFile;
using FileReplaceContractTest = dosdisk::DosContractTest;

const std::string OldBytes = "S0701Old\r\n";
const std::string NewBytes = "S0701Old\r\nS0704New\r\n";
// Longer than the coarsest tick of a host's file times (a kernel's clock
// tick).
constexpr std::chrono::milliseconds FileTimeTick{20};

// Begins a replacement of the file and writes the bytes to it.
void BeginWith(const char* path, const std::string& bytes, Replacement& replacement) {
    ASSERT_EQ(BeginReplacement(path, replacement), DosOk) << path;
    uint32_t written = 0;
    ASSERT_EQ(WriteReplacement(replacement, bytes.data(), static_cast<uint32_t>(bytes.size()), written), DosOk);
    ASSERT_EQ(written, bytes.size());
}

TEST_F(FileReplaceContractTest, TheNewBytesTakeTheFilesPlaceAtTheCommitAndNotBefore) {
    PutFile("TODAY.JUL", OldBytes);
    ReplacementCheck check;
    ASSERT_EQ(CheckReplacement("TODAY.JUL", check), DosOk);
    EXPECT_EQ(check.stamp.kind, FileKind::Regular);
    EXPECT_EQ(check.stamp.size, OldBytes.size());
    EXPECT_EQ(check.stamp.links, 1u);
    EXPECT_TRUE(check.writable);
    EXPECT_TRUE(check.directoryWritable);
    EXPECT_EQ(check.block, WriteBlock::None);

    Replacement replacement;
    BeginWith("TODAY.JUL", NewBytes, replacement);
    EXPECT_NE(replacement.host, -1);
    EXPECT_EQ(FileBytes("TODAY.JUL"), OldBytes) << "written before the commit";
    EXPECT_EQ(CommitReplacement(replacement), DosOk);
    EXPECT_EQ(replacement.host, -1);
    EXPECT_EQ(FileBytes("TODAY.JUL"), NewBytes);
    ReplacementCheck after;
    ASSERT_EQ(CheckReplacement("TODAY.JUL", after), DosOk);
    EXPECT_EQ(after.stamp.size, NewBytes.size());
    EXPECT_FALSE(after.stamp == check.stamp);

    // A file not there yet is made.
    ASSERT_EQ(CheckReplacement("TODAY.AUG", check), DosOk);
    EXPECT_EQ(check.stamp.kind, FileKind::Missing);
    BeginWith("TODAY.AUG", NewBytes, replacement);
    EXPECT_FALSE(FileExists("TODAY.AUG")) << "made before the commit";
    EXPECT_EQ(CommitReplacement(replacement), DosOk);
    EXPECT_EQ(FileBytes("TODAY.AUG"), NewBytes);
}

TEST_F(FileReplaceContractTest, AnAbandonedReplacementLeavesTheFileAsItWas) {
    PutFile("TODAY.JUL", OldBytes);
    Replacement replacement;
    BeginWith("TODAY.JUL", NewBytes, replacement);
    AbandonReplacement(replacement);
    EXPECT_EQ(replacement.host, -1);
    EXPECT_EQ(FileBytes("TODAY.JUL"), OldBytes);
    AbandonReplacement(replacement);  // a second abandon does nothing
    BeginWith("TODAY.AUG", NewBytes, replacement);
    AbandonReplacement(replacement);
    EXPECT_FALSE(FileExists("TODAY.AUG"));
    // The same file is replaced afterwards as if nothing had been begun.
    BeginWith("TODAY.JUL", NewBytes, replacement);
    EXPECT_EQ(CommitReplacement(replacement), DosOk);
    EXPECT_EQ(FileBytes("TODAY.JUL"), NewBytes);
}

// Someone else's change between the stamp and the commit keeps the commit
// from putting the new file in place: the file keeps what they gave it. The
// stamp is the same idea on every host: which file stands at the name, its
// size and when it last changed (POSIX: inode, size, times in nanoseconds;
// Windows: file index, size, last write time; the fake: its generation,
// size and the in-memory disk's clock of changes).
TEST_F(FileReplaceContractTest, ACommitRefusesAFileChangedSinceItsStamp) {
    const std::string sysop = "S0709     LINE ADDED BY THE SYSOP\r\n";
    const struct {
        const char* what;
        std::function<void()> change;
        std::string after;
    } cases[] = {
        {"nothing", [] {}, NewBytes},
        {"an append", [&] { PutFile("TODAY.JUL", OldBytes + sysop); }, OldBytes + sysop},
        {"another file renamed over it", [] { servicedisk::RenameOver("TODAY.JUL", OldBytes); }, OldBytes},
        // A change, though it leaves the same bytes: the stamp tells when a
        // file was written, not what it holds. The pause lets a host's clock
        // of file times move on.
        {"the same bytes written again",
         [] {
             std::this_thread::sleep_for(FileTimeTick);
             PutFile("TODAY.JUL", OldBytes);
         },
         OldBytes},
    };
    for (const auto& c : cases) {
        PutFile("TODAY.JUL", OldBytes);
        ReplacementCheck check;
        ASSERT_EQ(CheckReplacement("TODAY.JUL", check), DosOk) << c.what;
        Replacement replacement;
        BeginWith("TODAY.JUL", NewBytes, replacement);
        replacement.checkUnchanged = true;
        replacement.unchanged = check.stamp;
        c.change();
        EXPECT_EQ(CommitReplacement(replacement), c.after == NewBytes ? DosOk : ReplacedFileChanged) << c.what;
        EXPECT_EQ(replacement.host, -1) << c.what;
        EXPECT_EQ(FileBytes("TODAY.JUL"), c.after) << c.what;
    }
}

TEST_F(FileReplaceContractTest, AFileThatMayNotBeWrittenOrIsNoFileIsNotReplaced) {
    PutFile("TODAY.JUL", OldBytes);
    servicedisk::MakeReadOnly("TODAY.JUL");
    dosdisk::MakeDirectory("dir");
    ReplacementCheck check;
    ASSERT_EQ(CheckReplacement("TODAY.JUL", check), DosOk);
    EXPECT_FALSE(check.writable);
    for (const char* path : {"TODAY.JUL", "dir"}) {
        Replacement replacement;
        EXPECT_EQ(BeginReplacement(path, replacement), DosAccessDenied) << path;
        EXPECT_EQ(replacement.host, -1) << path;
    }
    EXPECT_EQ(FileBytes("TODAY.JUL"), OldBytes);
}

}  // namespace
}  // namespace platform
