// The DOS file services on the real host, the same for every host: this
// file runs in the POSIX and in the Windows host test program. It holds only
// what needs a real disk and clock: host names, files larger than a DOS
// position, the local date. The contract that the fake DOS keeps as well is
// in dos_services_contract_test.cpp; what only one host has (POSIX: the
// read-ahead, FIFOs, permissions, signals; Windows: sharing modes, another
// process holding a file) in its own *_posix_test.cpp or *_win32_test.cpp.
#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::HostFileBytes;
using hosttest::WriteHostFile;

using DosServicesTest = hosttest::HostDirectoryTest;

TEST_F(DosServicesTest, NamesAreCp437AndFullHostPathsAreNames) {
    DosHandle handle;
    ASSERT_EQ(CreateHandle("CAF\x90.TXT", handle), DosOk);  // CAFÉ.TXT
    EXPECT_EQ(Write(handle, "menu"), 4);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes(fs::path(u8"CAF\u00C9.TXT")), "menu");

    fs::create_directory("BBS");
    WriteHostFile(fs::path("BBS") / "TODAY.JUL", "july");
    const std::string full = (fs::path(dir_) / "BBS" / "TODAY.JUL").string();
    ASSERT_EQ(OpenHandle(full.c_str(), 0, handle), DosOk) << full;
    EXPECT_EQ(Read(handle, 10), "july");
    EXPECT_EQ(CloseHandle(handle), DosOk);
}

// A file that starts with "abc" and is then grown, without disk space, to
// size bytes; false when the file system cannot hold such a file.
bool MakeSparseFile(const char* name, uintmax_t size) {
    WriteHostFile(name, "abc");
    std::error_code error;
    // The error_code form reports a file system that refuses the size without throwing, so the
    // caller can skip its test.
    fs::resize_file(name, size, error);
    return !error && fs::file_size(name) == size;
}

TEST_F(DosServicesTest, FilesLongerThanADosPositionGiveSeekErrorsAndLeaveThePointer) {
    constexpr uintmax_t TwoGiB = uintmax_t{1} << 31;
    const struct {
        const char* what;
        uintmax_t size;
        bool endFits;
    } cases[] = {
        {"last position DOS holds", TwoGiB - 1, true},
        {"2 GiB", TwoGiB, false},
        {"4 GiB + 35, whose end would wrap to 35", (uintmax_t{1} << 32) + 35, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!MakeSparseFile("BIG", c.size)) GTEST_SKIP() << "the file system holds no sparse file of " << c.size;
        const DosHandle handle = Open("BIG", 0x40);
        int32_t position = -1;
        // Before any read (the descriptor's own seek) and after one (a
        // read-ahead may serve the seek).
        for (const int32_t start : {0, 2}) {
            if (start > 0) {
                EXPECT_EQ(Read(handle, 2), "ab");
            }
            if (c.endFits) {
                EXPECT_EQ(Seek(handle, 0, SeekFromEnd), INT32_MAX);
                EXPECT_EQ(MoveFilePointer(handle, 1, SeekFromCurrent, position), CriticalSeekError);
                EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), INT32_MAX);
                Seek(handle, start, SeekFromStart);
            } else {
                EXPECT_EQ(MoveFilePointer(handle, 0, SeekFromEnd, position), CriticalSeekError);
            }
            EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), start);
        }
        EXPECT_EQ(Seek(handle, INT32_MAX - 1, SeekFromStart), INT32_MAX - 1);
        EXPECT_EQ(MoveFilePointer(handle, 2, SeekFromCurrent, position), CriticalSeekError);
        EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), INT32_MAX - 1);
        EXPECT_EQ(CloseHandle(handle), DosOk);
        EXPECT_EQ(fs::file_size("BIG"), c.size);
        fs::remove("BIG");
    }
}

TEST_F(DosServicesTest, DateIsTheLocalDate) {
    // The clock is read before and after GetDate, and either day may match, so the test also holds
    // when midnight passes in between.
    const std::time_t before = std::time(nullptr);
    const DosDate date = GetDate();
    const std::time_t after = std::time(nullptr);

    bool matched = false;
    for (std::time_t t : {before, after}) {
        const std::tm local = *std::localtime(&t);
        // std::tm counts years from 1900 and months from 0, so both are adjusted; the day of the
        // week is 0 for Sunday on both sides.
        matched = matched || (date.year == local.tm_year + 1900 && date.month == local.tm_mon + 1 &&
                              date.day == local.tm_mday && date.dayOfWeek == local.tm_wday);
    }
    EXPECT_TRUE(matched) << date.year << "-" << int{date.month} << "-" << int{date.day} << " day of week "
                         << int{date.dayOfWeek};
}

}  // namespace
}  // namespace platform
