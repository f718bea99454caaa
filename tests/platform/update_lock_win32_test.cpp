// The board's lock on Windows: one lock file in the board's directory, held
// once for all of the board's files, no other open of it while it is held,
// and gone when the last hold ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/dos_errors.h"
#include "platform/update_lock.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Whether another open of the file, with every sharing, is refused for its
// sharing: the file is there, and held.
bool OpenRefused(const fs::path& file) {
    HANDLE other =
        CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(other);
    return false;
}

TEST(UpdateLockWin32Test, TheBoardIsHeldOnceForAllItsFilesUntilTheLastHoldEnds) {
    hosttest::FreshDirectory directory;
    const std::string board = directory.Path();
    const fs::path lockFile = fs::path(board) / UpdateLockFileName;
    UpdateLock january;
    UpdateLock july;
    ASSERT_EQ(LockForUpdate((board + "\\TODAY.JAN").c_str(), january), DosOk);
    ASSERT_EQ(LockForUpdate((board + "\\TODAY.JUL").c_str(), july), DosOk);
    EXPECT_EQ(july.file.path, board + "\\" + UpdateLockFileName);
    EXPECT_TRUE(OpenRefused(lockFile));
    UnlockForUpdate(january);
    EXPECT_TRUE(OpenRefused(lockFile)) << "July still holds the board";
    UnlockForUpdate(july);
    EXPECT_FALSE(fs::exists(lockFile)) << "the lock file is deleted when it is let go";
    ASSERT_EQ(LockForUpdate((board + "\\TODAY.JUL").c_str(), july), DosOk);
    UnlockForUpdate(july);
}

}  // namespace
}  // namespace platform
