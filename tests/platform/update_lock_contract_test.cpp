// The contract of the hold on a board's updates (platform/update_lock.h), the
// same for every host and for the fake: it holds the board, the directory of
// the file's path as named; within one program it is counted; it is let go
// with the last hold. Another program's hold is the host's own
// (support/service_disk.h): a lock on POSIX, an open without sharing on
// Windows, the fake's record of it.
#include "platform/update_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "support/dos_disk.h"
#include "support/service_disk.h"

namespace platform {
namespace {

using servicedisk::BoardFree;
using servicedisk::OtherProgramHolds;

class UpdateLockContractTest : public dosdisk::DosContractTest {
protected:
    void SetUp() override {
        DosContractTest::SetUp();
        dosdisk::MakeDirectory("board");
        dosdisk::MakeDirectory("other");
    }

    const std::string january_ = HostPathIn("board", "TODAY.JAN");
    const std::string july_ = HostPathIn("board", "TODAY.JUL");
    const std::string elsewhere_ = HostPathIn("other", "TODAY.DEC");
};

TEST_F(UpdateLockContractTest, TheBoardIsHeldOnceForAllItsFilesUntilTheLastHoldEnds) {
    UpdateLock january;
    UpdateLock july;
    ASSERT_EQ(LockForUpdate(january_.c_str(), january), DosOk);
    EXPECT_NE(january.host, -1);
    EXPECT_EQ(january.file.path, HostPathIn("board", UpdateLockFileName));
    EXPECT_FALSE(BoardFree(july_)) << "every file of the board is held";
    EXPECT_TRUE(BoardFree(elsewhere_)) << "another directory is another board";
    // The board held again by the program that holds it, through another
    // path to its directory.
    const std::string julyAgain = HostPathIn(HostPathIn(HostPathIn("board", ".."), "board"), "TODAY.JUL");
    ASSERT_EQ(LockForUpdate(julyAgain.c_str(), july), DosOk);

    UnlockForUpdate(january);
    EXPECT_EQ(january.host, -1);
    EXPECT_FALSE(BoardFree(january_)) << "July still holds the board";
    UnlockForUpdate(january);
    EXPECT_FALSE(BoardFree(january_)) << "a hold given up twice counts once";
    UnlockForUpdate(july);
    EXPECT_TRUE(BoardFree(january_)) << "let go with the last hold";

    // Taken again after it was let go.
    ASSERT_EQ(LockForUpdate(july_.c_str(), july), DosOk);
    EXPECT_FALSE(BoardFree(january_));
    UnlockForUpdate(july);
    EXPECT_TRUE(BoardFree(january_));
}

TEST_F(UpdateLockContractTest, AnotherProgramsHoldKeepsEveryFileOfTheBoard) {
    ASSERT_TRUE(OtherProgramHolds(july_, true));
    UpdateLock lock;
    EXPECT_EQ(LockForUpdate(january_.c_str(), lock), DosLockViolation);
    EXPECT_EQ(lock.host, -1);
    EXPECT_EQ(lock.file.path, HostPathIn("board", UpdateLockFileName)) << "the refusal names the board's lock";
    UpdateLock other;
    ASSERT_EQ(LockForUpdate(elsewhere_.c_str(), other), DosOk) << "another board is free";
    UnlockForUpdate(other);

    ASSERT_TRUE(OtherProgramHolds(july_, false));
    ASSERT_EQ(LockForUpdate(january_.c_str(), lock), DosOk);
    EXPECT_FALSE(OtherProgramHolds(july_, true)) << "no other program has the board this one holds";
    UnlockForUpdate(lock);
    EXPECT_TRUE(OtherProgramHolds(july_, true)) << "let go, it is another program's to take";
    EXPECT_TRUE(OtherProgramHolds(july_, false));
}

TEST_F(UpdateLockContractTest, AWaitTakesEveryHoldOrNone) {
    const std::vector<std::string> paths = {january_, elsewhere_, july_};
    ASSERT_TRUE(OtherProgramHolds(elsewhere_, true));
    std::vector<UpdateLock> locks;
    UpdateLock unheld;
    EXPECT_EQ(LockAllForUpdate(paths, 0, locks, unheld), DosLockViolation);
    EXPECT_TRUE(locks.empty());
    EXPECT_EQ(unheld.file.path, HostPathIn("other", UpdateLockFileName));
    EXPECT_TRUE(BoardFree(january_)) << "the hold taken before the refused one is given back";

    ASSERT_TRUE(OtherProgramHolds(elsewhere_, false));
    ASSERT_EQ(LockAllForUpdate(paths, 0, locks, unheld), DosOk);
    EXPECT_EQ(locks.size(), paths.size());
    EXPECT_FALSE(BoardFree(january_));
    EXPECT_FALSE(BoardFree(elsewhere_));
    for (size_t i = 0; i + 1 < locks.size(); ++i) UnlockForUpdate(locks[i]);
    EXPECT_FALSE(BoardFree(january_)) << "July's hold keeps the board";
    EXPECT_TRUE(BoardFree(elsewhere_));
    UnlockForUpdate(locks.back());
    EXPECT_TRUE(BoardFree(january_));
}

}  // namespace
}  // namespace platform
