// The replacement on the real host: what it finds a path to be before it
// writes anything, and its refusal to put a new file over one that someone
// else changed after it was read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "platform/link_refusal.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FileReplacePosixTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    size_t FilesInDirectory() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++n;
        return n;
    }

    hosttest::FreshDirectory directory_;
    const std::string dir_ = directory_.Path();
};

TEST_F(FileReplacePosixTest, TheCheckSaysWhatAPathIsAndABeginRefusesAllButFiles) {
    hosttest::WriteHostFile(Path("plain"), "S0701a\r\n");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, Path("sock").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(symlink("/dev/null", Path("nulldev").c_str()), 0);
    ASSERT_EQ(symlink("plain", Path("link").c_str()), 0);
    ASSERT_EQ(symlink("fifo", Path("fifolink").c_str()), 0);

    struct Case {
        const char* name;
        FileKind kind;
    };
    const Case cases[] = {{"plain", FileKind::Regular},   {"link", FileKind::Regular},
                          {"missing", FileKind::Missing}, {"fifo", FileKind::Fifo},
                          {"fifolink", FileKind::Fifo},   {"dir", FileKind::Directory},
                          {"sock", FileKind::Socket},     {"nulldev", FileKind::CharacterDevice}};
    // The directory checked is the one the new file would go into: the
    // link's target's. For nulldev that is /dev, which only root may write.
    const bool devWritable = access("/dev", W_OK) == 0;
    for (const Case& c : cases) {
        ReplacementCheck check;
        EXPECT_EQ(CheckReplacement(Path(c.name).c_str(), check), DosOk) << c.name;
        EXPECT_EQ(check.stamp.kind, c.kind) << c.name;
        EXPECT_EQ(check.directoryWritable, c.kind != FileKind::CharacterDevice || devWritable) << c.name;
        if (c.kind == FileKind::Regular || c.kind == FileKind::Missing) continue;
        Replacement replacement;
        EXPECT_EQ(BeginReplacement(Path(c.name).c_str(), replacement), DosAccessDenied) << c.name;
    }
    close(sock);
    EXPECT_EQ(FilesInDirectory(), 7u);  // no new file was made
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    ASSERT_EQ(link(Path("plain").c_str(), Path("backup").c_str()), 0);
    ReplacementCheck check;
    ASSERT_EQ(CheckReplacement(Path("link").c_str(), check), DosOk);
    EXPECT_EQ(check.stamp.links, 2u);
    EXPECT_EQ(check.directory, dir_);
}

// Someone else's change between the stamp and the commit keeps the commit
// from putting the new file in place: an append, a rewrite of the same size,
// a new file renamed in, the file removed, its mode changed (which only the
// change time shows, in the same second as the stamp).
TEST_F(FileReplacePosixTest, ACommitRefusesAFileChangedSinceItsStamp) {
    const std::string month = Path("TODAY.JUL");
    const std::string old = "S0701Old\r\n";
    const std::string sysop = "S0709     LINE ADDED BY THE SYSOP\r\n";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"an append", [&] { std::ofstream(month, std::ios::binary | std::ios::app) << sysop; }, true},
        {"the same size rewritten", [&] { hosttest::WriteHostFile(month, "S0701New\r\n"); }, true},
        {"another file renamed over it",
         [&] {
             hosttest::WriteHostFile(Path("other"), old);
             fs::rename(Path("other"), month);
         },
         true},
        {"removed", [&] { fs::remove(month); }, true},
        {"its mode narrowed", [&] { ASSERT_EQ(chmod(month.c_str(), 0600), 0); }, true},
    };
    const auto mode = [&] {
        struct stat info;
        return lstat(month.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    for (const Case& c : cases) {
        hosttest::WriteHostFile(month, old);
        ASSERT_EQ(chmod(month.c_str(), 0644), 0);
        ReplacementCheck check;
        ASSERT_EQ(CheckReplacement(month.c_str(), check), DosOk);
        Replacement replacement;
        ASSERT_EQ(BeginReplacement(month.c_str(), replacement), DosOk) << c.what;
        replacement.checkUnchanged = true;
        replacement.unchanged = check.stamp;
        uint32_t written = 0;
        ASSERT_EQ(WriteReplacement(replacement, "S0704New\r\n", 10, written), DosOk);
        c.change();
        const std::string after = fs::exists(month) ? hosttest::HostFileBytes(month) : "(none)";
        const mode_t modeAfter = mode();
        EXPECT_EQ(CommitReplacement(replacement), c.changed ? ReplacedFileChanged : DosOk) << c.what;
        EXPECT_EQ(fs::exists(month) ? hosttest::HostFileBytes(month) : "(none)", c.changed ? after : "S0704New\r\n")
            << c.what;
        EXPECT_EQ(mode(), modeAfter) << c.what;
        EXPECT_EQ(FilesInDirectory(), fs::exists(month) ? 1u : 0u) << c.what;
    }
}

// A board member swaps a link to a file outside the board over the month
// file after the import read it: neither the begin nor the commit follows it,
// and the file outside keeps its bytes.
TEST_F(FileReplacePosixTest, ALinkSwappedInAfterTheReadingIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a board member's link (lchown)";
    const std::string board = Path("board");
    ASSERT_EQ(mkdir(board.c_str(), 0777), 0);
    ASSERT_EQ(chmod(board.c_str(), 0777), 0);
    const std::string month = board + "/TODAY.DEC";
    const std::string victim = Path("victim");
    const std::string old = "S1201Old\r\n";
    const std::string secret = "secret\r\n";
    // The swap: the member's link renamed over the regular month file.
    const auto swap = [&] {
        const std::string planted = board + "/planted";
        ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
        ASSERT_EQ(lchown(planted.c_str(), 64011, 64011), 0);
        ASSERT_EQ(rename(planted.c_str(), month.c_str()), 0);
    };
    struct Case {
        const char* when;
        bool swapBeforeBegin;
    };
    for (const Case c : {Case{"before the begin", true}, Case{"before the commit", false}}) {
        fs::remove(month);
        hosttest::WriteHostFile(month, old);
        hosttest::WriteHostFile(victim, secret);
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        ReplacementCheck check;
        ASSERT_EQ(CheckReplacement(month.c_str(), check), DosOk) << c.when;
        if (c.swapBeforeBegin) swap();
        Replacement replacement;
        uint16_t code = BeginReplacement(month.c_str(), replacement);
        if (!c.swapBeforeBegin) {
            ASSERT_EQ(code, DosOk) << c.when;
            replacement.checkUnchanged = true;
            replacement.unchanged = check.stamp;
            uint32_t written = 0;
            ASSERT_EQ(WriteReplacement(replacement, "S1225New\r\n", 10, written), DosOk);
            swap();
            // The commit walks the path again and meets the link.
            code = CommitReplacement(replacement);
        }
        EXPECT_EQ(code, DosAccessDenied) << c.when;
        EXPECT_EQ(LastLinkRefusal().link, month) << c.when;
        EXPECT_EQ(LastLinkRefusal().owner, "64011") << c.when;
        EXPECT_EQ(hosttest::HostFileBytes(victim), secret) << c.when;
        struct stat info;
        ASSERT_EQ(stat(victim.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << c.when;
        ASSERT_EQ(lstat(month.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.when << ": the link was replaced";
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(board)) ++files;
        EXPECT_EQ(files, 1u) << c.when << ": a new file is left";
        // The check itself refuses the link from now on, and says whose it is.
        EXPECT_EQ(CheckReplacement(month.c_str(), check), DosAccessDenied) << c.when;
        EXPECT_EQ(LastLinkRefusal().owner, "64011") << c.when;
    }
}

}  // namespace
}  // namespace platform
