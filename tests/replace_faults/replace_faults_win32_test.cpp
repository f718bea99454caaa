// The file replacement's failure paths on Windows, as
// replace_faults_posix_test.cpp runs them on POSIX. This program is linked
// with the Windows calls the replacement makes wrapped (-Wl,--wrap of their
// import slots, __imp_NAME, see tests/CMakeLists.txt): each wrapper tells
// which call it is and passes it on, unless a test has told it to fail the
// Nth call of that kind with an error code. The wrappers also keep the
// handles that the opens gave and the closes took back, so that a handle
// left open is seen. Whatever call fails, the file keeps its bytes or has
// all of its new ones, the code says which, nothing is left beside it and
// no handle stays open.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "replace_faults/replace_steps.h"
#include "support/host_directory.h"

namespace {

// The replacement's Windows calls, as the wrappers tell them apart.
enum class Call {
    None,
    CreateFile,
    FileType,
    FileInformation,
    FullPathName,
    FileAttributes,
    FindFirstFile,
    WriteFile,
    FlushFileBuffers,
    CloseHandle,
    ReplaceFile,
    MoveFile,
};

Call FailingCall = Call::None;
int FailingOrdinal = 1;
int CallsSeen = 0;
DWORD FailingError = 0;
// The handles the wrapped opens gave and the wrapped closes have not taken
// back.
std::set<HANDLE> OpenHandles;

// Fails the `ordinal`th call of the kind from now on (1: the next), once,
// with the error code.
void FailNth(Call call, int ordinal, DWORD error) {
    FailingCall = call;
    FailingOrdinal = ordinal;
    CallsSeen = 0;
    FailingError = error;
}

// Whether this call, of the kind given, is the one to fail; the failing
// call's error is then the last one.
bool FailsNow(Call call) {
    if (call != FailingCall || ++CallsSeen < FailingOrdinal) return false;
    FailingCall = Call::None;
    SetLastError(FailingError);
    return true;
}

HANDLE Opened(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) OpenHandles.insert(handle);
    return handle;
}

}  // namespace

extern "C" {
extern decltype(&CreateFileW) __real___imp_CreateFileW;
extern decltype(&GetFileType) __real___imp_GetFileType;
extern decltype(&GetFileInformationByHandle) __real___imp_GetFileInformationByHandle;
extern decltype(&GetFullPathNameW) __real___imp_GetFullPathNameW;
extern decltype(&GetFileAttributesW) __real___imp_GetFileAttributesW;
extern decltype(&FindFirstFileW) __real___imp_FindFirstFileW;
extern decltype(&FindClose) __real___imp_FindClose;
extern decltype(&WriteFile) __real___imp_WriteFile;
extern decltype(&FlushFileBuffers) __real___imp_FlushFileBuffers;
extern decltype(&CloseHandle) __real___imp_CloseHandle;
extern decltype(&ReplaceFileW) __real___imp_ReplaceFileW;
extern decltype(&MoveFileExW) __real___imp_MoveFileExW;

static HANDLE WINAPI WrapCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE model) {
    if (FailsNow(Call::CreateFile)) return INVALID_HANDLE_VALUE;
    return Opened(__real___imp_CreateFileW(path, access, share, security, disposition, flags, model));
}
static DWORD WINAPI WrapGetFileType(HANDLE file) {
    return FailsNow(Call::FileType) ? FILE_TYPE_UNKNOWN : __real___imp_GetFileType(file);
}
static BOOL WINAPI WrapGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    return FailsNow(Call::FileInformation) ? FALSE : __real___imp_GetFileInformationByHandle(file, info);
}
static DWORD WINAPI WrapGetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR full, LPWSTR* name) {
    return FailsNow(Call::FullPathName) ? 0 : __real___imp_GetFullPathNameW(path, size, full, name);
}
static DWORD WINAPI WrapGetFileAttributesW(LPCWSTR path) {
    return FailsNow(Call::FileAttributes) ? INVALID_FILE_ATTRIBUTES : __real___imp_GetFileAttributesW(path);
}
static HANDLE WINAPI WrapFindFirstFileW(LPCWSTR path, LPWIN32_FIND_DATAW found) {
    if (FailsNow(Call::FindFirstFile)) return INVALID_HANDLE_VALUE;
    return Opened(__real___imp_FindFirstFileW(path, found));
}
static BOOL WINAPI WrapFindClose(HANDLE search) {
    OpenHandles.erase(search);
    return __real___imp_FindClose(search);
}
static BOOL WINAPI WrapWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    return FailsNow(Call::WriteFile) ? FALSE : __real___imp_WriteFile(file, bytes, count, written, overlapped);
}
static BOOL WINAPI WrapFlushFileBuffers(HANDLE file) {
    return FailsNow(Call::FlushFileBuffers) ? FALSE : __real___imp_FlushFileBuffers(file);
}
// As a close that fails does: the handle is gone all the same.
static BOOL WINAPI WrapCloseHandle(HANDLE handle) {
    OpenHandles.erase(handle);
    const BOOL closed = __real___imp_CloseHandle(handle);
    return FailsNow(Call::CloseHandle) ? FALSE : closed;
}
static BOOL WINAPI WrapReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                                    LPVOID reserved) {
    if (FailsNow(Call::ReplaceFile)) return FALSE;
    return __real___imp_ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}
static BOOL WINAPI WrapMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    return FailsNow(Call::MoveFile) ? FALSE : __real___imp_MoveFileExW(from, to, flags);
}

decltype(&CreateFileW) __wrap___imp_CreateFileW = WrapCreateFileW;
decltype(&GetFileType) __wrap___imp_GetFileType = WrapGetFileType;
decltype(&GetFileInformationByHandle) __wrap___imp_GetFileInformationByHandle = WrapGetFileInformationByHandle;
decltype(&GetFullPathNameW) __wrap___imp_GetFullPathNameW = WrapGetFullPathNameW;
decltype(&GetFileAttributesW) __wrap___imp_GetFileAttributesW = WrapGetFileAttributesW;
decltype(&FindFirstFileW) __wrap___imp_FindFirstFileW = WrapFindFirstFileW;
decltype(&FindClose) __wrap___imp_FindClose = WrapFindClose;
decltype(&WriteFile) __wrap___imp_WriteFile = WrapWriteFile;
decltype(&FlushFileBuffers) __wrap___imp_FlushFileBuffers = WrapFlushFileBuffers;
decltype(&CloseHandle) __wrap___imp_CloseHandle = WrapCloseHandle;
decltype(&ReplaceFileW) __wrap___imp_ReplaceFileW = WrapReplaceFileW;
decltype(&MoveFileExW) __wrap___imp_MoveFileExW = WrapMoveFileExW;
}

namespace platform {
namespace {

namespace fs = std::filesystem;

const std::string OldBytes = "S0701Old entry\r\nS0702Another\r\n";
const std::string NewBytes = OldBytes + "S0704New entry\r\n";

class ReplaceFaultsWin32Test : public ::testing::Test {
protected:
    void TearDown() override { FailingCall = Call::None; }

    uint16_t ReplaceAsAnImportDoes() const { return replacefaults::ReplaceAsAnImportDoes(month_, NewBytes); }

    // What the directory holds: the month file's bytes, or "(none)", and the
    // names of anything else.
    std::string Bytes() const { return fs::exists(month_) ? hosttest::HostFileBytes(month_) : "(none)"; }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "TODAY.JUL") names.push_back(entry.path().filename().string());
        }
        return names;
    }

    hosttest::FreshDirectory directory_;
    const std::string dir_ = directory_.Path();
    const std::string month_ = dir_ + "\\TODAY.JUL";
};

// Each of the replacement's Windows calls fails in its turn: for each kind
// of call the first, then the second, and so on, until the replacement makes
// fewer calls of that kind than that and goes through; and so for a month
// file that is there and for one that is not yet. After each failure the
// month file is whole: its old bytes (or none) with a code that is not 0,
// or all of its new ones with 0, which the replacement may give only where
// the failing call is one it can do without (a look at attributes or at the
// name in the directory's own case, a close that still closes). The calls
// that put the bytes on the disk and in place fail the replacement whenever
// they fail. Nothing is left beside the file and no handle stays open.
TEST_F(ReplaceFaultsWin32Test, EveryCallFailingInItsTurnLeavesTheFileWholeAndNothingBehind) {
    struct Kind {
        const char* what;
        Call call;
        DWORD error;
        bool mustFail;  ///< the replacement fails whenever this call does
    };
    const Kind kinds[] = {
        {"an open", Call::CreateFile, ERROR_ACCESS_DENIED, true},
        {"a look at a handle's type", Call::FileType, ERROR_INVALID_HANDLE, true},
        {"a look at a file's identity", Call::FileInformation, ERROR_ACCESS_DENIED, true},
        {"the full path", Call::FullPathName, ERROR_FILENAME_EXCED_RANGE, true},
        {"a look at attributes", Call::FileAttributes, ERROR_ACCESS_DENIED, false},
        {"the name in the directory's case", Call::FindFirstFile, ERROR_ACCESS_DENIED, false},
        {"a write that fails", Call::WriteFile, ERROR_WRITE_FAULT, true},
        {"a write to a full disk", Call::WriteFile, ERROR_DISK_FULL, true},
        {"the flush", Call::FlushFileBuffers, ERROR_WRITE_FAULT, true},
        {"a close", Call::CloseHandle, ERROR_INVALID_HANDLE, false},
        {"the replace", Call::ReplaceFile, ERROR_UNABLE_TO_REMOVE_REPLACED, true},
        {"the move of a new month file", Call::MoveFile, ERROR_ACCESS_DENIED, true},
    };
    for (const bool present : {true, false}) {
        const std::string before = present ? OldBytes : "(none)";
        const auto putBack = [&] {
            fs::remove(month_);
            if (present) hosttest::WriteHostFile(month_, OldBytes);
        };
        putBack();
        for (const Kind& k : kinds) {
            bool reached = false;
            for (int n = 1;; ++n) {
                const std::string where =
                    std::string(k.what) + ", call " + std::to_string(n) + (present ? "" : ", a new month file");
                ASSERT_LT(n, 100) << where << ": the replacement never went through";
                const std::set<HANDLE> open = OpenHandles;
                FailNth(k.call, n, k.error);
                const uint16_t code = ReplaceAsAnImportDoes();
                const bool failed = FailingCall == Call::None;
                FailingCall = Call::None;
                EXPECT_EQ(OpenHandles, open) << where << ": a handle is left open";
                EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << where;
                EXPECT_EQ(Bytes(), code == DosOk ? NewBytes : before) << where << " (code " << code << ")";
                if (!failed) {
                    EXPECT_EQ(code, DosOk) << where;
                    putBack();
                    break;
                }
                reached = true;
                if (k.mustFail) {
                    EXPECT_NE(code, DosOk) << where;
                }
                if (code == DosOk) putBack();
            }
            // A replacement of a file that is there makes no move; one of a
            // file not there yet makes no replace, and opens no handle of
            // the file to look at.
            const bool unused =
                present ? k.call == Call::MoveFile
                        : k.call == Call::ReplaceFile || k.call == Call::FileType || k.call == Call::FileInformation;
            EXPECT_EQ(reached, !unused) << k.what << (present ? "" : ", a new month file");
        }
    }
}

}  // namespace
}  // namespace platform
