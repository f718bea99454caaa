// The append search of the shared driver on the real host's DOS services,
// with files larger than a DOS position holds. Sparse files: they cost no
// disk space.
#include "sharedfile/shared_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "runtime/text_file.h"
#include "support/host_directory.h"

namespace sharedfile {
namespace {

namespace fs = std::filesystem;

using AppendHostTest = hosttest::HostDirectoryTest;

constexpr uintmax_t TwoGiB = uintmax_t{1} << 31;

// An appended file whose end a DOS position cannot hold fails to open with
// the seek error and keeps every byte; one that ends at the last position
// opens, and its length stays.
TEST_F(AppendHostTest, AFileBeyondTheDosRangeIsNeverCut) {
    const struct {
        const char* what;
        uintmax_t size;
        uint16_t result;
    } cases[] = {
        {"ends at the last DOS position", TwoGiB - 1, platform::DosOk},
        {"3 GiB, a negative position as 32 bits", 3 * (TwoGiB / 2), platform::CriticalSeekError},
        {"4 GiB + 35, whose end would wrap to 35", 2 * TwoGiB + 35, platform::CriticalSeekError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hosttest::WriteHostFile("TODAY.JUL", "0704 S text\r\n");
        std::error_code error;
        fs::resize_file("TODAY.JUL", c.size, error);
        if (error) GTEST_SKIP() << "the file system holds no sparse file of " << c.size << ": " << error.message();

        runtime::TextFileRecord file;
        AssignShared(file, "TODAY.JUL");
        runtime::AppendText(file);
        EXPECT_EQ(runtime::IoResult(), c.result);
        runtime::CloseText(file);
        runtime::DiscardIoResult();
        EXPECT_EQ(fs::file_size("TODAY.JUL"), c.size);
        fs::remove("TODAY.JUL");
    }
}

}  // namespace
}  // namespace sharedfile
