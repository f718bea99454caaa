// Host files that DOS never had, and host limits it never met: what the
// handle services make of them, so that a nightly run can neither hang on
// them nor be killed by them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/break_posix.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SpecialFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tq-special-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(SpecialFilesTest, FifosAreRefusedLikeDirectoriesWithOrWithoutAWriter) {
    const std::string fifo = Path("TODAY.JUL");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (bool withWriter : {false, true}) {
        // A writer that holds the FIFO open and never writes: a read would wait.
        const int writer = withWriter ? open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        for (uint8_t access : {0x40, 0x01, 0x02}) {
            DosHandle handle = 0;
            const uint16_t code = OpenHandle(fifo.c_str(), access, handle);
            // Write only, with no reader, the host refuses it first (no device).
            if (access != 0x01 || withWriter) {
                EXPECT_EQ(code, DosAccessDenied) << "access " << int{access} << (withWriter ? " with a writer" : "");
            }
            EXPECT_NE(code, DosOk);
            EXPECT_EQ(handle, NoHandle);
        }
        DosHandle handle = 0;
        EXPECT_EQ(CreateHandle(fifo.c_str(), handle), DosAccessDenied);
        EXPECT_EQ(handle, NoHandle);
        if (writer >= 0) close(writer);
    }
    // Character devices are DOS's devices too, and stay open to it.
    DosHandle handle = NoHandle;
    ASSERT_EQ(OpenHandle("/dev/null", 0x40, handle), DosOk);
    CloseHandle(handle);
}

TEST_F(SpecialFilesTest, DeviceInformationAndPathKindsTellPlainFilesFromTheRest) {
    const std::string file = Path("TODAY.JUL");
    {
        std::ofstream(file) << "S0704 x\r\n";
    }
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0777), 0);
    ASSERT_EQ(symlink("loop2", Path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", Path("loop2").c_str()), 0);
    ASSERT_EQ(symlink("gone", Path("dangling").c_str()), 0);

    // Through a link to it, a device is a device.
    const struct {
        const char* path;
        uint16_t info;
    } opens[] = {{"TODAY.JUL", 0}, {"zero", DeviceInfoIsDevice}};
    for (const auto& o : opens) {
        DosHandle handle = NoHandle;
        ASSERT_EQ(OpenHandle(Path(o.path).c_str(), 0x40, handle), DosOk) << o.path;
        uint16_t info = 0xFFFF;
        EXPECT_EQ(GetDeviceInformation(handle, info), DosOk) << o.path;
        EXPECT_EQ(info & DeviceInfoIsDevice, o.info) << o.path;
        CloseHandle(handle);
    }
    uint16_t info = 0;
    EXPECT_EQ(GetDeviceInformation(FirstFileHandle, info), DosInvalidHandle);

    const struct {
        std::string path;
        FileKind kind;
    } kinds[] = {{file, FileKind::Regular},           {Path("zero"), FileKind::CharacterDevice},
                 {Path("fifo"), FileKind::Fifo},      {Path("dir"), FileKind::Directory},
                 {Path("loop1"), FileKind::LinkLoop}, {Path("dangling"), FileKind::Missing},
                 {Path("none"), FileKind::Missing}};
    for (const auto& k : kinds) EXPECT_EQ(KindOfHostPath(k.path.c_str()), k.kind) << k.path;
}

// Writes 300 bytes under a limit of 100: the exit code tells what came of it.
[[noreturn]] void WriteOverTheLimit(const std::string& path) {
    InstallBreakSignals();
    struct rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    DosHandle handle;
    if (CreateHandle(path.c_str(), handle) != DosOk) std::_Exit(1);
    const std::string bytes(300, 'x');
    uint16_t done = 0;
    if (WriteHandle(handle, bytes.data(), 300, done) != DosOk) std::_Exit(2);
    std::_Exit(done == 100 ? 0 : 3);
}

TEST_F(SpecialFilesTest, AFileSizeLimitIsAShortWriteNotTheEndOfTheProcess) {
    EXPECT_EXIT(WriteOverTheLimit(Path("WELCOME2.BBS")), ::testing::ExitedWithCode(0), "");
}

// Reads a terminal nobody types on, a break signal arriving meanwhile.
[[noreturn]] void ReadAWaitingTerminal() {
    alarm(10);  // a read that no signal ends fails the test instead of hanging it
    InstallBreakSignals();
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::_Exit(1);
    DosHandle handle;
    if (OpenHandle(ptsname(master), 0x40, handle) != DosOk) std::_Exit(2);
    const pthread_t reader = pthread_self();
    std::thread([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(reader, SIGTERM);
    }).detach();
    char buffer[128];
    uint16_t done;
    ReadHandle(handle, buffer, sizeof buffer, done);
    std::_Exit(3);
}

TEST_F(SpecialFilesTest, ABreakSignalEndsAReadThatWaitsOnADevice) {
    EXPECT_EXIT(ReadAWaitingTerminal(), ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace platform
