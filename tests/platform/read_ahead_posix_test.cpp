// The read-ahead of the POSIX DOS services across seeks: a seek only moves
// the handle's position, and every read, write and seek still gives what a
// read straight from the file would.
#include "platform/read_ahead_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t RecordSize = 315;

using hosttest::HostFileBytes;
using hosttest::WriteHostFile;

// Bytes that tell their positions apart over more than one read-ahead.
std::string NumberedBytes(size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 251));
    return bytes;
}

using ReadAheadTest = hosttest::HostDirectoryTest;

// The user file's loop: where am I, how long is the file, back again, read a
// record; records straddle the read-ahead's edges.
TEST_F(ReadAheadTest, RecordLoopWithEndTestsReadsEveryRecordOnce) {
    const size_t records = 3 * ReadAheadSize / RecordSize + 7;
    const std::string bytes = NumberedBytes(records * RecordSize);
    WriteHostFile("USERS", bytes);
    const DosHandle handle = Open("USERS", 0x40);

    size_t read = 0;
    while (true) {
        const int32_t position = Seek(handle, 0, SeekFromCurrent);
        const int32_t size = Seek(handle, 0, SeekFromEnd);
        ASSERT_EQ(Seek(handle, position, SeekFromStart), position);
        ASSERT_EQ(size, static_cast<int32_t>(bytes.size()));
        if (position >= size) break;
        ASSERT_EQ(Read(handle, RecordSize), bytes.substr(read * RecordSize, RecordSize)) << read;
        ++read;
    }
    EXPECT_EQ(read, records);
    EXPECT_EQ(Read(handle, RecordSize), "");
}

// Reads are served from the buffer before the handle is looked up: a closed
// handle's buffered bytes are gone with it, and the file opened next on the
// same handle reads its own.
TEST_F(ReadAheadTest, ClosedHandleKeepsNothingOfItsBuffer) {
    WriteHostFile("FIRST", NumberedBytes(4 * RecordSize));
    WriteHostFile("SECOND", "second file");
    const DosHandle first = Open("FIRST", 0x40);
    ASSERT_EQ(Read(first, RecordSize).size(), RecordSize);  // the rest now stands in the buffer
    ASSERT_EQ(CloseHandle(first), DosOk);

    char buffer[RecordSize];
    uint16_t done = 7;
    int32_t position = 7;
    EXPECT_EQ(ReadHandle(first, buffer, RecordSize, done), DosInvalidHandle);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(MoveFilePointer(first, 0, SeekFromCurrent, position), DosInvalidHandle);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(ReadHandle(NoHandle, buffer, 0, done), DosInvalidHandle);

    const DosHandle second = Open("SECOND", 0x40);
    ASSERT_EQ(second, first);
    EXPECT_EQ(Read(second, RecordSize), "second file");
}

// Reads served from the buffer are copied in blocks, the last one ending at
// the read's last byte: every size around a block's edges gives its bytes and
// leaves the caller's bytes after them as they were.
TEST_F(ReadAheadTest, ReadsOfEverySizeAroundTheCopyBlocksGiveTheirBytesOnly) {
    const std::string bytes = NumberedBytes(ReadAheadSize);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0x40);
    ASSERT_EQ(Read(handle, 1), bytes.substr(0, 1));  // the buffer is filled

    constexpr char Untouched = '~';
    constexpr size_t Guard = 64;
    size_t at = 1;
    for (const uint16_t count : {1, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 315, 4000}) {
        std::string out(count + Guard, Untouched);
        uint16_t done = 0;
        ASSERT_EQ(ReadHandle(handle, out.data(), count, done), DosOk) << count;
        EXPECT_EQ(done, count);
        EXPECT_EQ(out.substr(0, count), bytes.substr(at, count)) << count;
        EXPECT_EQ(out.substr(count), std::string(Guard, Untouched)) << count;
        at += count;
    }
}

TEST_F(ReadAheadTest, SeeksInsideAndOutsideTheBufferReadTheRightBytes) {
    const std::string bytes = NumberedBytes(3 * ReadAheadSize);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0);

    EXPECT_EQ(Read(handle, 10), bytes.substr(0, 10));
    EXPECT_EQ(Seek(handle, 5, SeekFromStart), 5);  // back, inside the buffer
    EXPECT_EQ(Read(handle, 10), bytes.substr(5, 10));
    EXPECT_EQ(Seek(handle, 150000, SeekFromStart), 150000);  // beyond it
    EXPECT_EQ(Read(handle, 100), bytes.substr(150000, 100));
    EXPECT_EQ(Seek(handle, -150050, SeekFromCurrent), 50);  // back before it
    EXPECT_EQ(Read(handle, 20000), bytes.substr(50, 20000));
    EXPECT_EQ(Seek(handle, -10, SeekFromEnd), static_cast<int32_t>(bytes.size() - 10));
    EXPECT_EQ(Read(handle, 100), bytes.substr(bytes.size() - 10));
    EXPECT_EQ(Read(handle, 100), "");

    // A seek before the start is refused and leaves the position.
    EXPECT_EQ(Seek(handle, 70, SeekFromStart), 70);
    int32_t position = 12345;
    EXPECT_EQ(MoveFilePointer(handle, -71, SeekFromCurrent, position), DosInvalidFunction);
    EXPECT_EQ(position, 0);
    position = 12345;
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 70);
    EXPECT_EQ(Read(handle, 5), bytes.substr(70, 5));
}

TEST_F(ReadAheadTest, WriteAfterSeeksInsideTheBufferLandsAtThePosition) {
    const std::string bytes = NumberedBytes(100000);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(Read(handle, 100), bytes.substr(0, 100));
    EXPECT_EQ(Seek(handle, 50000, SeekFromStart), 50000);
    uint16_t written = 0;
    ASSERT_EQ(WriteHandle(handle, "##", 2, written), DosOk);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 50002);
    EXPECT_EQ(Read(handle, 3), bytes.substr(50002, 3));
    EXPECT_EQ(Seek(handle, 49999, SeekFromStart), 49999);
    EXPECT_EQ(Read(handle, 4), bytes.substr(49999, 1) + "##" + bytes.substr(50002, 1));
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), bytes.substr(0, 50000) + "##" + bytes.substr(50002));
}

// Another process cuts the file behind the buffered bytes: the end comes
// from the file, and the bytes that are gone are not handed on.
TEST_F(ReadAheadTest, FileCutByAnotherProcessIsSeenAtTheNextSeekFromTheEnd) {
    const std::string bytes = NumberedBytes(100000);
    WriteHostFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0x40);

    EXPECT_EQ(Read(handle, 10), bytes.substr(0, 10));
    ASSERT_EQ(truncate("FILE", 1000), 0);
    EXPECT_EQ(Seek(handle, 0, SeekFromEnd), 1000);
    EXPECT_EQ(Read(handle, 10), "");
    EXPECT_EQ(Seek(handle, 990, SeekFromStart), 990);
    EXPECT_EQ(Read(handle, 100), bytes.substr(990, 10));
}

// Bytes appended by another process after the buffer was filled are read, and
// the size taken after they came counts them.
TEST_F(ReadAheadTest, FileGrownByAnotherProcessIsReadOn) {
    const std::string bytes = NumberedBytes(1000);
    WriteHostFile("FILE", bytes.substr(0, 600));
    const DosHandle handle = Open("FILE", 0x40);

    EXPECT_EQ(Read(handle, 600), bytes.substr(0, 600));
    std::ofstream("FILE", std::ios::binary | std::ios::app) << bytes.substr(600);
    EXPECT_EQ(Seek(handle, 0, SeekFromEnd), 1000);
    EXPECT_EQ(Seek(handle, 600, SeekFromStart), 600);
    EXPECT_EQ(Read(handle, 500), bytes.substr(600));
}

// A run's view is the read-ahead's own bytes: they stay as they are until
// the handle's next read, whatever other handles read or write meanwhile,
// and the next run goes on right behind them.
TEST_F(ReadAheadTest, ARunsViewStaysWhileOtherHandlesReadAndWrite) {
    const std::string month = NumberedBytes(3 * ReadAheadSize);
    const std::string other = std::string(3 * ReadAheadSize, 'o');
    WriteHostFile("TODAY.JUL", month);
    WriteHostFile("OTHER", other);
    const DosHandle reader = Open("TODAY.JUL", 0x40);
    const DosHandle second = Open("OTHER", 2);

    char* view = nullptr;
    uint16_t done = 0;
    ASSERT_EQ(ReadHandleRun(reader, 128, 511, view, done), DosOk);
    ASSERT_GT(done, 128u);
    ASSERT_EQ(done % 128, 0u);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Read(second, RecordSize), other.substr(i * RecordSize, RecordSize));
    EXPECT_EQ(Write(second, "written"), 7u);
    EXPECT_EQ(Read(second, 3 * RecordSize), other.substr(8 * RecordSize + 7, 3 * RecordSize));
    EXPECT_EQ(std::string(view, done), month.substr(0, done));

    const size_t first = done;
    ASSERT_EQ(ReadHandleRun(reader, 128, 511, view, done), DosOk);
    EXPECT_EQ(std::string(view, done), month.substr(first, done));
    ASSERT_EQ(CloseHandle(second), DosOk);
    ASSERT_EQ(CloseHandle(reader), DosOk);
}

}  // namespace
}  // namespace platform
