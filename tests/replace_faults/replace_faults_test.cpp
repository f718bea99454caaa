// The file replacement's failure paths on the real host. This program is
// linked with the host calls the replacement makes wrapped (-Wl,--wrap, see
// tests/CMakeLists.txt): each wrapper passes the call on, unless a test has
// told it to fail the next one with an error number. Whatever call fails,
// the file keeps its bytes, mode and attributes and no new file is left
// beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "support/host_directory.h"

namespace {

// FchmodIgnored: fchmod says it is done and leaves the mode as it was.
enum class Call { None, CreateNew, Fchown, Fchmod, FchmodIgnored, Fsetxattr, Fsync, Close, Rename, OpenDirectory };

Call FailingCall = Call::None;
int FailingErrno = 0;

// Whether this call is the one to fail; it fails once.
bool FailsNow(Call call) {
    if (call != FailingCall) return false;
    FailingCall = Call::None;
    errno = FailingErrno;
    return true;
}

}  // namespace

extern "C" {
int __real_openat(int directory, const char* path, int flags, ...);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_renameat(int fromDirectory, const char* from, int toDirectory, const char* to);
int __real_open(const char* path, int flags, ...);
int __real_fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);

// The new file is the one made with O_CREAT | O_EXCL; the walk's and the
// other opens pass.
int __wrap_openat(int directory, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && FailsNow(Call::CreateNew)) return -1;
    return __real_openat(directory, path, flags, mode);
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
int __wrap_fsync(int fd) { return FailsNow(Call::Fsync) ? -1 : __real_fsync(fd); }
// The close of a file: the walk's closes of directories pass.
int __wrap_close(int fd) {
    // The close that fails is the new file's: a regular file open for
    // writing, not a directory of the path's walk or a file only read.
    struct stat info;
    const bool file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    if (!file || !FailsNow(Call::Close)) return __real_close(fd);
    // As close does on an I/O error: the descriptor is gone all the same.
    const int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
}
int __wrap_renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    return FailsNow(Call::Rename) ? -1 : __real_renameat(fromDirectory, from, toDirectory, to);
}
int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    if ((flags & O_DIRECTORY) != 0 && FailsNow(Call::OpenDirectory)) return -1;
    return __real_open(path, flags, mode);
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

    hosttest::FreshDirectory directory_;
    const std::string dir_ = directory_.Path();
    const std::string month_ = dir_ + "/TODAY.JUL";
};

TEST_F(ReplaceFaultsTest, EachFailingHostCallLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        Call call;
        int error;
        uint16_t code;
    };
    const Case cases[] = {
        {"no new file can be made", Call::CreateNew, EROFS, CriticalWriteProtected},
        {"the owner cannot be given", Call::Fchown, EPERM, DosAccessDenied},
        {"the mode cannot be given", Call::Fchmod, EIO, CriticalWriteFault},
        {"the mode does not take", Call::FchmodIgnored, 0, DosAccessDenied},
        {"the new file does not reach the disk", Call::Fsync, EIO, CriticalWriteFault},
        {"the new file's close fails", Call::Close, EIO, CriticalWriteFault},
        {"the rename fails", Call::Rename, EIO, CriticalWriteFault},
    };
    for (const Case& c : cases) {
        FailingCall = c.call;
        FailingErrno = c.error;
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
    FailingCall = Call::Fsetxattr;
    FailingErrno = EPERM;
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

TEST_F(ReplaceFaultsTest, ALockWhoseDirectoryCannotBeOpenedIsNotTaken) {
    FailingCall = Call::OpenDirectory;
    FailingErrno = EMFILE;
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
