#include "tqimport/entry_spool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tqimport {
namespace {

namespace fs = std::filesystem;

using Spooled = std::vector<std::pair<uint16_t, std::vector<std::string>>>;

// Entries of several months, enough of them to fill several blocks of the
// spool and of the host's read-ahead, with lines of every length up to one
// longer than a block.
Spooled SomeEntries(size_t count) {
    Spooled entries;
    for (size_t i = 0; i < count; ++i) {
        std::vector<std::string> lines{"S" + std::to_string(i), std::string(i % 97, 'x')};
        if (i % 500 == 7) lines.push_back(std::string(70000, 'L'));
        if (i % 3 == 0) lines.push_back({});
        entries.emplace_back(static_cast<uint16_t>(1 + i % 12), std::move(lines));
    }
    return entries;
}

Spooled ReadAll(EntrySpool& spool) {
    Spooled read;
    EXPECT_EQ(
        ReadSpooledEntries(
            spool, [&](uint16_t month, const std::vector<std::string>& lines) { read.emplace_back(month, lines); }),
        0);
    return read;
}

// The spool gives back every entry as it went in, as often as it is read,
// one month's alone when asked, and still after more entries went in; on
// POSIX it leaves no file behind in the temporary directory.
TEST(EntrySpoolHost, GivesBackEveryEntryAsOftenAsItIsRead) {
#ifndef _WIN32
    const fs::path tmp = fs::temp_directory_path() / "tq-entry-spool-host";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("TMPDIR", tmp.c_str(), 1);
#endif
    {
        EntrySpool spool;
        ASSERT_EQ(OpenEntrySpool(spool), 0);
        Spooled entries = SomeEntries(3000);
        for (const auto& [month, lines] : entries) ASSERT_EQ(SpoolEntry(spool, month, lines), 0);
        EXPECT_EQ(ReadAll(spool), entries);

        const Spooled more = SomeEntries(40);
        for (const auto& [month, lines] : more) ASSERT_EQ(SpoolEntry(spool, month, lines), 0);
        entries.insert(entries.end(), more.begin(), more.end());
        Spooled july;
        for (const auto& entry : entries) {
            if (entry.first == 7) july.push_back(entry);
        }
        for (int again = 0; again < 2; ++again) {
            Spooled offered;
            ASSERT_EQ(OfferSpooledEntries(
                          spool, 7, [&](const std::vector<std::string>& lines) { offered.emplace_back(7, lines); }),
                      0);
            EXPECT_EQ(offered, july);
        }
        EXPECT_EQ(ReadAll(spool), entries);
#ifndef _WIN32
        EXPECT_TRUE(fs::is_empty(tmp));
#endif
    }
#ifndef _WIN32
    if (saved != nullptr) {
        setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    fs::remove_all(tmp);
#endif
}

}  // namespace
}  // namespace tqimport
