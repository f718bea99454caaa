#include "platform/host_files.h"
#include "tqimport/calendar_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tqimport {
namespace {

namespace fs = std::filesystem;

TEST(IncludedName, TakesBothQuoteFormsAndNothingElse) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"#include <calendar.world>", "calendar.world"},
        {"#include \"local.cal\"", "local.cal"},
        {"# include\t<de_DE/calendar.all>  /* German */", "de_DE/calendar.all"},
        {"#include<tight.cal>", "tight.cal"},
        {"#include calendar.world", ""},
        {"#include <unclosed", ""},
        {"#include <>", ""},
        {"#include \"mixed>", ""},
        {"#includes <x>", ""},
        {"#define _calendar_", ""},
        {" #include <x>", ""},
    };
    for (const auto& [line, name] : cases) {
        EXPECT_EQ(IncludedName(line), name) << line;
    }
}

// Calendar files in a directory of their own, read with their includes; what
// the reading hands on is kept for the checks.
class CalendarSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tq-calendar-source-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    bool Read(const std::string& name) {
        const CalendarSink sink{[this](const CalendarEntry& entry) {
                                    std::string shown = entry.text;
                                    for (const std::string& more : entry.continuations) shown += "+" + more;
                                    taken.push_back(shown);
                                },
                                [this](std::string_view file, size_t line, std::string_view why) {
                                    skipped.push_back(fs::path(file).filename().string() + ":" + std::to_string(line) +
                                                      ": " + std::string(why));
                                }};
        return ReadCalendarSource((dir / name).string(), reader, sink, problem);
    }

    fs::path dir;
    CalendarReader reader;
    std::vector<std::string> taken;
    std::vector<std::string> skipped;
    std::string problem;
};

// An include reads the named file in its place, from the including file's
// directory; each file once, so that cycles end; a continuation after the
// include belongs to no entry.
TEST_F(CalendarSourceTest, FollowsIncludesInPlaceEachFileOnce) {
    Write("main.cal", "07/01\tbefore\n"
                      "\tits continuation\n"
                      "#include \"sub/one.cal\"\n"
                      "\tafter the include\n"
                      "#include <sub/one.cal>\n"
                      "07/03\tafter\n");
    Write("sub/one.cal", "/* A comment,\n"
                         "   counted, not named */\n"
                         "#include <two.cal>\n"
                         "07/02\tin one\n"
                         "#include \"../main.cal\"\n");
    Write("sub/two.cal", "Jul Sun+1\trule\n#include <one.cal>\n07/04\tin two");

    ASSERT_TRUE(Read("main.cal")) << problem;
    EXPECT_EQ(taken, (std::vector<std::string>{"before+its continuation", "in two", "in one", "after"}));
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "two.cal:1: " + std::string(SkippedOtherDateForm),
                           "two.cal:2: " + std::string(SkippedReadAlready),
                           "one.cal:5: " + std::string(SkippedReadAlready),
                           "main.cal:4: " + std::string(SkippedLoneContinuation),
                           "main.cal:5: " + std::string(SkippedReadAlready),
                       }));
    const CalendarCounts& counts = reader.calendar.counts;
    EXPECT_EQ(counts.entries, 4u);
    EXPECT_EQ(counts.includedFiles, 2u);
    EXPECT_EQ(counts.preprocessorLines, 3u);  // the three includes of files read already
    EXPECT_EQ(counts.comments, 2u);
    EXPECT_EQ(counts.otherDateForms, 1u);
}

// A missing include, a file that cannot be read and includes nested too deep
// end the reading, naming the file and the line.
TEST_F(CalendarSourceTest, FailsNamingWhatCannotBeRead) {
    Write("main.cal", "07/01\tfirst\n\n#include <no-such.cal>\n07/02\tnever read\n");
    EXPECT_FALSE(Read("main.cal"));
    EXPECT_EQ(problem.substr(problem.find("main.cal:3:")),
              "main.cal:3: cannot include no-such.cal (not found beside it" +
                  (platform::SystemCalendarDirectory().empty()
                       ? std::string()
                       : " or in " + std::string(platform::SystemCalendarDirectory())) +
                  // Where the system's calendars come from, when there are none.
                  (platform::SystemCalendarDirectory().empty() || fs::exists(platform::SystemCalendarDirectory())
                       ? std::string()
                       : std::string(SystemCalendarsPackageText)) +
                  ")");
    EXPECT_EQ(taken, (std::vector<std::string>{"first"}));

    EXPECT_FALSE(Read("absent.cal"));
    EXPECT_NE(problem.find("absent.cal: cannot read ("), std::string::npos) << problem;
    EXPECT_EQ(problem.find(SystemCalendarsPackageText), std::string::npos) << problem;
    // A system calendar that is not there: the package that brings them.
    if (!platform::SystemCalendarDirectory().empty()) {
        const std::string system = std::string(platform::SystemCalendarDirectory()) + "/calendar.tq-no-such";
        EXPECT_FALSE(Read(system));
        EXPECT_EQ(problem, system + ": cannot read (DOS error 2: file not found" +
                               std::string(SystemCalendarsPackageText) + ")");
    }

    for (size_t i = 0; i < IncludeDepthLimit + 1; ++i) {
        Write("deep" + std::to_string(i) + ".cal", "#include <deep" + std::to_string(i + 1) + ".cal>\n");
    }
    EXPECT_FALSE(Read("deep0.cal"));
    EXPECT_NE(problem.find("nest deeper than " + std::to_string(IncludeDepthLimit)), std::string::npos) << problem;
}

// A device is no calendar to include: /dev/zero would be read for ever. A
// FIFO is read as a calendar that another program writes. The devices are
// the POSIX host's (Windows names its devices otherwise).
TEST_F(CalendarSourceTest, ADeviceIsRefusedAsAnInclude) {
#ifdef _WIN32
    GTEST_SKIP() << "the POSIX host's devices";
#endif
    for (const std::string device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        Write("main.cal", "07/01\tfirst\n#include <" + device + ">\n07/02\tnever read\n");
        EXPECT_FALSE(Read("main.cal")) << device;
        EXPECT_EQ(problem.substr(problem.find("main.cal:2:")),
                  "main.cal:2: cannot include " + device + " (it is a character device, not a file)");
    }
}

// A file that only the system's calendar directory holds is found there.
TEST_F(CalendarSourceTest, LooksInTheSystemDirectoryAfterTheIncludingOne) {
    if (platform::SystemCalendarDirectory().empty() ||
        !fs::exists(fs::path(platform::SystemCalendarDirectory()) / "calendar.lotr")) {
        GTEST_SKIP() << "no system calendar files";
    }
    Write("main.cal", "#include <calendar.lotr>\n");
    ASSERT_TRUE(Read("main.cal")) << problem;
    EXPECT_EQ(reader.calendar.counts.includedFiles, 1u);
    EXPECT_GT(taken.size(), 10u);
    Write("calendar.lotr", "01/01\tthe local one\n");
    taken.clear();
    reader = CalendarReader();
    ASSERT_TRUE(Read("main.cal")) << problem;
    EXPECT_EQ(taken, (std::vector<std::string>{"the local one"}));
}

}  // namespace
}  // namespace tqimport
