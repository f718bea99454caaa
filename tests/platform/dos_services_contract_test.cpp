// The contract of the DOS file services, the same for every host and for
// the fake the other tests link (tests/support/fake_dos.cpp): this file runs
// in the POSIX and the Windows host test programs and in the fake's, each on
// its own disk (support/dos_disk.h). The DOS rules are the same code on all
// three (platform/dos_rules.cpp); what differs is the native disk below them.
// A case that needs what only some disks have skips on the others, saying
// whose case it is. What only a real disk can show (host
// names, files larger than a DOS position, the host's date) is in
// dos_services_host_test.cpp; what only one host has in its
// *_posix_test.cpp or *_win32_test.cpp.
#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "support/dos_disk.h"

namespace platform {
namespace {

using dosdisk::FileBytes;
using dosdisk::FileExists;
using dosdisk::MakeDirectory;
using dosdisk::PutFile;
using dosdisk::SetReadOnly;
using DosContractTest = dosdisk::DosContractTest;

// Bytes that tell their positions apart.
std::string NumberedBytes(size_t size) {
    std::string bytes;
    // The letters run A to Z, then a to z ('A' + 32 is 'a'), and start again after 52 bytes:
    // position 0 is 'A', 26 is 'a', 52 is 'A' again. A read that is off by a multiple of 52 would
    // go unseen; blocks of 128 are safe, since 128 leaves 24.
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32));
    return bytes;
}

TEST_F(DosContractTest, ReportsDosFive) {
    EXPECT_EQ(GetDosVersion().major, 5);
    EXPECT_EQ(GetDosVersion().minor, 0);
}

// The low three bits of the access byte say read, write or both, and the sharing code sits above
// them. So 0x47 is refused for its 7, not for its 0x40, which other tests here open with.
TEST_F(DosContractTest, OpenRefusesMissingFilesDirectoriesAndBadAccessCodes) {
    PutFile("FILE", "x");
    MakeDirectory("DIR");
    const struct {
        const char* name;
        uint8_t access;
        uint16_t code;
    } cases[] = {
        {"MISSING", 0, DosFileNotFound},
        {"NODIR\\FILE", 0, DosPathNotFound},
        {"FILE\\FILE", 0, DosPathNotFound},
        {"", 0, DosFileNotFound},
        {"DIR", 0, DosAccessDenied},
        {"DIR", 2, DosAccessDenied},
        {"FILE", 3, DosInvalidAccessCode},
        {"FILE", 0x47, DosInvalidAccessCode},
        // The access code is looked at before the name.
        {"MISSING", 3, DosInvalidAccessCode},
    };
    // Every refusal must also store NoHandle, so that a caller who misses the code does not go on
    // with an old handle.
    for (const auto& c : cases) {
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle(c.name, c.access, handle), c.code) << c.name << " access " << int{c.access};
        EXPECT_EQ(handle, NoHandle);
    }
}

TEST_F(DosContractTest, AccessBitsChooseReadWriteOrBothAndHandlesRefuseTheOtherDirection) {
    PutFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0x40);  // read, deny none
    const DosHandle writer = Open("FILE", 0x01);  // write, compatibility
    const DosHandle both = Open("FILE", 0x42);    // read and write, deny none
    char buffer[4];
    // The count starts at a value no call here can give, so a 0 after a refusal shows that the
    // call itself set it.
    uint16_t done = 0xFFFF;

    // Each handle has its own position. The reader takes "abc" before the writer puts "XY" over
    // the first two bytes; the third handle reads "ef" from 4 and so stands at 6, where "!" makes
    // the file longer: "XYcdef!".
    EXPECT_EQ(Read(reader, 3), "abc");
    EXPECT_EQ(Write(writer, "XY"), 2);
    EXPECT_EQ(Seek(both, 4, SeekFromStart), 4);
    EXPECT_EQ(Read(both, 10), "ef");
    EXPECT_EQ(Write(both, "!"), 1);
    EXPECT_EQ(WriteHandle(reader, "xy", 2, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    done = 0xFFFF;
    EXPECT_EQ(ReadHandle(writer, buffer, sizeof buffer, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    for (DosHandle h : {reader, writer, both}) EXPECT_EQ(CloseHandle(h), DosOk);
    EXPECT_EQ(FileBytes("FILE"), "XYcdef!");
}

TEST_F(DosContractTest, NamesAreMatchedRegardlessOfCaseAndEitherSlash) {
    MakeDirectory("BBS");
    PutFile("BBS\\TODAY.JUL", "july");
    DosHandle handle;
    for (const char* name : {"bbs\\today.jul", "BBS/Today.Jul"}) {
        ASSERT_EQ(OpenHandle(name, 0, handle), DosOk) << name;
        EXPECT_EQ(Read(handle, 10), "july") << name;
        EXPECT_EQ(CloseHandle(handle), DosOk);
    }
    // A create under another case cuts the file that is there.
    ASSERT_EQ(CreateHandle("Bbs\\Today.jul", handle), DosOk);
    // The bytes are looked up under the first spelling, so a create that made a second file beside
    // the old one would leave "july" there and fail.
    EXPECT_EQ(Write(handle, "new"), 3);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(FileBytes("BBS\\TODAY.JUL"), "new");
}

TEST_F(DosContractTest, CreateMakesAnEmptyFileOrCutsAnExistingOneOpenForReadingAndWriting) {
    PutFile("OLD", "old contents");
    DosHandle handle;
    ASSERT_EQ(CreateHandle("OLD", handle), DosOk);
    // The old contents are gone at the create itself, before any write or close.
    EXPECT_EQ(FileBytes("OLD"), "");
    EXPECT_EQ(Write(handle, "new"), 3);
    // Reading back through the same handle shows that a create gives both directions, with no
    // second open.
    EXPECT_EQ(Seek(handle, 0, SeekFromStart), 0);
    EXPECT_EQ(Read(handle, 10), "new");

    DosHandle fresh;
    ASSERT_EQ(CreateHandle("NEW", fresh), DosOk);
    EXPECT_TRUE(FileExists("NEW"));
    EXPECT_EQ(FileBytes("NEW"), "");
}

TEST_F(DosContractTest, RefusedCreatesLeaveNoNewFileAndExistingFilesWhole) {
    PutFile("FILE", "x");
    MakeDirectory("DIR");
    DosHandle handle = 0;
    EXPECT_EQ(CreateHandle("DIR", handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("NODIR\\NEW", handle), DosPathNotFound);
    EXPECT_EQ(handle, NoHandle);
    EXPECT_FALSE(FileExists("DIR"));

    // These opens use up all the handles a program can have. The creates below must find that out
    // before they touch the disk, or they would leave an empty OTHER or cut FILE to nothing.
    for (int i = 0; i < 15; ++i) Open("FILE", 0x40);
    EXPECT_EQ(CreateHandle("OTHER", handle), DosTooManyOpenFiles);
    EXPECT_FALSE(FileExists("OTHER")) << "a create without a free handle makes no file";
    EXPECT_EQ(CreateHandle("FILE", handle), DosTooManyOpenFiles);
    EXPECT_EQ(FileBytes("FILE"), "x") << "a create without a free handle cuts no file";
}

TEST_F(DosContractTest, ZeroByteWriteSetsTheEndOfTheFileAtThePosition) {
    DosHandle handle;
    ASSERT_EQ(CreateHandle("FILE", handle), DosOk);
    Write(handle, "abcdefgh");
    Seek(handle, 3, SeekFromStart);

    // At position 3 the write of no bytes cuts "abcdefgh" to "abc". It is not a write that does
    // nothing, so code that skips empty writes would break this rule. The pointer stays at 3.
    EXPECT_EQ(Write(handle, ""), 0);
    EXPECT_EQ(FileBytes("FILE"), "abc");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 3);

    // Beyond the end the same call makes the file longer: from 3 bytes to 6, the gap filled with
    // zero bytes. The expected string is given its length, as it would otherwise end at the first
    // zero.
    Seek(handle, 6, SeekFromStart);
    EXPECT_EQ(Write(handle, ""), 0);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(FileBytes("FILE"), std::string("abc\0\0\0", 6));
}

TEST_F(DosContractTest, ReadsGiveDosCountsAndWritesLandAtTheLogicalPosition) {
    const std::string bytes = NumberedBytes(300);
    PutFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 2);

    EXPECT_EQ(Read(handle, 128), bytes.substr(0, 128));
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 128);
    EXPECT_EQ(Read(handle, 128), bytes.substr(128, 128));
    // 300 bytes are 128 + 128 + 44, so the third read is short. The end of the file is no error:
    // the next read succeeds with a count of 0 and the pointer stays at 300.
    EXPECT_EQ(Read(handle, 128), bytes.substr(256, 44));
    EXPECT_EQ(Read(handle, 128), "");
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 300);

    // After reading 10 to 14 the write must land on 15 and 16, and the next read start at 17. A
    // host that reads ahead has its native pointer further on, and must put it back before it
    // writes.
    Seek(handle, 10, SeekFromStart);
    EXPECT_EQ(Read(handle, 5), bytes.substr(10, 5));
    EXPECT_EQ(Write(handle, "##"), 2);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 17);
    EXPECT_EQ(Read(handle, 3), bytes.substr(17, 3));
    ASSERT_EQ(CloseHandle(handle), DosOk);
    EXPECT_EQ(FileBytes("FILE"), bytes.substr(0, 15) + "##" + bytes.substr(17));
}

// A run of reads gives what the reads one after another give: whole blocks,
// the short last one at the file's end, then nothing; the position is where
// those reads leave it, and plain reads and seeks go on from there.
TEST_F(DosContractTest, ARunOfReadsGivesWhatTheReadsOneAfterAnotherGive) {
    // 511 blocks of 128 are 65408 bytes, the most whole blocks a 16-bit count can hold (512 would
    // be 65536). 70000 bytes are more than that, so one run can't give the whole file.
    const std::string bytes = NumberedBytes(70000);
    PutFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0);
    std::string seen;
    // A run may give fewer blocks than asked for. Even at one block a run, 70000 bytes take about
    // 550 runs, so the limit only stops a loop that never reaches the end.
    for (int runs = 0; runs < 1000; ++runs) {
        char* view = nullptr;
        uint16_t done = 0xFFFF;
        ASSERT_EQ(ReadHandleRun(handle, 128, 511, view, done), DosOk);
        if (done == 0) break;
        ASSERT_TRUE(done % 128 == 0 || seen.size() + done == bytes.size()) << done << " after " << seen.size();
        ASSERT_LE(done, 511 * 128);
        seen.append(view, done);
        ASSERT_EQ(Seek(handle, 0, SeekFromCurrent), static_cast<int32_t>(seen.size()));
        // Where the runs happen to stop at 384 bytes, a plain read of 5 comes between them. The
        // next run then counts its blocks from 389, not from a multiple of 128.
        if (seen.size() == 128 * 3) {
            EXPECT_EQ(Read(handle, 5), bytes.substr(seen.size(), 5));
            seen += bytes.substr(seen.size(), 5);
        }
    }
    EXPECT_EQ(seen, bytes);
    // The seek goes back from the end of the file to a place that is no multiple of 128: a run
    // starts at the pointer, wherever that is.
    Seek(handle, 1000, SeekFromStart);
    char* view = nullptr;
    uint16_t done = 0;
    ASSERT_EQ(ReadHandleRun(handle, 128, 1, view, done), DosOk);
    EXPECT_EQ(std::string(view, done), bytes.substr(1000, 128));
    ASSERT_EQ(CloseHandle(handle), DosOk);
}

TEST_F(DosContractTest, ReadsSeeWhatOtherHandlesWrote) {
    const std::string bytes = NumberedBytes(300);
    PutFile("FILE", bytes);
    const DosHandle first = Open("FILE", 0x40);
    const DosHandle second = Open("FILE", 0x42);

    EXPECT_EQ(Read(first, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(second, 10), bytes.substr(0, 10));
    EXPECT_EQ(Read(first, 10), bytes.substr(10, 10));
    // The second handle changes bytes the first has not read yet.
    Seek(second, 25, SeekFromStart);
    EXPECT_EQ(Write(second, "**"), 2);

    // The first handle stands at 20 and reads 20 to 29, with the new bytes at 25 and 26. Bytes a
    // host read ahead for it before the write would be stale here, so they must not be served.
    EXPECT_EQ(Read(first, 10), bytes.substr(20, 5) + "**" + bytes.substr(27, 3));
    EXPECT_EQ(Seek(first, 0, SeekFromCurrent), 30);
}

TEST_F(DosContractTest, SeekMethodsCountFromStartCurrentOrEndAndNoPositionIsBeforeTheStart) {
    const std::string bytes = NumberedBytes(100);
    PutFile("FILE", bytes);
    const DosHandle handle = Open("FILE", 0);
    int32_t position = -1;
    // A negative position is refused before any read and after one.
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);

    // The pointer goes 10, 15, then 20 by the read, back to 10, and to 90 from the end of the 100
    // bytes. The read of 20 there gives the last 10.
    EXPECT_EQ(Seek(handle, 10, SeekFromStart), 10);
    EXPECT_EQ(Seek(handle, 5, SeekFromCurrent), 15);
    EXPECT_EQ(Read(handle, 5), bytes.substr(15, 5));
    EXPECT_EQ(Seek(handle, -10, SeekFromCurrent), 10);
    EXPECT_EQ(Seek(handle, -10, SeekFromEnd), 90);
    EXPECT_EQ(Read(handle, 20), bytes.substr(90));
    // A pointer may stand beyond the end: the seek succeeds, and only the read there finds
    // nothing.
    EXPECT_EQ(Seek(handle, 50, SeekFromEnd), 150);
    EXPECT_EQ(Read(handle, 20), "");
    EXPECT_EQ(MoveFilePointer(handle, -1, SeekFromStart, position), DosInvalidFunction);
    // The sums are what count: 100 - 200 is -100, and 150 - 151 is -1, one before the start. The
    // last call fails for its method, as 3 is none of the three.
    EXPECT_EQ(MoveFilePointer(handle, -200, SeekFromEnd, position), DosInvalidFunction);
    EXPECT_EQ(MoveFilePointer(handle, -151, SeekFromCurrent, position), DosInvalidFunction);
    EXPECT_EQ(MoveFilePointer(handle, 0, 3, position), DosInvalidFunction);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), 150) << "a refused seek leaves the pointer";
}

// The last position a DOS pointer holds is reached on any file; one beyond
// it is a seek error that leaves the pointer, so no position wraps.
TEST_F(DosContractTest, SeeksBeyondTheLastDosPositionAreSeekErrorsAndLeaveThePointer) {
    PutFile("FILE", "abcdef");
    const DosHandle handle = Open("FILE", 0);
    int32_t position = -1;
    // Before any read and after one (a host may serve seeks from what it
    // read ahead).
    for (const int32_t start : {0, 2}) {
        if (start > 0) {
            EXPECT_EQ(Read(handle, 2), "ab");
        }
        // The end is at 6, so the sum is 6 more than a position can hold. In 32 bits it would wrap
        // to a negative one, so it has to be worked out wider.
        EXPECT_EQ(MoveFilePointer(handle, INT32_MAX, SeekFromEnd, position), CriticalSeekError);
        EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), start);
    }
    // The limit itself is allowed, though the file has 6 bytes; only the step past it fails.
    EXPECT_EQ(Seek(handle, INT32_MAX, SeekFromStart), INT32_MAX);
    EXPECT_EQ(MoveFilePointer(handle, 1, SeekFromCurrent, position), CriticalSeekError);
    EXPECT_EQ(MoveFilePointer(handle, INT32_MAX, SeekFromCurrent, position), CriticalSeekError);
    EXPECT_EQ(Seek(handle, 0, SeekFromCurrent), INT32_MAX);
    EXPECT_EQ(Seek(handle, -INT32_MAX, SeekFromCurrent), 0);
    EXPECT_EQ(Read(handle, 10), "abcdef");
}

TEST_F(DosContractTest, FifteenFilesAtMostTheLowestFreeHandleFirst) {
    PutFile("FILE", "x");
    std::vector<DosHandle> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(Open("FILE", 0x40));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[static_cast<size_t>(i)], FirstFileHandle + i);

    DosHandle handle = 0;
    EXPECT_EQ(OpenHandle("FILE", 0x40, handle), DosTooManyOpenFiles);
    EXPECT_EQ(handle, NoHandle);
    // Closed in the order 12, 8 but given out as 8, 12: the lowest free number goes first, not the
    // one freed last.
    ASSERT_EQ(CloseHandle(12), DosOk);
    ASSERT_EQ(CloseHandle(8), DosOk);
    EXPECT_EQ(Open("FILE", 0x40), 8);
    EXPECT_EQ(Open("FILE", 0x40), 12);
}

TEST_F(DosContractTest, CallsOnHandlesThatAreNotOpenGiveInvalidHandle) {
    PutFile("FILE", "x");
    const DosHandle closed = Open("FILE", 0);
    ASSERT_EQ(CloseHandle(closed), DosOk);
    char buffer[4];
    uint16_t done;
    int32_t position;
    // One number that was open before, two that were not opened here, and NoHandle: all must give
    // the same code, whichever call gets them.
    for (DosHandle h : {closed, DosHandle{19}, DosHandle{20}, NoHandle}) {
        EXPECT_EQ(CloseHandle(h), DosInvalidHandle) << h;
        EXPECT_EQ(ReadHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(WriteHandle(h, buffer, 4, done), DosInvalidHandle) << h;
        EXPECT_EQ(MoveFilePointer(h, 0, SeekFromStart, position), DosInvalidHandle) << h;
        EXPECT_EQ(LockRegion(h, 0, 0, 1), DosInvalidHandle) << h;
    }
}

TEST_F(DosContractTest, LocksAndUnlocksRanges) {
    PutFile("FILE", "abcdef");
    const DosHandle handle = Open("FILE", 0x42);

    // The second argument is the function: 0 locks, 1 unlocks the same 4 bytes from offset 0, and
    // 2 is refused.
    EXPECT_EQ(LockRegion(handle, 0, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 1, 0, 4), DosOk);
    EXPECT_EQ(LockRegion(handle, 2, 0, 4), DosInvalidFunction);
}

TEST_F(DosContractTest, FilesMarkedReadOnlyAreReadButNeitherWrittenNorCreatedOverWhoeverAsks) {
    PutFile("LOCKED", "keep");
    SetReadOnly("LOCKED");
    DosHandle handle = 0;
    // All three ask for writing, 0x42 with a sharing code as well. The open for the host's own
    // files has to refuse them too, so neither way in gets round the mark.
    for (const uint8_t access : {1, 2, 0x42}) {
        EXPECT_EQ(OpenHandle("LOCKED", access, handle), DosAccessDenied) << int{access};
        EXPECT_EQ(OpenHostFile("LOCKED", access, handle), DosAccessDenied) << int{access};
        EXPECT_EQ(handle, NoHandle);
    }
    EXPECT_EQ(CreateHandle("locked", handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
    const DosHandle reader = Open("LOCKED", 0);
    EXPECT_EQ(Read(reader, 10), "keep");
    ASSERT_EQ(CloseHandle(reader), DosOk);
    EXPECT_EQ(FileBytes("LOCKED"), "keep");
}

TEST_F(DosContractTest, ZeroByteWriteThroughAReadHandleIsRefusedAndCutsNothing) {
    // The direction check comes before the end is set.
    PutFile("FILE", "abcdef");
    const DosHandle reader = Open("FILE", 0);
    Seek(reader, 2, SeekFromStart);
    uint16_t done = 0xFFFF;

    // The pointer stands at 2, so setting the end first would leave "ab".
    EXPECT_EQ(WriteHandle(reader, "", 0, done), DosAccessDenied);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(CloseHandle(reader), DosOk);
    EXPECT_EQ(FileBytes("FILE"), "abcdef");
}

TEST_F(DosContractTest, DeviceInformationTellsDevicesFromFilesAndADeviceHasNoEndToCut) {
    PutFile("FILE", "abc");
    const std::string device = dosdisk::DeviceName();
    const DosHandle file = Open("FILE", 2);
    const DosHandle other = Open(device.c_str(), 2);
    uint16_t info = 0xFFFF;

    ASSERT_EQ(GetDeviceInformation(file, info), DosOk);
    EXPECT_EQ(info & DeviceInfoIsDevice, 0);
    ASSERT_EQ(GetDeviceInformation(other, info), DosOk);
    EXPECT_EQ(info & DeviceInfoIsDevice, DeviceInfoIsDevice);
    // On a file this would set the end at the pointer. A device has none, so the call must succeed
    // without trying to cut.
    EXPECT_EQ(Write(other, ""), 0);
    EXPECT_EQ(Write(other, "xyz"), 3);
    // Only two files are open, so this number is free. The call clears the information left from
    // the device, which would otherwise read as a device.
    EXPECT_EQ(GetDeviceInformation(FirstFileHandle + 5, info), DosInvalidHandle);
    EXPECT_EQ(info, 0);
}

TEST_F(DosContractTest, AStreamReadsFromTheStartAndIsNotWritten) {
    PutFile("FILE", "abcdef");
    DosHandle stream = 0;
    ASSERT_EQ(OpenHostStream("FILE", stream), DosOk);
    uint16_t done = 0xFFFF;

    EXPECT_EQ(Read(stream, 4), "abcd");
    EXPECT_EQ(WriteHandle(stream, "x", 1, done), DosAccessDenied);
    // The refused write did not move the pointer: the stream goes on at 4 and gives the last two
    // bytes.
    EXPECT_EQ(Read(stream, 4), "ef");
    ASSERT_EQ(CloseHandle(stream), DosOk);
    EXPECT_EQ(FileBytes("FILE"), "abcdef");
}

TEST_F(DosContractTest, AFifoIsNoFileToOpen) {
    if (!dosdisk::MakeFifo("FIFO")) GTEST_SKIP() << "Windows has no FIFO: a case of POSIX and the in-memory disk";
    DosHandle handle = 0;
    // On POSIX a plain open of a FIFO for reading waits until someone opens it for writing. The
    // refusal must come without that wait, or this test would hang.
    EXPECT_EQ(OpenHandle("FIFO", 0, handle), DosAccessDenied);
    EXPECT_EQ(OpenHostFile("FIFO", 0, handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
}

TEST_F(DosContractTest, SharingCodesAreEnforcedWhereTheDiskEnforcesThem) {
    PutFile("FILE", "abc");
    const DosHandle alone = Open("FILE", 0x12);  // read and write, deny all
    DosHandle second = 0;
    // The code is kept and judged below, since the second open rightly ends in two ways, depending
    // on the disk.
    const uint16_t code = OpenHandle("FILE", 0x40, second);
    if (dosdisk::EnforcesSharing()) {
        EXPECT_EQ(code, DosSharingViolation);
        EXPECT_EQ(second, NoHandle);
    } else {
        EXPECT_EQ(code, DosOk) << "POSIX and the in-memory disk accept sharing codes and enforce none";
        EXPECT_EQ(Read(second, 3), "abc");
    }
    ASSERT_EQ(CloseHandle(alone), DosOk);
}

}  // namespace
}  // namespace platform
