/*
 * Runs the record file routines against a fake DOS that holds files in memory and logs the calls
 * made to it, so a test can check both the bytes that come back and the DOS calls behind them. A
 * test puts a file, opens it with ResetRecordFile, reads or closes, then takes the outcome with
 * IoResult, which also clears it. The pending result and DosOpenMode outlive a test, so the
 * fixture puts both back before and after each one.
 */
#include "runtime/record_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "support/fake_dos.h"

namespace runtime {
namespace {

using fakedos::CallKind;

constexpr uint16_t RecordSize = 315;
constexpr const char* UserFile = "TQUSERS.DAT";

// Records whose every byte tells the record and the offset, so that a record
// read from the wrong place shows.
std::string Records(size_t bytes) {
    // A record of 315 bytes is 45 runs of 7, so i % 7 is back at 0 where the second record starts,
    // and each of its letters is one higher than in the first: offset 0 holds 'A', then 'B'.
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>('A' + i / RecordSize + i % 7);
    return data;
}

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakedos::Reset();
        DiscardIoResult();
        DosOpenMode = DefaultOpenMode;
        AssignRecordFile(file, UserFile, RecordSize);
    }

    void TearDown() override {
        DiscardIoResult();
        DosOpenMode = DefaultOpenMode;
    }

    // Reads records while the end test says there are more; stops at the
    // first pending result.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> records;
        // The limit of 10 ends the loop even if the end test never turns true, so that failure
        // shows as a wrong count and not as a hang.
        while (!EndOfRecordFile(file) && records.size() < 10) {
            char record[RecordSize];
            ReadRecord(file, record);
            // Leaving before the store keeps a short or failed record out of the list; its code
            // stays pending for the test to take.
            if (IoPending()) break;
            records.emplace_back(record, RecordSize);
        }
        return records;
    }

    RecordFile file;
};

TEST_F(RecordFileTest, ReadsWholeRecordsUntilTheByteEnd) {
    const std::string data = Records(2 * RecordSize);
    fakedos::PutFile(UserFile, data);
    ResetRecordFile(file);
    ASSERT_EQ(IoResult(), 0);
    const std::vector<std::string> records = ReadAll();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], data.substr(0, RecordSize));
    EXPECT_EQ(records[1], data.substr(RecordSize, RecordSize));
    EXPECT_EQ(IoResult(), 0);
    for (const fakedos::DosCall& read : fakedos::CallsOf(CallKind::Read)) {
        EXPECT_EQ(read.count, RecordSize);
    }
    EXPECT_EQ(fakedos::CallsOf(CallKind::Read).size(), 2u) << "the end test reads nothing";
}

TEST_F(RecordFileTest, EmptyFileEndsAtOnce) {
    fakedos::PutFile(UserFile, "");
    ResetRecordFile(file);
    EXPECT_TRUE(EndOfRecordFile(file));
    EXPECT_EQ(IoResult(), 0);
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Read).empty());
}

TEST_F(RecordFileTest, ShortLastRecordGives100) {
    // 400 bytes leave 85 after the first record and 316 leave 1, so the end test still sees more
    // and the second read comes back short.
    for (size_t size : {size_t{400}, size_t{RecordSize + 1}}) {
        SCOPED_TRACE(size);
        const std::string data = Records(size);
        fakedos::PutFile(UserFile, data);
        ResetRecordFile(file);
        const std::vector<std::string> records = ReadAll();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], data.substr(0, RecordSize));
        EXPECT_EQ(IoResult(), IoDiskRead);
    }
}

TEST_F(RecordFileTest, DosReadErrorGivesItsCode) {
    fakedos::PutFile(UserFile, Records(2 * RecordSize));
    // One read is let through before the fault, so the first record arrives and the second fails.
    fakedos::FailReads(UserFile, platform::CriticalReadFault, 1);
    ResetRecordFile(file);
    EXPECT_EQ(ReadAll().size(), 1u);
    EXPECT_EQ(IoResult(), platform::CriticalReadFault);
}

TEST_F(RecordFileTest, NothingHappensWhileAResultIsPending) {
    fakedos::PutFile(UserFile, Records(RecordSize));
    ResetRecordFile(file);
    fakedos::ClearCalls();
    SetIoResult(42);
    char record[RecordSize];
    ReadRecord(file, record);
    // True although a whole record is unread: a loop on the end test then stops instead of
    // spinning on reads that do nothing.
    EXPECT_TRUE(EndOfRecordFile(file));
    EXPECT_TRUE(fakedos::Calls().empty());
    EXPECT_EQ(IoResult(), 42);
}

TEST_F(RecordFileTest, OpenUsesTheCurrentOpenMode) {
    fakedos::PutFile(UserFile, Records(RecordSize));
    for (uint8_t mode : {uint8_t{0x40}, uint8_t{0x00}, uint8_t{0x02}, uint8_t{0x20}}) {
        fakedos::ClearCalls();
        DosOpenMode = mode;
        ResetRecordFile(file);
        EXPECT_EQ(IoResult(), 0);
        const std::vector<fakedos::DosCall> opens = fakedos::CallsOf(CallKind::Open);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].accessCode, mode);
        EXPECT_EQ(opens[0].name, UserFile);
        CloseRecordFile(file);
        EXPECT_EQ(IoResult(), 0);
    }
}

TEST_F(RecordFileTest, MissingFileGivesTheDosCodeAndStaysClosed) {
    ResetRecordFile(file);
    EXPECT_EQ(IoResult(), platform::DosFileNotFound);
    char record[RecordSize];
    ReadRecord(file, record);
    // IoResult above took the open error, so this code comes from ReadRecord itself.
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Read).empty());
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Close).empty());
}

TEST_F(RecordFileTest, ClosingANotOpenFileGives103WithoutDosCall) {
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    fakedos::PutFile(UserFile, Records(RecordSize));
    ResetRecordFile(file);
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    // The close before this one ended the open state, so this call is refused and the count of
    // Close calls stays at 1.
    CloseRecordFile(file);
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    EXPECT_EQ(fakedos::CallsOf(CallKind::Close).size(), 1u);
}

TEST_F(RecordFileTest, ReopeningClosesFirstAndStartsAgain) {
    const std::string data = Records(2 * RecordSize);
    fakedos::PutFile(UserFile, data);
    ResetRecordFile(file);
    char record[RecordSize];
    ReadRecord(file, record);
    fakedos::ClearCalls();
    ResetRecordFile(file);
    ASSERT_EQ(fakedos::Calls().size(), 2u);
    EXPECT_EQ(fakedos::Calls()[0].kind, CallKind::Close);
    EXPECT_EQ(fakedos::Calls()[1].kind, CallKind::Open);
    // Both records come back although one had been read, so the new open starts at the first byte.
    EXPECT_EQ(ReadAll().size(), 2u);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(RecordFileTest, OverLongNameIsRefusedWithoutDosCall) {
    AssignRecordFile(file, std::string(65, 'N'), RecordSize);
    ResetRecordFile(file);
    EXPECT_EQ(IoResult(), platform::DosPathNotFound);
    EXPECT_TRUE(fakedos::Calls().empty());

    // The limit lies between the two lengths: 65 characters are refused, 64 reach DOS uncut.
    const std::string name64(64, 'N');
    fakedos::PutFile(name64, Records(RecordSize));
    AssignRecordFile(file, name64, RecordSize);
    ResetRecordFile(file);
    EXPECT_EQ(IoResult(), 0);
    ASSERT_EQ(fakedos::CallsOf(CallKind::Open).size(), 1u);
    EXPECT_EQ(fakedos::CallsOf(CallKind::Open)[0].name, name64);
}

}  // namespace
}  // namespace runtime
