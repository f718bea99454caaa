// What the DOS file services are on Windows alone: the sharing modes, which
// Windows enforces, read-only attributes, locks between handles, and another
// process holding a file. The contract of both hosts is
// dos_services_host_test.cpp.
#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::WriteHostFile;

// A second process holding a file open with plain Win32 flags, as a board's
// program holds its files: tq_share_holder, built beside this program.
class HolderProcess {
public:
    // Starts the helper with its standard input and output on two pipes, then blocks until the
    // helper has written its first line. When this returns, the helper has either reported on the
    // file or failed, so a test may open the file at once without a race.
    HolderProcess(const char* access, const char* share, const fs::path& file) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path holder = fs::path(self).parent_path() / L"tq_share_holder.exe";
        // The quotes keep paths with blanks in one piece each. The access and share words, such as
        // "rw" and "none", go bare because they hold no blanks.
        std::wstring commandLine = L"\"" + holder.wstring() + L"\" " + fs::path(access).wstring() + L" " +
                                   fs::path(share).wstring() + L" \"" + file.wstring() + L"\"";

        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        CreatePipe(&childIn, &toChild_, &inherit, 0);
        CreatePipe(&fromChild_, &childOut, &inherit, 0);
        // The pipes are created inheritable so that the child gets its ends, and the parent's ends
        // are taken out again here. If the child inherited a copy of toChild_, closing ours would
        // never end its input, and the destructor would wait out its full time limit.
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line, hence the mutable buffer from data().
        // The TRUE turns on handle inheritance, without which the child would not get its pipe
        // ends.
        started_ = CreateProcessW(holder.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process) != FALSE;
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        // After a failed start process_ stays null and said_ empty, so Holding() is false and the
        // destructor has only the pipes to close.
        if (!started_) return;
        process_ = process.hProcess;
        ::CloseHandle(process.hThread);
        // Its first line says whether it holds the file.
        char c;
        DWORD n;
        // Reads byte by byte so that nothing past the first line is taken. If the child exits
        // without finishing a line, ReadFile fails and the loop ends; this depends on our own copy
        // of childOut being closed already.
        while (ReadFile(fromChild_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
            // The carriage return is dropped, so "held\r\n" is kept as "held".
            if (c != '\r') said_ += c;
        }
    }

    ~HolderProcess() {
        ::CloseHandle(toChild_);  // the end of its input lets it go
        if (process_ != nullptr) {
            // Waits for the exit, up to 10 seconds, because the file is surely released only once
            // the process is gone; the next holder or open would otherwise meet a file still in
            // use.
            WaitForSingleObject(process_, 10000);
            ::CloseHandle(process_);
        }
        ::CloseHandle(fromChild_);
    }

    // Any other first line counts as a failure, and Said() then gives the helper's own words for
    // the test message.
    bool Holding() const { return started_ && said_ == "held"; }
    const std::string& Said() const { return said_; }

private:
    bool started_ = false;
    // Null unless the process was started.
    HANDLE process_ = nullptr;
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
    std::string said_;
};

using DosServicesTest = hosttest::HostDirectoryTest;

TEST_F(DosServicesTest, SharingModesFiveToSevenAreInvalidAccessCodes) {
    WriteHostFile("FILE", "x");
    // The sharing mode is in bits 4-6, so 0x50, 0x60 and 0x70 are modes 5, 6 and 7. 0x72 adds read
    // and write access to mode 7, to show that the access kind does not change the answer.
    for (uint8_t code : {0x50, 0x60, 0x70, 0x72}) {
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle("FILE", code, handle), DosInvalidAccessCode) << std::hex << int{code};
        EXPECT_EQ(handle, NoHandle);
    }
}

TEST_F(DosServicesTest, ReadOnlyFilesAreNotOpenedForWritingNorCreatedOver) {
    WriteHostFile("LOCKED", "keep");
    ASSERT_TRUE(SetFileAttributesW(L"LOCKED", FILE_ATTRIBUTE_READONLY));
    // Asks Windows directly whether the attribute stops a write open. Where it does not, the
    // refusals expected below cannot happen, so the test is skipped.
    const HANDLE probe = CreateFileW(L"LOCKED", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this host lets a read-only file be written (wine run as root)";
    }
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("LOCKED", 1, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 0x42, handle), DosAccessDenied);
    // The lower-case name still means LOCKED, since Windows matches names without regard to case.
    EXPECT_EQ(CreateHandle("locked", handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
    const DosHandle reader = Open("LOCKED", 0);
    EXPECT_EQ(Read(reader, 10), "keep");
}

TEST_F(DosServicesTest, LockedRangesCannotBeLockedAgainThroughAnotherHandle) {
    WriteHostFile("FILE", "abcdef");
    // 0x42 is deny none with read and write access, so both handles can be open together and only
    // the locks stand between them.
    const DosHandle locker = Open("FILE", 0x42);
    const DosHandle other = Open("FILE", 0x42);

    // The arguments after the handle are the function (0 locks, 1 unlocks), the offset and the
    // length. This locks bytes 2 and 3, so a lock of byte 3 overlaps it while bytes 4 and 5 are
    // free.
    EXPECT_EQ(LockRegion(locker, 0, 2, 2), DosOk);
    EXPECT_EQ(LockRegion(other, 0, 3, 1), DosLockViolation);
    EXPECT_EQ(LockRegion(other, 0, 4, 2), DosOk) << "the range after it is free";
    EXPECT_EQ(LockRegion(locker, 1, 2, 2), DosOk);
    EXPECT_EQ(LockRegion(other, 0, 3, 1), DosOk);
    EXPECT_EQ(LockRegion(locker, 1, 2, 2), DosLockViolation) << "unlocking what is not locked";
    // 2 is neither lock nor unlock.
    EXPECT_EQ(LockRegion(locker, 2, 0, 1), DosInvalidFunction);
}

// DOS sharing modes of an open (bits 4-6) and access kinds (bits 0-2).
constexpr uint8_t DenyAll = 0x10;
constexpr uint8_t DenyWrite = 0x20;
constexpr uint8_t DenyRead = 0x30;
constexpr uint8_t DenyNone = 0x40;
constexpr uint8_t Compatibility = 0x00;

// Access 0 is read, 1 is write and 2 is both, so only 1 does not read and only 0 does not write.
bool Reads(uint8_t code) { return (code & 7) != 1; }
bool Writes(uint8_t code) { return (code & 7) != 0; }
// What an open in a sharing mode lets others do, as DOS defines the modes;
// compatibility mode as deny none, the nearest that Windows offers.
bool LetsOthersRead(uint8_t code) {
    // The mask drops the access bits, so 0x42 gives 0x40, deny none.
    const uint8_t sharing = code & 0x70;
    return sharing == DenyWrite || sharing == DenyNone || sharing == Compatibility;
}
bool LetsOthersWrite(uint8_t code) {
    const uint8_t sharing = code & 0x70;
    return sharing == DenyRead || sharing == DenyNone || sharing == Compatibility;
}

TEST_F(DosServicesTest, SecondOpensFollowTheDosSharingRules) {
    // Under SHARE a second open of a file succeeds only when each open's
    // sharing admits the other's access.
    WriteHostFile("FILE", "x");
    // Five sharing modes with three access kinds give 15 codes, and the loops below try all 225
    // ordered pairs of them.
    std::vector<uint8_t> codes;
    for (uint8_t sharing : {DenyAll, DenyWrite, DenyRead, DenyNone, Compatibility}) {
        for (uint8_t access : {0, 1, 2}) codes.push_back(static_cast<uint8_t>(sharing | access));
    }
    for (uint8_t first : codes) {
        for (uint8_t second : codes) {
            // The check runs both ways. With first 0x20 (read, deny write) and second 0x41 (write,
            // deny none), the second writes and the first forbids it, so a sharing violation is
            // expected. With second 0x40 each only reads and lets the other read, so the open
            // succeeds.
            const bool admitted =
                (!Reads(second) || LetsOthersRead(first)) && (!Writes(second) || LetsOthersWrite(first)) &&
                (!Reads(first) || LetsOthersRead(second)) && (!Writes(first) || LetsOthersWrite(second));
            const DosHandle held = Open("FILE", first);
            DosHandle handle = NoHandle;
            EXPECT_EQ(OpenHandle("FILE", second, handle), admitted ? DosOk : DosSharingViolation)
                << std::hex << "first 0x" << int{first} << ", second 0x" << int{second};
            // Both opens end before the next pair, or a leftover one would decide its result.
            CloseHandle(handle);
            CloseHandle(held);
        }
    }
}

TEST_F(DosServicesTest, OpensAgainstAnotherProcessHoldingTheFile) {
    WriteHostFile("TODAY.JUL", "july");
    // The holder's access is set against our sharing, and our access against the holder's sharing.
    // The creates come last because a successful one empties the file, and the rows before them
    // read "july" back.
    const struct {
        const char* what;
        const char* holderAccess;
        const char* holderShare;
        uint8_t accessCode;  // 0xFF: a create
        uint16_t code;
    } cases[] = {
        {"read, deny none while the board writes", "w", "rw", 0x40, DosOk},
        {"read, deny none while the board reads and writes", "rw", "rw", 0x40, DosOk},
        {"read, deny write while the board writes", "w", "rw", 0x20, DosSharingViolation},
        {"read, deny write while the board only reads", "r", "rw", 0x20, DosOk},
        {"read, deny all while the board reads", "r", "rw", 0x10, DosSharingViolation},
        {"read, deny none while the board writes, letting others only read", "w", "r", 0x40, DosOk},
        {"read, deny none while the board lets others read", "r", "r", 0x40, DosOk},
        {"read, deny none while the board holds it alone", "rw", "none", 0x40, DosSharingViolation},
        {"read in compatibility mode while the board writes", "w", "rw", 0x00, DosOk},
        {"write, deny none while the board only lets read", "r", "r", 0x41, DosSharingViolation},
        {"create while the board reads, letting others write", "r", "rw", 0xFF, DosOk},
        {"create while the board reads, letting others read", "r", "r", 0xFF, DosSharingViolation},
    };
    for (const auto& c : cases) {
        // A new holder for each row; its destructor at the end of the round frees the file for the
        // next.
        HolderProcess holder(c.holderAccess, c.holderShare, fs::path(dir_) / "TODAY.JUL");
        // Checked before the open, since without a real holder an expected DosOk would prove
        // nothing.
        ASSERT_TRUE(holder.Holding()) << c.what << ": " << holder.Said();
        DosHandle handle = NoHandle;
        const uint16_t result =
            c.accessCode == 0xFF ? CreateHandle("TODAY.JUL", handle) : OpenHandle("TODAY.JUL", c.accessCode, handle);
        EXPECT_EQ(result, c.code) << c.what;
        if (result == DosOk && c.accessCode != 0xFF) {
            EXPECT_EQ(Read(handle, 10), "july") << c.what;
        }
        CloseHandle(handle);
    }
}

}  // namespace
}  // namespace platform
