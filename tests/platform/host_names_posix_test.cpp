/*
 * Checks how names written the DOS way are matched to the entries of a case-sensitive host
 * directory, and that opening and creating files follow the same matching. The fixture builds a
 * small tree, and the tests use names relative to it, so its directory must be the current one.
 * Path texts are checked on ResolveDosName directly; the effects of opens and creates are checked
 * through the returned handles, the file contents and plain listings of the directory.
 */
#include "platform/host_names_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::HostFileBytes;
using hosttest::WriteHostFile;

// Lists one level only, without the contents of subdirectories. A set is used because the order of
// a directory iteration is unspecified.
std::set<std::string> EntriesOf(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// Each test in a fresh directory of its own holding a few entries.
class HostNamesTest : public hosttest::HostDirectoryTest {
protected:
    // The base set-up has to run first, as the entries are written with relative names. "abc" and
    // "ABC" differ only in case and must stay two files, which needs a case-sensitive file system.
    void SetUp() override {
        HostDirectoryTest::SetUp();
        WriteHostFile("TODAY.JUL", "july");
        fs::create_directory("sub");
        WriteHostFile("sub/File", "inner");
        WriteHostFile("abc", "lower");
        WriteHostFile("ABC", "upper");
    }
};

TEST_F(HostNamesTest, ResolvesDosNamesOntoTheHostsEntries) {
    // The test directory's full path with backslashes, for the row with an absolute name.
    std::string dosDir = dir_;
    for (char& c : dosDir) {
        if (c == '/') c = '\\';
    }
    // Parts that exist take the host's spelling, while a last part that matches nothing keeps the
    // one given: "SUB\New.Txt" becomes "sub/New.Txt". The parts "." and ".." stay in the path. The
    // "\x81" literal is split before "ber" because b is a hex digit and would be read into the
    // escape.
    const struct {
        std::string dosName;
        std::string hostPath;
    } cases[] = {
        {"TODAY.JUL", "TODAY.JUL"},
        {"today.jul", "TODAY.JUL"},
        {"Today.Jul", "TODAY.JUL"},
        {"SUB\\FILE", "sub/File"},
        {"sub/file", "sub/File"},
        {"Sub\\File", "sub/File"},
        {"abc", "abc"},  // an exact match wins over a case match
        {"ABC", "ABC"},
        {"NewFile.Txt", "NewFile.Txt"},
        {"SUB\\New.Txt", "sub/New.Txt"},
        {".\\today.jul", "./TODAY.JUL"},
        {"SUB\\..\\TODAY.jul", "sub/../TODAY.JUL"},
        {"\x81"
         "ber.txt",
         "\xC3\xBC"
         "ber.txt"},  // CP437 0x81 is u-umlaut
        {dosDir + "\\today.jul", dir_ + "/TODAY.JUL"},
    };
    for (const auto& c : cases) {
        std::string hostPath;
        EXPECT_EQ(ResolveDosName(c.dosName.c_str(), hostPath), DosOk) << c.dosName;
        EXPECT_EQ(hostPath, c.hostPath) << c.dosName;
    }
}

TEST_F(HostNamesTest, RefusesDrivesMissingDirectoriesAndPathsThroughFiles) {
    for (const char* name :
         {"C:\\TODAY.JUL", "c:TODAY.JUL", "NODIR\\X", "NODIR\\SUB\\X", "TODAY.JUL\\X", "sub\\File\\X"}) {
        std::string hostPath;
        EXPECT_EQ(ResolveDosName(name, hostPath), DosPathNotFound) << name;
        // Starts at 0 in each round, so the open itself must have set NoHandle.
        DosHandle handle = 0;
        EXPECT_EQ(OpenHandle(name, 0, handle), DosPathNotFound) << name;
        EXPECT_EQ(handle, NoHandle) << name;
        EXPECT_EQ(CreateHandle(name, handle), DosPathNotFound) << name;
        EXPECT_EQ(handle, NoHandle) << name;
    }
    // None of the refused creates left an entry behind.
    EXPECT_EQ(EntriesOf("."), (std::set<std::string>{"TODAY.JUL", "sub", "abc", "ABC"}));
}

TEST_F(HostNamesTest, OpenAndCreateFindTheExistingEntryWhateverTheCase) {
    DosHandle handle;
    ASSERT_EQ(OpenHandle("SUB\\FILE", 0, handle), DosOk);
    char bytes[16];
    uint16_t count = 0;
    ASSERT_EQ(ReadHandle(handle, bytes, sizeof bytes, count), DosOk);
    EXPECT_EQ(std::string(bytes, count), "inner");
    ASSERT_EQ(CloseHandle(handle), DosOk);

    // A create over an existing file of another case replaces that file.
    ASSERT_EQ(CreateHandle("today.jul", handle), DosOk);
    uint16_t written = 0;
    ASSERT_EQ(WriteHandle(handle, "new", 3, written), DosOk);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    // "new" and not "newy": the create cut the four old bytes before three were written.
    EXPECT_EQ(HostFileBytes("TODAY.JUL"), "new");

    // A name that matches nothing is created as given, 8-bit characters in
    // UTF-8.
    ASSERT_EQ(CreateHandle("NewFile.Txt", handle), DosOk);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    // The directory is found as "sub", while the new name keeps its own case and its byte 0x81 is
    // stored as the UTF-8 pair C3 BC.
    ASSERT_EQ(CreateHandle("SUB\\M\x81ller.Dat", handle), DosOk);
    ASSERT_EQ(CloseHandle(handle), DosOk);
    // No "today.jul" stands beside "TODAY.JUL", so the create above reused the existing entry.
    EXPECT_EQ(EntriesOf("."), (std::set<std::string>{"TODAY.JUL", "sub", "abc", "ABC", "NewFile.Txt"}));
    EXPECT_EQ(EntriesOf("sub"), (std::set<std::string>{"File", "M\xC3\xBCller.Dat"}));
}

TEST_F(HostNamesTest, OverlongNamesAreRefusedAsPathNotFound) {
    // Longer than the 255 bytes that common POSIX file systems allow for one name.
    const std::string name(300, 'A');
    DosHandle handle;
    EXPECT_EQ(OpenHandle(name.c_str(), 0, handle), DosPathNotFound);
    EXPECT_EQ(CreateHandle(name.c_str(), handle), DosPathNotFound);
    EXPECT_EQ(CreateHandle(("sub\\" + name).c_str(), handle), DosPathNotFound);
}

}  // namespace
}  // namespace platform
