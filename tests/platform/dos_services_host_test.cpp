// The DOS file-service contract on the real host, the same for every host:
// this file runs in the POSIX and in the Windows host test program. What
// only one host has (POSIX: the read-ahead, FIFOs, permissions, signals;
// Windows: sharing modes, another process holding a file) is tested in its
// own *_posix_test.cpp or *_win32_test.cpp.
#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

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
    // Letters run A to Z, then a to z, and repeat after 52 bytes: index 0 gives 'A', 26 gives 'a',
    // 52 'A' again. As 128 is no multiple of 52, a read that is off by one 128-byte block shows
    // up.
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32));
    return bytes;
}

using DosServicesTest = hosttest::HostDirectoryTest;

TEST_F(DosServicesTest, ReportsDosFive) {
    EXPECT_EQ(GetDosVersion().major, 5);
    EXPECT_EQ(GetDosVersion().minor, 0);
}

// A path that runs through a plain file counts as a missing path, not a missing file. Access 0x47
// fails for its low bits, as the tests below open with 0x40 and 0x42.
TEST_F(DosServicesTest, OpenRefusesMissingFilesDirectoriesAndBadAccessCodes) {
    WriteHostFile("FILE", "x");
    fs::create_directory("DIR");
    const struct {
        const char* name;
        uint8_t access;
        uint16_t code;
    } cases[] = {
        {"MISSING", 0, DosFileNotFound},   {"NODIR\\FILE", 0, DosPathNotFound},  {"FILE\\FILE", 0, DosPathNotFound},
        {"", 0, DosFileNotFound},          {"DIR", 0, DosAccessDenied},          {"DIR", 2, DosAccessDenied},
        {"FILE", 3, DosInvalidAccessCode}, {"FILE", 0x47, DosInvalidAccessCode},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that a refused open itself stores NoHandle.
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle(c.name, c.access, handle), c.code) << c.name << " access " << int{c.access};
        EXPECT_EQ(handle, NoHandle);
    }
}

TEST_F(DosServicesTest, AccessBitsChooseReadWriteOrBothAndHandlesRefuseTheOtherDirection) {
    WriteHostFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0x40);  // read, deny none
    const DosHandle writer = Open("FILE", 0x01);  // write, compatibility
    const DosHandle both = Open("FILE", 0x42);    // read and write, deny none
    char buffer[4];
    // The count starts at 0xFFFF so that the zero expected after a refused call can only come from
    // the call.
    uint16_t done = 0xFFFF;

    EXPECT_EQ(Read(reader, 3), "abc");
    EXPECT_EQ(Write(writer, "XY"), 2);
    // Each handle has its own position: this one reads "ef" at 4 and then writes "!" at 6, behind
    // the "XY" that the writer put at 0.
    EXPECT_EQ(Seek(both, 4, SeekFromStart), 4);
    EXPECT_EQ(Read(both, 10), "ef");
    EXPECT_EQ(Write(both, "!"), 1);
    EXPECT_EQ(WriteHandle(reader, "xy", 2, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    done = 0xFFFF;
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
    EXPECT_EQ(HostFileBytes(fs::path(u8"CAF\u00C9.TXT")), "menu");

    fs::create_directory("BBS");
    WriteHostFile(fs::path("BBS") / "TODAY.JUL", "july");
    const std::string full = (fs::path(dir_) / "BBS" / "TODAY.JUL").string();
    // Either slash, any case and a full host path must all reach the same file, on a host with
    // case-sensitive names too.
    for (const std::string& name : {std::string("bbs\\today.jul"), std::string("BBS/Today.Jul"), full}) {
        ASSERT_EQ(OpenHandle(name.c_str(), 0, handle), DosOk) << name;
        EXPECT_EQ(Read(handle, 10), "july") << name;
        EXPECT_EQ(CloseHandle(handle), DosOk);
    }
}

TEST_F(DosServicesTest, CreateMakesAnEmptyFileOrCutsAnExistingOneOpenForReadingAndWriting) {
    WriteHostFile("OLD", "old contents");
    DosHandle handle;
    ASSERT_EQ(CreateHandle("OLD", handle), DosOk);
    // The old contents are gone as soon as the create returns, before anything is written.
    EXPECT_EQ(fs::file_size("OLD"), 0u);
    EXPECT_EQ(Write(handle, "new"), 3);
    EXPECT_EQ(Seek(handle, 0, SeekFromStart), 0);
    EXPECT_EQ(Read(handle, 10), "new");

    DosHandle fresh;
    ASSERT_EQ(CreateHandle("NEW", fresh), DosOk);
    EXPECT_EQ(fs::file_size("NEW"), 0u);
}

TEST_F(DosServicesTest, RefusedCreatesLeaveNoNewFileAndExistingFilesWhole) {
    WriteHostFile("FILE", "x");
    fs::create_directory("DIR");
    DosHandle handle = 0;
    EXPECT_EQ(CreateHandle("DIR", handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("NODIR\\NEW", handle), DosPathNotFound);
    EXPECT_EQ(handle, NoHandle);

    // These opens use up all fifteen handles. A create must find its free handle before it touches
    // the disk, or it would leave an empty OTHER or cut FILE to nothing.
    for (int i = 0; i < 15; ++i) Open("FILE", 0x40);
    EXPECT_EQ(CreateHandle("OTHER", handle), DosTooManyOpenFiles);
    EXPECT_FALSE(fs::exists("OTHER")) << "a create without a free handle makes no file";
    EXPECT_EQ(CreateHandle("FILE", handle), DosTooManyOpenFiles);
    EXPECT_EQ(HostFileBytes("FILE"), "x") << "a create without a free handle cuts no file";
}

TEST_F(DosServicesTest, ZeroByteWriteSetsTheEndOfTheFileAtThePosition) {
    DosHandle handle;
    ASSERT_EQ(CreateHandle("FILE", handle), DosOk);
    Write(handle, "abcdefgh");
    Seek(handle, 3, SeekFromStart);

    // A write of zero bytes is the DOS way to set a file's length: at position 3 it cuts eight
    // bytes to three and leaves the pointer where it was.
    EXPECT_EQ(Write(handle, ""), 0);
    EXPECT_EQ(fs::file_size("FILE"), 3u);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 3);

    // Past the end the same call makes the file longer: from three bytes to six, with the gap
    // reading as zeros.
    Seek(handle, 6, SeekFromStart);
    EXPECT_EQ(Write(handle, ""), 0);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), std::string("abc\0\0\0", 6));
}

TEST_F(DosServicesTest, ReadsGiveDosCountsAndWritesLandAtTheLogicalPosition) {
    const std::string bytes = NumberedBytes(300);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(Read(handle, 128), bytes.substr(0, 128));
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 128);
    EXPECT_EQ(Read(handle, 128), bytes.substr(128, 128));
    // Only 44 of the 300 bytes are left after two reads of 128. A short count, and then zero, is
    // how the end of the file shows; neither is an error.
    EXPECT_EQ(Read(handle, 128), bytes.substr(256, 44));
    EXPECT_EQ(Read(handle, 128), "");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 300);

    Seek(handle, 10, SeekFromStart);
    EXPECT_EQ(Read(handle, 5), bytes.substr(10, 5));
    // The read of five bytes at 10 leaves the position at 15, so "##" must replace bytes 15 and
    // 16, even if the host has read further ahead. The next read then starts at 17.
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

    // Small reads first give an implementation that reads ahead the chance to hold bytes the other
    // handle is about to change.
    EXPECT_EQ(Read(first, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(second, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(first, 10), bytes.substr(10, 10));
    // The second handle changes bytes the first has not read yet.
    Seek(second, 25, SeekFromStart);
    EXPECT_EQ(Write(second, "**"), 2);

    // This read covers 20 to 29, so the new bytes 25 and 26 fall in its middle; data kept from an
    // earlier read would still show the old ones.
    EXPECT_EQ(Read(first, 10), bytes.substr(20, 5) + "**" + bytes.substr(27, 3));
    EXPECT_EQ(Seek(first, 0, SeekFromCurrent), 30);
}

TEST_F(DosServicesTest, SeekMethodsCountFromStartCurrentOrEndAndNoPositionIsBeforeTheStart) {
    const std::string bytes = NumberedBytes(100);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0);
    int32_t position = -1;
    // A negative position is refused before any read and after one.
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);

    EXPECT_EQ(Seek(handle, 10, SeekFromStart), 10);
    EXPECT_EQ(Seek(handle, 5, SeekFromCurrent), 15);
    EXPECT_EQ(Read(handle, 5), bytes.substr(15, 5));
    EXPECT_EQ(Seek(handle, -10, SeekFromCurrent), 10);
    EXPECT_EQ(Seek(handle, -10, SeekFromEnd), 90);
    EXPECT_EQ(Read(handle, 20), bytes.substr(90));
    // A position past the end is allowed: 50 behind the end of 100 bytes is 150, and a read there
    // gives nothing. Only a result below zero is refused, as with -200 from the end, which would
    // be -100.
    EXPECT_EQ(Seek(handle, 50, SeekFromEnd), 150);
    EXPECT_EQ(Read(handle, 20), "");
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);
    EXPECT_EQ(MoveFilePointer(handle, -200, SeekFromEnd, position), DosInvalidFunction);
    // Methods are 0 to 2, so 3 is refused as an invalid function.
    EXPECT_EQ(MoveFilePointer(handle, 0, 3, position), DosInvalidFunction);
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

TEST_F(DosServicesTest, PositionsBeyondTheDosRangeAreSeekErrorsAndLeaveThePointer) {
    // Positions are signed 32-bit numbers, so the highest is 2^31 - 1, or INT32_MAX. A file of
    // that size still has an end DOS can name; one byte more and it has not.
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
                // The pointer is at 0 from the round before, so reading two bytes brings it to 2,
                // the start value expected below.
                EXPECT_EQ(Read(handle, 2), "ab");
            }
            if (c.endFits) {
                EXPECT_EQ(Seek(handle, 0, SeekFromEnd), INT32_MAX);
                // One step past INT32_MAX must fail without wrapping to a negative position, and
                // the pointer must stay put.
                EXPECT_EQ(MoveFilePointer(handle, 1, SeekFromCurrent, position), CriticalSeekError);
                EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), INT32_MAX);
                // The pointer stands at the end of the file now, so it goes back to start for the
                // check that both branches share.
                Seek(handle, start, SeekFromStart);
            } else {
                // An end cut to 32 bits would come out as 35 for the largest file and look like a
                // valid position.
                EXPECT_EQ(MoveFilePointer(handle, 0, SeekFromEnd, position), CriticalSeekError);
            }
            EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), start);
        }
        EXPECT_EQ(Seek(handle, INT32_MAX - 1, SeekFromStart), INT32_MAX - 1);
        // INT32_MAX - 1 plus 2 is 2^31, one too many, whatever the size of the file.
        EXPECT_EQ(MoveFilePointer(handle, 2, SeekFromCurrent, position), CriticalSeekError);
        EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), INT32_MAX - 1);
        EXPECT_EQ(CloseHandle(handle), DosOk);
        EXPECT_EQ(fs::file_size("BIG"), c.size);
        fs::remove("BIG");
    }
}

TEST_F(DosServicesTest, FifteenFilesAtMostTheLowestFreeHandleFirst) {
    WriteHostFile("FILE", "x");
    std::vector<DosHandle> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(Open("FILE", 0x40));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[static_cast<size_t>(i)], FirstFileHandle + i);

    DosHandle handle = 0;
    EXPECT_EQ(OpenHandle("FILE", 0x40, handle), DosTooManyOpenFiles);
    EXPECT_EQ(handle, NoHandle);
    // Handle 12 is freed first and 8 second, yet 8 must come back first: the lowest number wins,
    // not the order of closing.
    ASSERT_EQ(CloseHandle(12), DosOk);
    ASSERT_EQ(CloseHandle(8), DosOk);
    EXPECT_EQ(Open("FILE", 0x40), 8);
    EXPECT_EQ(Open("FILE", 0x40), 12);
}

TEST_F(DosServicesTest, CallsOnHandlesThatAreNotOpenGiveInvalidHandle) {
    WriteHostFile("FILE", "x");
    const DosHandle closed = Open("FILE", 0);
    ASSERT_EQ(CloseHandle(closed), DosOk);
    char buffer[4];
    uint16_t done;
    int32_t position;
    // The four are a handle that was open once, two numbers this test has not opened, and
    // NoHandle.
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
    const DosHandle handle = Open("FILE", 0x42);

    // The argument after the handle picks the action: 0 locks the range, 1 unlocks the same range,
    // and anything else, here 2, is an invalid function.
    EXPECT_EQ(LockRegion(handle, 0, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 1, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 2, 0, 4), DosInvalidFunction);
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
