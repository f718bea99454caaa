/*
 * Checks that SetAccessMode turns a kind of access into the open mode byte in DosOpenMode,
 * depending on the DOS version the fake reports. Each test sets a version, calls the routine and
 * looks at the byte or at the logged DOS calls. The byte is global, so the fixture restores its
 * default before and after each test.
 */
#include "sharedfile/access_mode.h"

#include <gtest/gtest.h>

#include "runtime/open_mode.h"
#include "support/fake_dos.h"

namespace sharedfile {
namespace {

using fakedos::CallKind;

class AccessModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakedos::Reset();
        runtime::DosOpenMode = runtime::DefaultOpenMode;
    }
    void TearDown() override { runtime::DosOpenMode = runtime::DefaultOpenMode; }
};

TEST_F(AccessModeTest, EachKindGivesItsOpenModeByteForTheVersion) {
    struct ModeCase {
        AccessMode kind;
        uint8_t withSharing;     // DOS 3 or later
        uint8_t withoutSharing;  // older DOS
    };
    // Before DOS 3 only the low access bits remain: 0x41 becomes 0x01 and 0x20 becomes 0x00, while
    // 0x02 has no sharing bits to lose.
    const ModeCase cases[] = {
        {ReadDenyWrite, 0x20, 0x00}, {WriteDenyAll, 0x11, 0x01},  {DefaultAccess, 0x02, 0x02},
        {ReadDenyNone, 0x40, 0x00},  {WriteDenyNone, 0x41, 0x01},
    };
    struct VersionCase {
        uint8_t major, minor;
        bool sharing;
    };
    const VersionCase versions[] = {{2, 11, false}, {3, 0, true}, {3, 30, true}, {5, 0, true}, {1, 25, false}};
    for (const VersionCase& v : versions) {
        fakedos::SetVersion(v.major, v.minor);
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "DOS " << int{v.major} << "." << int{v.minor} << ", kind " << int{c.kind});
            // 0x77 is not a result of any case, so a call that leaves the byte untouched can't
            // pass.
            runtime::DosOpenMode = 0x77;
            SetAccessMode(c.kind);
            EXPECT_EQ(runtime::DosOpenMode, v.sharing ? c.withSharing : c.withoutSharing);
        }
    }
}

TEST_F(AccessModeTest, UnknownKindLeavesTheByteAlone) {
    for (uint8_t major : {uint8_t{2}, uint8_t{5}}) {
        fakedos::SetVersion(major, 0);
        for (AccessMode kind : {AccessMode{5}, AccessMode{6}, AccessMode{128}, AccessMode{255}}) {
            // 0x41 must survive under DOS 2 as well, so an unknown kind doesn't even strip the
            // sharing bits.
            runtime::DosOpenMode = 0x41;
            SetAccessMode(kind);
            EXPECT_EQ(runtime::DosOpenMode, 0x41) << int{kind};
        }
    }
}

TEST_F(AccessModeTest, AsksForTheVersionOnEveryCall) {
    SetAccessMode(ReadDenyNone);
    SetAccessMode(DefaultAccess);
    // An unknown kind still asks for the version, which makes the third call.
    SetAccessMode(9);
    EXPECT_EQ(fakedos::CallsOf(CallKind::Version).size(), 3u);
    EXPECT_EQ(fakedos::Calls().size(), 3u) << "and makes no other DOS call";

    // The answer is not kept: a change of version between calls shows.
    fakedos::SetVersion(2, 11);
    SetAccessMode(ReadDenyNone);
    EXPECT_EQ(runtime::DosOpenMode, 0x00);
    fakedos::SetVersion(3, 30);
    SetAccessMode(ReadDenyNone);
    EXPECT_EQ(runtime::DosOpenMode, 0x40);
}

}  // namespace
}  // namespace sharedfile
