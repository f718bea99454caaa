// The file replacement's failure paths on the real host. This program is
// linked with the host calls the replacement makes wrapped (-Wl,--wrap, see
// tests/CMakeLists.txt): each wrapper tells which of the replacement's calls
// it is and passes it on, unless a test has told it to fail the Nth call of
// that kind with an error number. Whatever call fails, the file keeps its
// bytes, mode and attributes, or (when the call came after the rename) has
// all of its new ones, and nothing is left beside it or open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "platform/update_lock.h"
#include "replace_faults/replace_steps.h"
#include "support/host_directory.h"

namespace {

// The replacement's host calls, as the wrappers tell them apart.
enum class Call {
    None,
    WalkOpen,       // open or openat with O_PATH: a directory on the path's walk
    NewFile,        // openat with O_CREAT | O_EXCL: the new file
    AttributeOpen,  // another openat of a file: the old one, for its attributes
    DirectoryOpen,  // open or openat of a directory to use: to sync it, or the lock's board
    Write,
    FileSync,       // fsync of a file: the new one
    DirectorySync,  // fsync of a directory, after the rename
    Fchown,
    Fchmod,
    FchmodIgnored,  // fchmod says it is done and leaves the mode as it was
    Fsetxattr,
    Rename,
    FileClose,   // close of a regular file open for writing: the new file
    OtherClose,  // close of a directory or of a file only read
};

Call FailingCall = Call::None;
int FailingOrdinal = 1;
int CallsSeen = 0;
int FailingErrno = 0;

// Fails the `ordinal`th call of the kind from now on (1: the next), once,
// with the error number.
void FailNth(Call call, int ordinal, int error) {
    FailingCall = call;
    FailingOrdinal = ordinal;
    CallsSeen = 0;
    FailingErrno = error;
}

// Whether this call, of the kind given, is the one to fail.
bool FailsNow(Call call) {
    if (call != FailingCall || ++CallsSeen < FailingOrdinal) return false;
    FailingCall = Call::None;
    errno = FailingErrno;
    return true;
}

Call OpenKind(int flags) {
    if ((flags & O_PATH) != 0) return Call::WalkOpen;
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) || (flags & O_TMPFILE) == O_TMPFILE) return Call::NewFile;
    if ((flags & O_DIRECTORY) != 0) return Call::DirectoryOpen;
    return Call::AttributeOpen;
}

mode_t ModeArgument(int flags, va_list rest) {
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
    return static_cast<mode_t>(va_arg(rest, int));
}

bool IsDirectory(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// A writer who opens the file in the moment before the rename, as a `>>`
// append begun then does: at the replacement's last look at its lease
// before the rename (its second F_GETLEASE), a child process opens the file
// for writing, and the look waits until that open has begun to break the
// lease. The open itself waits until the replacement gives the lease up.
bool OpenBeforeTheRename = false;
std::string OpenedPath;
int LeaseLooks = 0;
pid_t Opener = -1;
constexpr int BreakPolls = 400;
constexpr useconds_t BreakPollMicroseconds = 5000;

}  // namespace

extern "C" {
int __real_fcntl(int fd, int command, ...);
int __real_openat(int directory, const char* path, int flags, ...);
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* bytes, size_t count);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_renameat(int fromDirectory, const char* from, int toDirectory, const char* to);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);

int __wrap_openat(int directory, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeArgument(flags, rest);
    va_end(rest);
    return FailsNow(OpenKind(flags)) ? -1 : __real_openat(directory, path, flags, mode);
}
int __wrap_open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeArgument(flags, rest);
    va_end(rest);
    return FailsNow(OpenKind(flags)) ? -1 : __real_open(path, flags, mode);
}
ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
    return FailsNow(Call::Write) ? -1 : __real_write(fd, bytes, count);
}
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
    return FailsNow(Call::Fchown) ? -1 : __real_fchown(fd, owner, group);
}
int __wrap_fchmod(int fd, mode_t mode) {
    if (FailsNow(Call::FchmodIgnored)) return 0;
    return FailsNow(Call::Fchmod) ? -1 : __real_fchmod(fd, mode);
}
int __wrap_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    return FailsNow(Call::Fsetxattr) ? -1 : __real_fsetxattr(fd, name, value, size, flags);
}
int __wrap_fsync(int fd) {
    return FailsNow(IsDirectory(fd) ? Call::DirectorySync : Call::FileSync) ? -1 : __real_fsync(fd);
}
int __wrap_close(int fd) {
    struct stat info;
    const bool newFile = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    if (!FailsNow(newFile ? Call::FileClose : Call::OtherClose)) return __real_close(fd);
    // As close does on an I/O error: the descriptor is gone all the same.
    const int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
}
int __wrap_renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    return FailsNow(Call::Rename) ? -1 : __real_renameat(fromDirectory, from, toDirectory, to);
}
int __wrap_fcntl(int fd, int command, ...) {
    va_list rest;
    va_start(rest, command);
    const long argument = va_arg(rest, long);
    va_end(rest);
    if (command == F_GETLEASE && OpenBeforeTheRename && ++LeaseLooks == 2) {
        Opener = fork();
        if (Opener == 0) {
            const int writer = open(OpenedPath.c_str(), O_WRONLY | O_APPEND);
            _exit(writer < 0 ? 1 : 0);
        }
        for (int i = 0; i < BreakPolls && __real_fcntl(fd, F_GETLEASE) == F_RDLCK; ++i) usleep(BreakPollMicroseconds);
    }
    return __real_fcntl(fd, command, argument);
}
}

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::string OldBytes = "S0701Old entry\r\nS0702Another\r\n";
const std::string NewBytes = OldBytes + "S0704New entry\r\n";
constexpr mode_t OldMode = 0640;

class ReplaceFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hosttest::WriteHostFile(month_, OldBytes);
        ASSERT_EQ(chmod(month_.c_str(), OldMode), 0);
    }
    void TearDown() override { FailingCall = Call::None; }

    std::string Bytes() const { return hosttest::HostFileBytes(month_); }
    mode_t Mode() const {
        struct stat info;
        return stat(month_.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    size_t FilesInDirectory() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++n;
        return n;
    }

    // Begins, writes and commits a replacement of the month file; returns the
    // first code that is not 0.
    uint16_t Replace() const {
        Replacement replacement;
        uint16_t code = BeginReplacement(month_.c_str(), replacement);
        if (code != DosOk) return code;
        uint32_t written = 0;
        code = WriteReplacement(replacement, NewBytes.data(), static_cast<uint32_t>(NewBytes.size()), written);
        if (code != DosOk || written != NewBytes.size()) {
            AbandonReplacement(replacement);
            return code != DosOk ? code : CriticalWriteFault;
        }
        return CommitReplacement(replacement);
    }

    uint16_t ReplaceAsAnImportDoes() const { return replacefaults::ReplaceAsAnImportDoes(month_, NewBytes); }

    // The names in the directory besides the month file.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "TODAY.JUL") names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::set<std::string> OpenDescriptors() {
        std::set<std::string> open;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) open.insert(entry.path().filename());
        return open;
    }

    hosttest::FreshDirectory directory_;
    const std::string dir_ = directory_.Path();
    const std::string month_ = dir_ + "/TODAY.JUL";
};

// Each of the replacement's host calls fails in its turn: for each kind of
// call the first, then the second, and so on, until the replacement makes
// fewer calls of that kind than that and goes through. After each failure
// the month file is whole, with its mode and attribute: its old bytes when
// the replacement failed, which it does for every call up to the rename;
// all of its new ones when the call came after the rename (the directory's
// open and sync, which a file system may refuse) or was a close of
// something other than the new file, which loses nothing. No new file is
// left beside it, and no descriptor is left open.
TEST_F(ReplaceFaultsTest, EveryHostCallFailingInItsTurnLeavesTheFileWholeAndNothingBehind) {
    const std::string name = "user.tq-board";
    const std::string value = "kept";
    const bool attributes = setxattr(month_.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
    const auto attribute = [&] {
        std::string got(64, '\0');
        const ssize_t n = getxattr(month_.c_str(), name.c_str(), got.data(), got.size());
        return n < 0 ? std::string("(none)") : got.substr(0, static_cast<size_t>(n));
    };
    const auto putOldFile = [&] {
        hosttest::WriteHostFile(month_, OldBytes);
        ASSERT_EQ(chmod(month_.c_str(), OldMode), 0);
    };
    struct Kind {
        const char* what;
        Call call;
        int error;
        bool afterTheRename;  ///< or of nothing the replacement needs: it goes through
    };
    const Kind kinds[] = {
        {"an open of a directory on the walk", Call::WalkOpen, EACCES, false},
        {"an open of the old file for its attributes", Call::AttributeOpen, EIO, false},
        {"the new file's open", Call::NewFile, ENOSPC, false},
        {"a chown", Call::Fchown, EPERM, false},
        {"a chmod", Call::Fchmod, EIO, false},
        {"a chmod that does not take", Call::FchmodIgnored, 0, false},
        {"an attribute's set", Call::Fsetxattr, EPERM, false},
        {"a write that fails", Call::Write, EIO, false},
        {"a write to a full disk", Call::Write, ENOSPC, false},
        {"the new file's sync", Call::FileSync, EIO, false},
        {"the new file's close", Call::FileClose, EIO, false},
        {"the rename", Call::Rename, EIO, false},
        {"the directory's open for its sync", Call::DirectoryOpen, EMFILE, true},
        {"the directory's sync", Call::DirectorySync, EIO, true},
        {"a close of a directory or a file only read", Call::OtherClose, EIO, true},
    };
    for (const Kind& k : kinds) {
        if (k.call == Call::Fsetxattr && !attributes) continue;
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 100) << k.what << ": the replacement never went through";
            const std::string where = std::string(k.what) + ", call " + std::to_string(n);
            const std::set<std::string> before = OpenDescriptors();
            FailNth(k.call, n, k.error);
            const uint16_t code = ReplaceAsAnImportDoes();
            const bool failed = FailingCall == Call::None;
            FailingCall = Call::None;
            EXPECT_EQ(OpenDescriptors(), before) << where << ": a descriptor is left open";
            EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << where;
            EXPECT_EQ(Mode(), OldMode) << where;
            if (attributes) {
                EXPECT_EQ(attribute(), value) << where;
            }
            if (!failed) {
                EXPECT_GT(n, 1) << k.what << ": the replacement made no such call";
                EXPECT_EQ(code, DosOk) << where;
                EXPECT_EQ(Bytes(), NewBytes) << where;
                putOldFile();
                break;
            }
            if (k.afterTheRename) {
                EXPECT_EQ(code, DosOk) << where;
                EXPECT_EQ(Bytes(), NewBytes) << where;
                putOldFile();
            } else {
                EXPECT_NE(code, DosOk) << where;
                EXPECT_EQ(Bytes(), OldBytes) << where;
            }
        }
    }
    if (!attributes) {
        GTEST_SKIP() << "the temporary directory's file system keeps no user attributes: an attribute's set was not "
                        "tried";
    }
}

TEST_F(ReplaceFaultsTest, EachFailingHostCallLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        Call call;
        int error;
        uint16_t code;
    };
    const Case cases[] = {
        {"no new file can be made", Call::NewFile, EROFS, CriticalWriteProtected},
        {"the owner cannot be given", Call::Fchown, EPERM, DosAccessDenied},
        {"the mode cannot be given", Call::Fchmod, EIO, CriticalWriteFault},
        {"the mode does not take", Call::FchmodIgnored, 0, DosAccessDenied},
        {"the new file does not reach the disk", Call::FileSync, EIO, CriticalWriteFault},
        {"the new file's close fails", Call::FileClose, EIO, CriticalWriteFault},
        {"the rename fails", Call::Rename, EIO, CriticalWriteFault},
    };
    for (const Case& c : cases) {
        FailNth(c.call, 1, c.error);
        EXPECT_EQ(Replace(), c.code) << c.what;
        EXPECT_EQ(FailingCall, Call::None) << c.what << ": the call was never made";
        EXPECT_EQ(Bytes(), OldBytes) << c.what;
        EXPECT_EQ(Mode(), OldMode) << c.what;
        EXPECT_EQ(FilesInDirectory(), 1u) << c.what << ": a new file is left";
    }
    // With nothing failing, the same replacement goes through and keeps the mode.
    EXPECT_EQ(Replace(), DosOk);
    EXPECT_EQ(Bytes(), NewBytes);
    EXPECT_EQ(Mode(), OldMode);
    EXPECT_EQ(FilesInDirectory(), 1u);
}

// The new file takes the old one's extended attributes; one it cannot be
// given fails the replacement, and the old file stays as it was.
TEST_F(ReplaceFaultsTest, AnAttributeTheNewFileCannotBeGivenLeavesTheFileAsItWas) {
    const std::string name = "user.tq-board";
    const std::string value = "kept";
    if (setxattr(month_.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        GTEST_SKIP() << "the temporary directory's file system keeps no user attributes";
    }
    const auto attribute = [&] {
        std::string got(64, '\0');
        const ssize_t n = getxattr(month_.c_str(), name.c_str(), got.data(), got.size());
        return n < 0 ? std::string("(none)") : got.substr(0, static_cast<size_t>(n));
    };
    FailNth(Call::Fsetxattr, 1, EPERM);
    EXPECT_EQ(Replace(), DosAccessDenied);
    EXPECT_EQ(FailingCall, Call::None) << "the attribute was never set";
    EXPECT_EQ(Bytes(), OldBytes);
    EXPECT_EQ(attribute(), value);
    EXPECT_EQ(FilesInDirectory(), 1u) << "a new file is left";

    EXPECT_EQ(Replace(), DosOk);
    EXPECT_EQ(Bytes(), NewBytes);
    EXPECT_EQ(Mode(), OldMode);
    EXPECT_EQ(attribute(), value);
}

// A writer who opens the month file after the wait for writers and before
// the rename is a change like any other: the month is begun again (and its
// next wait waits for that writer), the file keeps its bytes, nothing is left.
TEST_F(ReplaceFaultsTest, AWriterWhoOpensTheFileRightBeforeTheRenameIsAChange) {
    OpenedPath = month_;
    LeaseLooks = 0;
    OpenBeforeTheRename = true;
    const uint16_t code = ReplaceAsAnImportDoes();
    OpenBeforeTheRename = false;
    ASSERT_GT(Opener, 0) << "the replacement never looked at its lease twice";
    int status = 0;
    ASSERT_EQ(waitpid(Opener, &status, 0), Opener);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's open failed";
    EXPECT_EQ(code, ReplacedFileChanged);
    EXPECT_EQ(Bytes(), OldBytes);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(ReplaceFaultsTest, ALockWhoseDirectoryCannotBeOpenedIsNotTaken) {
    FailNth(Call::DirectoryOpen, 1, EMFILE);
    UpdateLock lock;
    EXPECT_EQ(LockForUpdate(month_.c_str(), lock), DosTooManyOpenFiles);
    EXPECT_EQ(FailingCall, Call::None);
    EXPECT_EQ(lock.host, -1);
    EXPECT_FALSE(fs::exists(dir_ + "/" + UpdateLockFileName));
    // Nothing is held: the next try takes the lock, and gives it up; the
    // board's lock file stays.
    EXPECT_EQ(LockForUpdate(month_.c_str(), lock), DosOk);
    UnlockForUpdate(lock);
    EXPECT_EQ(Bytes(), OldBytes);
    EXPECT_EQ(FilesInDirectory(), 2u);
    EXPECT_TRUE(fs::is_regular_file(dir_ + "/" + UpdateLockFileName));
}

}  // namespace
}  // namespace platform
