/*
 * Opens real files through host paths and checks the rules for the path text itself. The fixture
 * tests create files, build their paths with HostPathIn, and pass them on to be opened, identified
 * or checked for existence. A DOS name goes one step further: it is first resolved to a host path,
 * which is then opened like the others. The two HostPaths tests touch no files and compare
 * strings, with a separate table for Windows and for POSIX because separators, roots and escaping
 * differ.
 */
#include "platform/host_files.h"
#include "platform/one_line_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::WriteHostFile;
using HostFilesTest = hosttest::HostDirectoryTest;

// A directory deeper than a DOS name reaches.
const std::string Deep = std::string(70, 'd');

// What a host path to a file refuses to open, on every host and the fake,
// is in host_files_contract_test.cpp.
TEST_F(HostFilesTest, AHostPathOpensAsItStandsBeyondTheLengthOfADosName) {
    fs::create_directory(Deep);
    WriteHostFile(fs::path(Deep) / "events.txt", "long way");
    const std::string path = HostPathIn(Deep, "events.txt");
    DosHandle handle;
    ASSERT_EQ(OpenHostFile(path.c_str(), 0x40, handle), DosOk);
    EXPECT_EQ(Read(handle, 20), "long way");
    EXPECT_EQ(CloseHandle(handle), DosOk);
    // Clears the number of the handle just closed, so the last check sees what the failed open
    // stored and not a leftover.
    handle = 0;
    EXPECT_EQ(OpenHostFile(HostPathIn(Deep, "missing").c_str(), 0, handle), DosFileNotFound);
    EXPECT_EQ(handle, NoHandle);
}

TEST_F(HostFilesTest, OneFileUnderTwoNamesHasOneIdentity) {
    fs::create_directory("cals");
    WriteHostFile(fs::path("cals") / "a.cal", "a");
    WriteHostFile(fs::path("cals") / "b.cal", "b");
    // Closes the handle before returning, so the identities compared below come from separate
    // opens and must hold after the close. The checks are EXPECT because a gtest ASSERT returns
    // without a value, which a lambda returning FileIdentity does not allow.
    const auto identity = [](const std::string& path) {
        DosHandle handle;
        FileIdentity found;
        EXPECT_EQ(OpenHostFile(path.c_str(), 0x40, handle), DosOk) << path;
        EXPECT_EQ(IdentifyHandle(handle, found), DosOk);
        EXPECT_EQ(CloseHandle(handle), DosOk);
        return found;
    };
    // Builds cals/../cals/a.cal (with backslashes on Windows): another spelling of the same file,
    // so comparing path text would wrongly tell the two apart.
    const std::string other = HostPathIn(HostPathIn(HostPathIn("cals", ".."), "cals"), "a.cal");
    EXPECT_EQ(identity(HostPathIn("cals", "a.cal")), identity(other));
    EXPECT_NE(identity(HostPathIn("cals", "a.cal")), identity(HostPathIn("cals", "b.cal")));
    FileIdentity none;
    // The lambda has closed each handle it opened, so even the first file handle is invalid here.
    EXPECT_EQ(IdentifyHandle(FirstFileHandle, none), DosInvalidHandle);
}

TEST_F(HostFilesTest, ExistenceDirectoriesAndDosNamesInAHostDirectory) {
    fs::create_directory(Deep);
    WriteHostFile(fs::path(Deep) / "today.jul", "july");
    const std::string file = HostPathIn(Deep, "today.jul");
    EXPECT_TRUE(HostPathExists(Deep.c_str()));
    EXPECT_TRUE(HostPathExists(file.c_str()));
    EXPECT_FALSE(HostPathExists("missing"));
    EXPECT_EQ(CheckHostDirectory(Deep.c_str()), DosOk);
    // A name that exists but is a file gives a different code from one that is absent, so a caller
    // can tell the two apart.
    EXPECT_EQ(CheckHostDirectory(file.c_str()), DosPathNotFound);
    EXPECT_EQ(CheckHostDirectory("missing"), DosFileNotFound);

    // The DOS name finds the file whatever the case of either.
    std::string path;
    ASSERT_EQ(DosNameInHostDirectory(Deep, "TODAY.JUL", path), DosOk);
    DosHandle handle;
    // Opening the result as it stands shows that it holds the directory as well as a spelling the
    // host accepts, which matters where names are case-sensitive: the file was created as
    // today.jul.
    ASSERT_EQ(OpenHostFile(path.c_str(), 0, handle), DosOk) << path;
    EXPECT_EQ(Read(handle, 10), "july");
    EXPECT_EQ(CloseHandle(handle), DosOk);
    // An empty name is not found, instead of resolving to the directory itself.
    EXPECT_EQ(DosNameInHostDirectory(Deep, "", path), DosFileNotFound);
}

TEST(HostPaths, DirectoriesAndJoinsAsTheHostWritesThem) {
#ifdef _WIN32
    // The separator before the name is dropped, even a doubled one, except where it is the root:
    // "C:\" without it would mean the drive's current directory. Either slash separates.
    const char* const directories[][2] = {
        {"a.cal", ""},         {"cals\\a.cal", "cals"}, {"cals/a.cal", "cals"}, {"\\a.cal", "\\"},
        {"C:\\a.cal", "C:\\"}, {"C:a.cal", "C:"},       {"x\\\\a.cal", "x"},
    };
    // A second name that is already rooted or has a drive replaces the directory. "C:" gets no
    // separator, since C:\a.cal would name the root and not the drive's current directory.
    const char* const joins[][3] = {
        {"", "a.cal", "a.cal"},         {"cals", "a.cal", "cals\\a.cal"}, {"cals\\", "a.cal", "cals\\a.cal"},
        {"cals", "\\a.cal", "\\a.cal"}, {"cals", "D:\\a", "D:\\a"},       {"C:", "a.cal", "C:a.cal"},
    };
#else
    // "/a.cal" gives "/" and not an empty string, because empty stands for a name without a
    // directory, as in the first row.
    const char* const directories[][2] = {
        {"a.cal", ""}, {"cals/a.cal", "cals"}, {"/a.cal", "/"}, {"/x/y/a.cal", "/x/y"}, {"x//a.cal", "x"},
    };
    // A separator is added only when the directory is not empty and does not already end in one;
    // an absolute second name stands alone.
    const char* const joins[][3] = {
        {"", "a.cal", "a.cal"},
        {"cals", "a.cal", "cals/a.cal"},
        {"cals/", "a.cal", "cals/a.cal"},
        {"cals", "/abs.cal", "/abs.cal"},
    };
#endif
    for (const auto& c : directories) EXPECT_EQ(HostDirectoryOf(c[0]), c[1]) << c[0];
    for (const auto& c : joins) EXPECT_EQ(HostPathIn(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// A host's name in a message: control bytes escaped on every host; on
// Windows the backslash between directories and the code page's letters
// stay, on POSIX a backslash and a byte that is no UTF-8 are escaped too.
TEST(HostPaths, NamesInMessagesAreOnePlainLineInTheHostsOwnForm) {
#ifdef _WIN32
    const char* const names[][2] = {
        {"C:\\BBS\\a.cal", "C:\\BBS\\a.cal"},
        {"C:\\BBS\\\xE9t\xE9.cal", "C:\\BBS\\\xE9t\xE9.cal"},
        {"a\x1b[2J\nb.cal", "a\\x1b[2J\\x0ab.cal"},
    };
#else
    // An escape is always two hex digits, so in "\x0ab.cal" the escape is 0a and the b belongs to
    // the name.
    const char* const names[][2] = {
        {"/srv/bbs/a.cal", "/srv/bbs/a.cal"},
        {"/srv/b\\s.cal", "/srv/b\\x5cs.cal"},
        {"\xE9t\xE9.cal", "\\xe9t\\xe9.cal"},
        {"a\x1b[2J\nb.cal", "a\\x1b[2J\\x0ab.cal"},
    };
#endif
    for (const auto& c : names) EXPECT_EQ(EscapedHostNameForOneLine(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace platform
