// The walk of a path under the rule for directories that others can write:
// where it arrives, and which links it refuses to follow, on a tree of the
// test's own. Links of another user need root to make (lchown).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/trusted_path_posix.h"
#include "support/host_directory.h"

namespace platform {
namespace {

constexpr uid_t Member = 64011;
constexpr uid_t Stranger = 64012;

struct Case {
    const char* path;
    int error;                 ///< what the walk gives
    const char* arrivesAt;     ///< the file (or missing file) the walk reaches, from the test's directory
    const char* refusedLink;   ///< the link refused, as the walk met it
    const char* refusedOwner;  ///< and whose it is
    const char* directoryOwner;
};

class TrustedPathTest : public ::testing::Test {
protected:
    void Link(const std::string& target, const std::string& name, uid_t owner = geteuid()) {
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
        if (owner != geteuid()) {
            ASSERT_EQ(lchown(name.c_str(), owner, owner), 0) << name;
        }
    }
    void Directory(const std::string& name, mode_t mode, uid_t owner = geteuid()) {
        ASSERT_EQ(mkdir(name.c_str(), mode), 0) << name;
        ASSERT_EQ(chmod(name.c_str(), mode), 0) << name;  // past the umask
        if (owner != geteuid()) {
            ASSERT_EQ(chown(name.c_str(), owner, owner), 0) << name;
        }
    }

    // Walks each case's path and holds the result to it: the error, the
    // place (the directory the walk reached, and the name in it, is the
    // file the case names) and the refusal.
    static void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            TrustedPlace place;
            LinkRefusal refusal;
            EXPECT_EQ(WalkTrustedPath(c.path, place, refusal), c.error) << c.path;
            EXPECT_EQ(refusal.link, c.refusedLink) << c.path;
            EXPECT_EQ(refusal.owner, c.refusedOwner) << c.path;
            EXPECT_EQ(refusal.directoryOwner, c.directoryOwner) << c.path;
            if (c.error != 0) {
                EXPECT_EQ(place.directory, -1) << c.path;
                continue;
            }
            ASSERT_GE(place.directory, 0) << c.path;
            EXPECT_EQ(place.name.find('/'), std::string::npos) << c.path;
            const std::string expected(c.arrivesAt);
            const size_t slash = expected.rfind('/');
            const std::string directory = slash == std::string::npos ? "." : expected.substr(0, slash);
            const std::string name = slash == std::string::npos ? expected : expected.substr(slash + 1);
            EXPECT_EQ(place.name, name) << c.path;
            struct stat reached;
            struct stat wanted;
            ASSERT_EQ(fstat(place.directory, &reached), 0) << c.path;
            ASSERT_EQ(stat(directory.c_str(), &wanted), 0) << c.path;
            EXPECT_TRUE(reached.st_dev == wanted.st_dev && reached.st_ino == wanted.st_ino)
                << c.path << " does not arrive in " << directory;
            struct stat final;
            EXPECT_EQ(fstatat(place.directory, place.name.c_str(), &final, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(final.st_mode),
                      false)
                << c.path << ": the walk ended on a link";
        }
    }

    hosttest::FreshDirectory directory_;
};

// The caller's own links in a directory others can write, and every link in
// one they cannot, are followed as the kernel follows them.
TEST_F(TrustedPathTest, TheCallersOwnLinksAreFollowedAsTheKernelFollowsThem) {
    hosttest::WriteHostFile("plain", "P");
    Directory("open", 0755);
    Directory("shared", 0777);
    Link("../plain", "shared/mine");
    Link("mine", "shared/chain");
    Link("../missing", "shared/dangling");
    Link(directory_.Path() + "/plain", "open/absolute");
    Link("../shared", "open/toshared");
    Link("loop2", "shared/loop1");
    Link("loop1", "shared/loop2");
    // Forty links in a row are followed; one more is a loop, as the kernel has it.
    for (int i = 0; i < MaxLinksFollowed; ++i) {
        Link(i + 1 < MaxLinksFollowed ? "c" + std::to_string(i + 1) : "plain", "c" + std::to_string(i));
        Link("d" + std::to_string(i + 1), "d" + std::to_string(i));
    }
    Link("plain", "d" + std::to_string(MaxLinksFollowed));

    Check({
        {"plain", 0, "plain", "", "", ""},
        {directory_.Path().c_str(), 0, directory_.Path().c_str(), "", "", ""},
        {"missing", 0, "missing", "", "", ""},
        {"shared/mine", 0, "plain", "", "", ""},
        {"shared/chain", 0, "plain", "", "", ""},
        {"shared/dangling", 0, "missing", "", "", ""},
        {"open/absolute", 0, "plain", "", "", ""},
        {"open/toshared/mine", 0, "plain", "", "", ""},
        {"open/../plain", 0, "plain", "", "", ""},
        {"open/..", 0, "./.", "", "", ""},
        {"open/", 0, "open/.", "", "", ""},
        {"c0", 0, "plain", "", "", ""},
        {"d0", ELOOP, "", "", "", ""},
        {"shared/loop1", ELOOP, "", "", "", ""},
        {"plain/x", ENOTDIR, "", "", "", ""},
        {"nodir/x", ENOENT, "", "", "", ""},
        {"", ENOENT, "", "", "", ""},
    });
}

TEST_F(TrustedPathTest, AnotherUsersLinkIsFollowedOnlyWhereOthersCannotWriteOrItIsTheDirectoryOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make links and directories of another user (lchown)";
    hosttest::WriteHostFile("plain", "P");
    Directory("open", 0755);
    Directory("shared", 0777);
    Directory("group", 0775);
    Directory("others", 0757);
    Directory("owned", 0755, Member);
    for (const char* dir : {"open", "shared", "group", "others"})
        Link("../plain", std::string(dir) + "/theirs", Member);
    Link("../plain", "owned/byowner", Member);
    Link("../plain", "owned/bystranger", Stranger);
    Link("../missing", "shared/dangling", Member);
    Link("theirs", "shared/tothem");              // the caller's link to an untrusted one
    Link("../shared/theirs", "open/intoshared");  // into another directory others can write
    Link("../shared", "open/toshared");
    Link("../owned/byowner", "shared/mine");  // trusted, into a directory the caller does not own

    const std::string root = "root";
    Check({
        {"open/theirs", 0, "plain", "", "", ""},
        {"owned/byowner", 0, "plain", "", "", ""},
        {"shared/mine", 0, "plain", "", "", ""},
        {"shared/theirs", EACCES, "", "shared/theirs", "64011", "root"},
        {"group/theirs", EACCES, "", "group/theirs", "64011", "root"},
        {"others/theirs", EACCES, "", "others/theirs", "64011", "root"},
        {"owned/bystranger", EACCES, "", "owned/bystranger", "64012", "64011"},
        {"shared/dangling", EACCES, "", "shared/dangling", "64011", "root"},
        {"shared/tothem", EACCES, "", "shared/theirs", "64011", "root"},
        {"open/intoshared", EACCES, "", "open/../shared/theirs", "64011", "root"},
        {"open/toshared/theirs", EACCES, "", "open/../shared/theirs", "64011", "root"},
        {"shared/theirs/x", EACCES, "", "shared/theirs", "64011", "root"},
    });
    // Nothing was made where the dangling link points.
    EXPECT_NE(access("missing", F_OK), 0);
    LinkRefusal refusal;
    TrustedPlace place;
    ASSERT_EQ(WalkTrustedPath("shared/theirs", place, refusal), EACCES);
    EXPECT_EQ(refusal.caller, root);
}

}  // namespace
}  // namespace platform
