#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos_errors.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void WriteHostFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string HostFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string NumberedBytes(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32));
    return bytes;
}

// A second process holding a file open with plain Win32 flags, as a board's
// program holds its files: tq_share_holder, built beside this program.
class HolderProcess {
public:
    HolderProcess(const char* access, const char* share, const fs::path& file) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path holder = fs::path(self).parent_path() / L"tq_share_holder.exe";
        std::wstring commandLine = L"\"" + holder.wstring() + L"\" " + fs::path(access).wstring() + L" " +
                                   fs::path(share).wstring() + L" \"" + file.wstring() + L"\"";

        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        CreatePipe(&childIn, &toChild_, &inherit, 0);
        CreatePipe(&fromChild_, &childOut, &inherit, 0);
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        started_ = CreateProcessW(holder.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process) != FALSE;
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        if (!started_) return;
        process_ = process.hProcess;
        ::CloseHandle(process.hThread);
        // Its first line says whether it holds the file.
        char c;
        DWORD n;
        while (ReadFile(fromChild_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
            if (c != '\r') said_ += c;
        }
    }

    ~HolderProcess() {
        ::CloseHandle(toChild_);  // the end of its input lets it go
        if (process_ != nullptr) {
            WaitForSingleObject(process_, 10000);
            ::CloseHandle(process_);
        }
        ::CloseHandle(fromChild_);
    }

    bool Holding() const { return started_ && said_ == "held"; }
    const std::string& Said() const { return said_; }

private:
    bool started_ = false;
    HANDLE process_ = nullptr;
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
    std::string said_;
};

// Each test in a fresh directory of its own, made the current one; every DOS
// handle is closed afterwards, since the handle table lives for the process.
class DosServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tq-dos-" + std::to_string(GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }

    void TearDown() override {
        for (DosHandle h = FirstFileHandle; h < HandleTableSize; ++h) CloseHandle(h);
        fs::current_path(previous_);
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(dir_);
    }

    static DosHandle Open(const char* name, uint8_t access) {
        DosHandle handle = NoHandle;
        EXPECT_EQ(OpenHandle(name, access, handle), DosOk) << name;
        return handle;
    }

    static std::string Read(DosHandle handle, uint16_t count) {
        std::string bytes(count, '\0');
        uint16_t done = 0xFFFF;
        EXPECT_EQ(ReadHandle(handle, bytes.data(), count, done), DosOk);
        bytes.resize(done);
        return bytes;
    }

    static uint16_t Write(DosHandle handle, const std::string& bytes) {
        uint16_t done = 0xFFFF;
        EXPECT_EQ(WriteHandle(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), done), DosOk);
        return done;
    }

    static int32_t Seek(DosHandle handle, int32_t offset, uint8_t method) {
        int32_t position = -1;
        EXPECT_EQ(MoveFilePointer(handle, offset, method, position), DosOk);
        return position;
    }

    fs::path dir_;
    fs::path previous_;
};

TEST_F(DosServicesTest, OpenRefusesMissingFilesDirectoriesAndBadAccessCodes) {
    WriteHostFile("FILE", "x");
    fs::create_directory("DIR");
    const struct {
        const char* name;
        uint8_t access;
        uint16_t code;
    } cases[] = {
        {"MISSING", 0, DosFileNotFound},      {"NODIR\\FILE", 0, DosPathNotFound},
        {"FILE\\FILE", 0, DosPathNotFound},   {"", 0, DosFileNotFound},
        {"DIR", 0, DosAccessDenied},          {"DIR", 2, DosAccessDenied},
        {"FILE", 3, DosInvalidAccessCode},    {"FILE", 0x50, DosInvalidAccessCode},
        {"FILE", 0x70, DosInvalidAccessCode},
    };
    for (const auto& c : cases) {
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle(c.name, c.access, handle), c.code) << c.name << " access " << int{c.access};
        EXPECT_EQ(handle, NoHandle);
    }
    DosHandle handle = 0;
    EXPECT_EQ(CreateHandle("DIR", handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("NODIR\\NEW", handle), DosPathNotFound);
}

TEST_F(DosServicesTest, AccessBitsChooseReadWriteOrBoth) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0x40);
    const DosHandle writer = Open("FILE", 0x41);
    const DosHandle both = Open("FILE", 0x42);
    char buffer[4];
    uint16_t done = 0xFFFF;

    EXPECT_EQ(Read(reader, 3), "abc");
    EXPECT_EQ(Write(writer, "XY"), 2);
    EXPECT_EQ(Seek(both, 4, SeekFromStart), 4);
    EXPECT_EQ(Read(both, 10), "ef");
    EXPECT_EQ(Write(both, "!"), 1);
    EXPECT_EQ(WriteHandle(reader, "xy", 2, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ReadHandle(writer, buffer, sizeof buffer, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    for (DosHandle h : {reader, writer, both}) EXPECT_EQ(CloseHandle(h), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), "XYcdef!");
}

TEST_F(DosServicesTest, NamesAreCp437AndMatchedRegardlessOfCase) {
    DosHandle handle;
    ASSERT_EQ(CreateHandle("CAF\x90.TXT", handle), DosOk);  // CAFÉ.TXT
    EXPECT_EQ(Write(handle, "menu"), 4);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes(L"CAF\u00C9.TXT"), "menu");

    fs::create_directory("BBS");
    WriteHostFile(fs::path("BBS") / "TODAY.JUL", "july");
    const std::string full = (dir_ / "BBS" / "TODAY.JUL").string();
    for (const std::string& name : {std::string("bbs\\today.jul"), std::string("BBS/Today.Jul"), full}) {
        ASSERT_EQ(OpenHandle(name.c_str(), 0, handle), DosOk) << name;
        EXPECT_EQ(Read(handle, 10), "july") << name;
        EXPECT_EQ(CloseHandle(handle), DosOk);
    }
}

TEST_F(DosServicesTest, ReadOnlyFilesAreNotOpenedForWritingNorCreatedOver) {
    WriteHostFile("LOCKED", "keep");
    ASSERT_TRUE(SetFileAttributesW(L"LOCKED", FILE_ATTRIBUTE_READONLY));
    const HANDLE probe = CreateFileW(L"LOCKED", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this host lets a read-only file be written (wine run as root)";
    }
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("LOCKED", 1, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 0x42, handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("locked", handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
    const DosHandle reader = Open("LOCKED", 0);
    EXPECT_EQ(Read(reader, 10), "keep");
}

TEST_F(DosServicesTest, CreateCutsAnExistingFileAndOpensItForReadingAndWriting) {
    WriteHostFile("OLD", "old contents");
    DosHandle handle;
    ASSERT_EQ(CreateHandle("OLD", handle), DosOk);
    EXPECT_EQ(fs::file_size("OLD"), 0u);
    EXPECT_EQ(Write(handle, "new"), 3);
    EXPECT_EQ(Seek(handle, 0, SeekFromStart), 0);
    EXPECT_EQ(Read(handle, 10), "new");
}

TEST_F(DosServicesTest, ZeroByteWriteSetsTheEndOfTheFileAtThePosition) {
    DosHandle handle;
    ASSERT_EQ(CreateHandle("FILE", handle), DosOk);
    Write(handle, "abcdefgh");
    Seek(handle, 3, SeekFromStart);

    EXPECT_EQ(Write(handle, ""), 0);
    EXPECT_EQ(fs::file_size("FILE"), 3u);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 3);

    Seek(handle, 6, SeekFromStart);
    EXPECT_EQ(Write(handle, ""), 0);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), std::string("abc\0\0\0", 6));
}

TEST_F(DosServicesTest, ReadsAndSeeksGiveDosCountsAndPositions) {
    const std::string bytes = NumberedBytes(300);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(Read(handle, 128), bytes.substr(0, 128));
    EXPECT_EQ(Read(handle, 128), bytes.substr(128, 128));
    EXPECT_EQ(Read(handle, 128), bytes.substr(256, 44));
    EXPECT_EQ(Read(handle, 128), "");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 300);
    EXPECT_EQ(Seek(handle, 10, SeekFromStart), 10);
    EXPECT_EQ(Seek(handle, -5, SeekFromCurrent), 5);
    EXPECT_EQ(Seek(handle, -10, SeekFromEnd), 290);
    EXPECT_EQ(Read(handle, 20), bytes.substr(290));
    EXPECT_EQ(Seek(handle, 50, SeekFromEnd), 350);
    EXPECT_EQ(Read(handle, 20), "");
    int32_t position = -1;
    EXPECT_EQ(MoveFilePointer(handle, 0, 3, position), DosInvalidFunction);
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);
}

TEST_F(DosServicesTest, FifteenFilesAtMostAndClosedHandlesAreInvalid) {
    WriteHostFile("FILE", "x");
    std::vector<DosHandle> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(Open("FILE", 0x40));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[static_cast<size_t>(i)], FirstFileHandle + i);
    DosHandle handle = 0;
    EXPECT_EQ(OpenHandle("FILE", 0x40, handle), DosTooManyOpenFiles);
    EXPECT_EQ(CreateHandle("OTHER", handle), DosTooManyOpenFiles);
    EXPECT_FALSE(fs::exists("OTHER")) << "a create without a free handle leaves no file";

    ASSERT_EQ(CloseHandle(8), DosOk);
    char buffer[4];
    uint16_t done;
    int32_t position;
    for (DosHandle h : {DosHandle{8}, DosHandle{20}, NoHandle}) {
        EXPECT_EQ(CloseHandle(h), DosInvalidHandle) << h;
        EXPECT_EQ(ReadHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(WriteHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(MoveFilePointer(h, 0, SeekFromStart, position), DosInvalidHandle) << h;
        EXPECT_EQ(LockRegion(h, 0, 0, 1), DosInvalidHandle) << h;
    }
    EXPECT_EQ(Open("FILE", 0x40), 8) << "the lowest free handle comes first";
}

TEST_F(DosServicesTest, LockedRangesCannotBeLockedAgainThroughAnotherHandle) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle locker = Open("FILE", 0x42);
    const DosHandle other = Open("FILE", 0x42);

    EXPECT_EQ(LockRegion(locker, 0, 2, 2), DosOk);
    EXPECT_EQ(LockRegion(other, 0, 3, 1), DosLockViolation);
    EXPECT_EQ(LockRegion(other, 0, 4, 2), DosOk) << "the range after it is free";
    EXPECT_EQ(LockRegion(locker, 1, 2, 2), DosOk);
    EXPECT_EQ(LockRegion(other, 0, 3, 1), DosOk);
    EXPECT_EQ(LockRegion(locker, 1, 2, 2), DosLockViolation) << "unlocking what is not locked";
    EXPECT_EQ(LockRegion(locker, 2, 0, 1), DosInvalidFunction);
}

// DOS sharing modes of an open (bits 4-6) and access kinds (bits 0-2).
constexpr uint8_t DenyAll = 0x10;
constexpr uint8_t DenyWrite = 0x20;
constexpr uint8_t DenyRead = 0x30;
constexpr uint8_t DenyNone = 0x40;
constexpr uint8_t Compatibility = 0x00;

bool Reads(uint8_t code) { return (code & 7) != 1; }
bool Writes(uint8_t code) { return (code & 7) != 0; }
// What an open in a sharing mode lets others do, as DOS defines the modes;
// compatibility mode as deny none, the nearest that Windows offers.
bool LetsOthersRead(uint8_t code) {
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
    std::vector<uint8_t> codes;
    for (uint8_t sharing : {DenyAll, DenyWrite, DenyRead, DenyNone, Compatibility}) {
        for (uint8_t access : {0, 1, 2}) codes.push_back(static_cast<uint8_t>(sharing | access));
    }
    for (uint8_t first : codes) {
        for (uint8_t second : codes) {
            const bool admitted = (!Reads(second) || LetsOthersRead(first)) &&
                                  (!Writes(second) || LetsOthersWrite(first)) &&
                                  (!Reads(first) || LetsOthersRead(second)) &&
                                  (!Writes(first) || LetsOthersWrite(second));
            const DosHandle held = Open("FILE", first);
            DosHandle handle = NoHandle;
            EXPECT_EQ(OpenHandle("FILE", second, handle), admitted ? DosOk : DosSharingViolation)
                << std::hex << "first 0x" << int{first} << ", second 0x" << int{second};
            CloseHandle(handle);
            CloseHandle(held);
        }
    }
}

TEST_F(DosServicesTest, OpensAgainstAnotherProcessHoldingTheFile) {
    WriteHostFile("TODAY.JUL", "july");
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
        HolderProcess holder(c.holderAccess, c.holderShare, dir_ / "TODAY.JUL");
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

TEST_F(DosServicesTest, DateIsTheLocalDate) {
    const std::time_t before = std::time(nullptr);
    const DosDate date = GetDate();
    const std::time_t after = std::time(nullptr);

    bool matched = false;
    for (std::time_t t : {before, after}) {
        const std::tm local = *std::localtime(&t);
        matched = matched || (date.year == local.tm_year + 1900 && date.month == local.tm_mon + 1 &&
                              date.day == local.tm_mday && date.dayOfWeek == local.tm_wday);
    }
    EXPECT_TRUE(matched) << date.year << "-" << int{date.month} << "-" << int{date.day} << " day of week "
                         << int{date.dayOfWeek};
}

}  // namespace
}  // namespace platform
