#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/break_check.h"
#include "platform/break_posix.h"
#include "platform/host_start.h"
#include "platform/command_tail.h"
#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::HostFileBytes;
using hosttest::WriteHostFile;

// Bytes that tell their positions apart.
std::string NumberedBytes(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32));
    return bytes;
}

using DosServicesTest = hosttest::HostDirectoryTest;

TEST_F(DosServicesTest, ReportsDosFive) {
    EXPECT_EQ(GetDosVersion().major, 5);
    EXPECT_EQ(GetDosVersion().minor, 0);
}

TEST_F(DosServicesTest, OpenRefusesMissingFilesDirectoriesAndBadAccessCodes) {
    WriteHostFile("FILE", "x");
    fs::create_directory("DIR");
    const struct {
        const char* name;
        uint8_t access;
        uint16_t code;
    } cases[] = {
        {"MISSING", 0, DosFileNotFound}, {"DIR", 0, DosAccessDenied},     {"DIR", 2, DosAccessDenied},
        {"FILE", 3, DosInvalidAccessCode}, {"FILE", 0x47, DosInvalidAccessCode},
    };
    for (const auto& c : cases) {
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle(c.name, c.access, handle), c.code) << c.name << " access " << int{c.access};
        EXPECT_EQ(handle, NoHandle);
    }
    DosHandle handle = 0;
    EXPECT_EQ(CreateHandle("DIR", handle), DosAccessDenied);
}

TEST_F(DosServicesTest, AccessCodesChooseReadWriteOrBothAndSharingBitsAreAccepted) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0x40);  // read, deny none
    const DosHandle writer = Open("FILE", 0x01);  // write, compatibility
    const DosHandle both = Open("FILE", 0x12);    // read and write, deny write

    EXPECT_EQ(Read(reader, 3), "abc");
    EXPECT_EQ(Write(writer, "XY"), 2);
    EXPECT_EQ(Seek(both, 4, SeekFromStart), 4);
    EXPECT_EQ(Read(both, 10), "ef");
    EXPECT_EQ(Write(both, "!"), 1);
    for (DosHandle h : {reader, writer, both}) EXPECT_EQ(CloseHandle(h), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), "XYcdef!");
}

TEST_F(DosServicesTest, HandlesRefuseTheDirectionTheyWereNotOpenedFor) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0);
    const DosHandle writer = Open("FILE", 1);
    char buffer[4];
    uint16_t done = 0xFFFF;

    EXPECT_EQ(WriteHandle(reader, "xy", 2, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(WriteHandle(reader, "", 0, done), DosAccessDenied);
    EXPECT_EQ(ReadHandle(writer, buffer, sizeof buffer, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(HostFileBytes("FILE"), "abcdef");
}

TEST_F(DosServicesTest, ReadOnlyFilesAreNotOpenedForWritingNorCreatedOver) {
    // DOS refuses a file marked read-only whoever asks, so this holds for
    // root as well.
    WriteHostFile("LOCKED", "keep");
    fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("LOCKED", 1, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 2, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 0x42, handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("locked", handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
    const DosHandle reader = Open("LOCKED", 0);
    EXPECT_EQ(Read(reader, 10), "keep");
    EXPECT_EQ(HostFileBytes("LOCKED"), "keep");
}

TEST_F(DosServicesTest, HostPermissionsBecomeAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root is not stopped by file permissions";
    WriteHostFile("SECRET", "x");
    fs::permissions("SECRET", fs::perms::none);
    fs::create_directory("SHUT");
    fs::permissions("SHUT", fs::perms::owner_read | fs::perms::owner_exec);
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("SECRET", 0, handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("SHUT\\NEW", handle), DosAccessDenied);
}

TEST_F(DosServicesTest, CreateMakesAnEmptyFileOrCutsAnExistingOne) {
    WriteHostFile("OLD", "old contents");
    DosHandle handle;
    ASSERT_EQ(CreateHandle("OLD", handle), DosOk);
    EXPECT_EQ(fs::file_size("OLD"), 0u);
    // Open for reading and writing.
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
    EXPECT_EQ(HostFileBytes("FILE"), "abc");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 3);

    Seek(handle, 6, SeekFromStart);
    EXPECT_EQ(Write(handle, ""), 0);
    EXPECT_EQ(HostFileBytes("FILE"), std::string("abc\0\0\0", 6));
}

TEST_F(DosServicesTest, ReadsGiveDosCountsAndKeepTheLogicalPosition) {
    const std::string bytes = NumberedBytes(300);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(Read(handle, 128), bytes.substr(0, 128));
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 128);
    EXPECT_EQ(Read(handle, 128), bytes.substr(128, 128));
    EXPECT_EQ(Read(handle, 128), bytes.substr(256, 44));
    EXPECT_EQ(Read(handle, 128), "");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 300);

    // A write after reads lands at the logical position, not where the
    // read-ahead left the host's file offset.
    Seek(handle, 10, SeekFromStart);
    EXPECT_EQ(Read(handle, 5), bytes.substr(10, 5));
    EXPECT_EQ(Write(handle, "##"), 2);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 17);
    EXPECT_EQ(Read(handle, 3), bytes.substr(17, 3));
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), bytes.substr(0, 15) + "##" + bytes.substr(17));
}

TEST_F(DosServicesTest, ReadsSeeWhatOtherHandlesWrote) {
    const std::string bytes = NumberedBytes(300);
    WriteHostFile("FILE", bytes);
    const DosHandle first = Open("FILE", 0x40);
    const DosHandle second = Open("FILE", 0x42);

    EXPECT_EQ(Read(first, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(second, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(first, 10), bytes.substr(10, 10));
    // The second handle changes bytes the first has not read yet.
    Seek(second, 25, SeekFromStart);
    EXPECT_EQ(Write(second, "**"), 2);

    EXPECT_EQ(Read(first, 10), bytes.substr(20, 5) + "**" + bytes.substr(27, 3));
    EXPECT_EQ(Seek(first, 0, SeekFromCurrent), 30);
}

TEST_F(DosServicesTest, SeekMethodsCountFromStartCurrentOrEnd) {
    WriteHostFile("FILE", NumberedBytes(100));
    const DosHandle handle = Open("FILE", 0);

    EXPECT_EQ(Seek(handle, 10, SeekFromStart), 10);
    EXPECT_EQ(Seek(handle, 5, SeekFromCurrent), 15);
    EXPECT_EQ(Seek(handle, -5, SeekFromCurrent), 10);
    EXPECT_EQ(Seek(handle, -10, SeekFromEnd), 90);
    EXPECT_EQ(Read(handle, 20), NumberedBytes(100).substr(90));
    EXPECT_EQ(Seek(handle, 50, SeekFromEnd), 150);
    EXPECT_EQ(Read(handle, 20), "");
    int32_t position = -1;
    EXPECT_EQ(MoveFilePointer(handle, 0, 3, position), DosInvalidFunction);
}

TEST_F(DosServicesTest, FifteenFilesAtMost) {
    WriteHostFile("FILE", "x");
    std::vector<DosHandle> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(Open("FILE", 0));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[static_cast<size_t>(i)], FirstFileHandle + i);

    DosHandle handle = 0;
    EXPECT_EQ(OpenHandle("FILE", 0, handle), DosTooManyOpenFiles);
    EXPECT_EQ(handle, NoHandle);
    EXPECT_EQ(CreateHandle("OTHER", handle), DosTooManyOpenFiles);
    // A create refused for want of a handle leaves an existing file whole.
    EXPECT_EQ(CreateHandle("FILE", handle), DosTooManyOpenFiles);
    EXPECT_EQ(HostFileBytes("FILE"), "x");

    // A closed handle is free again, the lowest first.
    ASSERT_EQ(CloseHandle(8), DosOk);
    EXPECT_EQ(Open("FILE", 0), 8);
}

TEST_F(DosServicesTest, CallsOnHandlesThatAreNotOpenGiveInvalidHandle) {
    WriteHostFile("FILE", "x");
    const DosHandle closed = Open("FILE", 0);
    ASSERT_EQ(CloseHandle(closed), DosOk);
    char buffer[4];
    uint16_t done;
    int32_t position;
    for (DosHandle h : {closed, DosHandle{19}, DosHandle{20}, NoHandle}) {
        EXPECT_EQ(CloseHandle(h), DosInvalidHandle) << h;
        EXPECT_EQ(ReadHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(WriteHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(MoveFilePointer(h, 0, SeekFromStart, position), DosInvalidHandle) << h;
        EXPECT_EQ(LockRegion(h, 0, 0, 1), DosInvalidHandle) << h;
    }
}

TEST_F(DosServicesTest, LocksAndUnlocksRanges) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(LockRegion(handle, 0, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 1, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 2, 0, 4), DosInvalidFunction);
}

TEST_F(DosServicesTest, FullDiskIsAShortWrite) {
    DosHandle handle = 0;
    if (OpenHandle("/dev/full", 1, handle) != DosOk) GTEST_SKIP() << "no /dev/full on this host";
    uint16_t done = 0xFFFF;

    EXPECT_EQ(WriteHandle(handle, "abcdefgh", 8, done), DosOk);
    EXPECT_EQ(done, 0);
}

TEST_F(DosServicesTest, DateIsTheLocalDate) {
    const std::time_t before = std::time(nullptr);
    const DosDate date = GetDate();
    const std::time_t after = std::time(nullptr);

    bool matched = false;
    for (std::time_t t : {before, after}) {
        std::tm local{};
        localtime_r(&t, &local);
        matched = matched || (date.year == local.tm_year + 1900 && date.month == local.tm_mon + 1 &&
                              date.day == local.tm_mday && date.dayOfWeek == local.tm_wday);
    }
    EXPECT_TRUE(matched) << date.year << "-" << int{date.month} << "-" << int{date.day} << " day of week "
                         << int{date.dayOfWeek};
}

TEST_F(DosServicesTest, BreakSignalOnlySetsTheFlagAndTheNextFileCallEndsTheProcess) {
    WriteHostFile("FILE", "x");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Without a handler: exit code 255.
        EXPECT_EXIT(
            {
                InstallBreakSignals();
                std::raise(signal);
                if (!BreakPending()) std::_Exit(1);
                DosHandle handle;
                OpenHandle("FILE", 0, handle);
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(255), "")
            << "signal " << signal;
        // With one: it runs, the flag already cleared.
        EXPECT_EXIT(
            {
                InstallBreakSignals();
                SetBreakHandler([] { std::_Exit(BreakPending() ? 3 : 42); });
                std::raise(signal);
                int32_t position;
                MoveFilePointer(NoHandle, 0, SeekFromStart, position);
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(42), "")
            << "signal " << signal;
    }
}

// The process start, with the signal dispositions it changes put back after.
class HostProcessStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], nullptr, &saved_[i]);
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &saved_[i], nullptr);
    }

    static void Start(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        StartHostProcess(static_cast<int>(arguments.size()), argv.data());
    }

    static std::vector<std::string> Parameters() {
        std::vector<std::string> parameters;
        for (int n = 1; n <= ParamCount(); ++n) parameters.push_back(ParamStr(n));
        return parameters;
    }

    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction saved_[std::size(Signals)] {};
};

TEST_F(HostProcessStartTest, JoinsTheArgumentsAndSplitsThemTheDosWay) {
    const struct {
        const char* what;
        std::vector<std::string> argv;
        std::vector<std::string> parameters;
    } cases[] = {
        {"no arguments", {"tqtoday"}, {}},
        {"plain arguments", {"tqtoday", "/O", "WELCOME2"}, {"/O", "WELCOME2"}},
        {"an argument with blanks splits", {"tqtoday", "/S", "My  Board"}, {"/S", "My", "Board"}},
        {"empty arguments vanish", {"tqtoday", "", "a", "", "b"}, {"a", "b"}},
        {"UTF-8 becomes CP437", {"tqtoday", "M\xC3\xBCller", "\xE2\x95\x94"}, {"M\x81ller", "\xC9"}},
        {"characters CP437 lacks become ?", {"tqtoday", "5\xE2\x82\xAC"}, {"5?"}},
        {"invalid UTF-8 passes unchanged", {"tqtoday", "M\xFCller", "\xC3"}, {"M\xFCller", "\xC3"}},
        {"quotes stay", {"tqtoday", "\"My Board\""}, {"\"My", "Board\""}},
    };
    for (const auto& c : cases) {
        Start(c.argv);
        EXPECT_EQ(Parameters(), c.parameters) << c.what;
    }
}

TEST_F(HostProcessStartTest, InstallsTheBreakSignals) {
    Start({"tqtoday"});

    struct sigaction action {};
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, nullptr, &action);
        EXPECT_NE(action.sa_handler, SIG_DFL) << "signal " << signal;
        EXPECT_NE(action.sa_handler, SIG_IGN) << "signal " << signal;
    }
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
    EXPECT_FALSE(BreakPending());
}

}  // namespace
}  // namespace platform
