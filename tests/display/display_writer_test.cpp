/*
 * Runs WriteDisplayFiles against a fake DOS and compares the bytes of the plain .BBS file and the
 * coloured .CLR file, the progress lines and the DOS calls made. A test fills the global lists and
 * options, writes, then reads the results back. The plain file is finished before the colour file
 * is begun, so a failure at the second leaves the first complete. Errors end the run, so the
 * writer is called through fakedos::ExitCodeOf. Tests with several scenarios call SetUp again
 * between them to start from fresh lists, options and call records.
 */
#include "display/display_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "support/day_fixture.h"

namespace display {
namespace {

using dayfixture::CrLfLines;
using fakedos::CallKind;
using sources::AddEntry;
using Strings = std::vector<std::string>;

// Terminal escape sequences: 37 or 36 selects the text colour, 40 the black background and 1 bold.
const std::string HeadingColor = "\x1b[37;40;1m";
// The 36 is the body colour the options hold after the reset; the 37 of the headings does not
// depend on it.
const std::string EntryColor = "\x1b[36;40;1m";
const std::string Reset = "\x1b[00;40m";
// Written on a line of its own between neighbouring sections when SeparateSections is set.
const std::string Separator = "\x10";
const std::string EventsHeading = "HISTORICAL EVENTS ON THIS DATE!";
// Parentheses, not braces: std::string{31, '*'} would be a text of two characters. The count
// equals the length of the heading above, as do 23 and 15 below.
const std::string EventsUnderline(31, '*');
const std::string BirthdaysHeading = "BIRTHDAYS ON THIS DATE!";
const std::string BirthdaysUnderline(23, '*');
const std::string RemindersHeading = "DAILY REMINDER!";
const std::string RemindersUnderline(15, '*');

class DisplayWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dayfixture::ResetDay();
        // The output file and the current extension are globals too and would otherwise carry over
        // from one scenario to the next.
        OutputFile = runtime::TextFileRecord{};
        VariantExtension.Clear();
    }

    // An empty text is an entry as well: it takes a place in the list and moves NextEntry on.
    static void Add(sources::DayList& list, std::initializer_list<const char*> texts) {
        for (const char* text : texts) AddEntry(list, text);
    }

    // WELCOME2 is the output name the options hold after the reset; a test that sets another name
    // has to read its files directly.
    static std::string Bbs() { return fakedos::FileBytes("WELCOME2.BBS"); }
    static std::string Clr() { return fakedos::FileBytes("WELCOME2.CLR"); }

    // Writes both files; the run must not end on the way.
    static void Write() {
        // The result -1 stands for a function that came back without ending the run. A failed
        // ASSERT leaves only Write, so the caller's own comparisons still run and report.
        ASSERT_EQ(fakedos::ExitCodeOf([] { WriteDisplayFiles(); }), -1);
    }
};

// Shows the layout rules together: a section is a heading, an underline and its entries. In the
// colour file these lines begin with their colour, and Reset stands once per section, behind its
// last entry. A blank line goes in front of the birthdays but not of the events.
TEST_F(DisplayWriterTest, WorkedExampleBytesForBothVariants) {
    Add(sources::EventList, {"E1", "E2"});
    Add(sources::BirthdayList, {"B1"});
    core::Options.SeparateSections = true;

    Write();

    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1", "E2", Separator, "", BirthdaysHeading,
                                BirthdaysUnderline, "B1"}));
    EXPECT_EQ(Clr(), CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, EntryColor + "E1",
                                EntryColor + "E2" + Reset, Separator, "", HeadingColor + BirthdaysHeading,
                                HeadingColor + BirthdaysUnderline, EntryColor + "B1" + Reset}));
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing Events to WELCOME2.BBS!", "Writing Birthdates to WELCOME2.BBS!",
                       "Writing Events to WELCOME2.CLR!", "Writing Birthdates to WELCOME2.CLR!"}));
    // The calls show that the plain file comes first and that the extension is appended to the
    // output name.
    const auto creates = fakedos::CallsOf(CallKind::Create);
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0].name, "WELCOME2.BBS");
    EXPECT_EQ(creates[1].name, "WELCOME2.CLR");
    EXPECT_EQ(dayfixture::CallCount(CallKind::Close), 2u);
    EXPECT_FALSE(runtime::IoPending());
}

// Without SeparateSections the blank lines stay: they belong to the birthday and reminder
// sections, not to the separator.
TEST_F(DisplayWriterTest, AllThreeSectionsWithoutSeparators) {
    Add(sources::EventList, {"E1"});
    Add(sources::BirthdayList, {"B1", "B2"});
    Add(sources::ReminderList, {"R1"});

    Write();

    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1", "", BirthdaysHeading, BirthdaysUnderline, "B1",
                                "B2", "", RemindersHeading, RemindersUnderline, "R1"}));
    EXPECT_EQ(Clr(), CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, EntryColor + "E1" + Reset,
                                "", HeadingColor + BirthdaysHeading, HeadingColor + BirthdaysUnderline,
                                EntryColor + "B1", EntryColor + "B2" + Reset, "", HeadingColor + RemindersHeading,
                                HeadingColor + RemindersUnderline, EntryColor + "R1" + Reset}));
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing Events to WELCOME2.BBS!", "Writing Birthdates to WELCOME2.BBS!",
                       "Writing Reminders to WELCOME2.BBS!", "Writing Events to WELCOME2.CLR!",
                       "Writing Birthdates to WELCOME2.CLR!", "Writing Reminders to WELCOME2.CLR!"}));
}

// The switch noMore goes with the byte \x02 and noBreak with \x03. firstLine holds the code bytes
// without their line end, and consoleLines are the messages expected once per file.
struct ControlCase {
    bool noMore;
    bool noBreak;
    const char* firstLine;
    Strings consoleLines;
};

class ControlCodeTest : public DisplayWriterTest, public ::testing::WithParamInterface<ControlCase> {};

const char* const NoMoreConsole = "Disabling \"- More - <S>top, <N>onstop, < ENTER > to continue?\" Prompt!";
const char* const NoBreakConsole = "Disabling Users Ability To Break Display!";

// The codes share one first line; the sections follow it unchanged.
TEST_P(ControlCodeTest, CodesOpenBothFilesOnALineOfTheirOwn) {
    const ControlCase& c = GetParam();
    core::Options.SuppressMorePrompt = c.noMore;
    core::Options.SuppressBreak = c.noBreak;
    Add(sources::ReminderList, {"R1"});

    Write();

    // The codes carry no colour sequence, so the first line is the same in both files.
    const std::string first = CrLfLines({c.firstLine});
    EXPECT_EQ(Bbs(), first + CrLfLines({"", RemindersHeading, RemindersUnderline, "R1"}));
    EXPECT_EQ(Clr(), first + CrLfLines({"", HeadingColor + RemindersHeading, HeadingColor + RemindersUnderline,
                                        EntryColor + "R1" + Reset}));
    // The messages are repeated for the second file: with both switches set, that makes 2 x (2 +
    // 1) = 6 lines.
    Strings console;
    for (const char* extension : {".BBS", ".CLR"}) {
        console.insert(console.end(), c.consoleLines.begin(), c.consoleLines.end());
        console.push_back(std::string("Writing Reminders to WELCOME2") + extension + "!");
    }
    EXPECT_EQ(dayfixture::ScreenLines(), console);
}

// The last case fixes the order of the codes and of their messages: the More prompt first, then
// the break.
INSTANTIATE_TEST_SUITE_P(Codes, ControlCodeTest,
                         ::testing::Values(ControlCase{true, false, "\x02", {NoMoreConsole}},
                                           ControlCase{false, true, "\x03", {NoBreakConsole}},
                                           ControlCase{true, true, "\x02\x03", {NoMoreConsole, NoBreakConsole}}));

// Without entries the files are still created, with zero bytes, and no progress line appears.
TEST_F(DisplayWriterTest, NoEntriesGiveEmptyFilesOrJustTheCodeLine) {
    Write();
    EXPECT_TRUE(fakedos::FileExists("WELCOME2.BBS"));
    EXPECT_TRUE(fakedos::FileExists("WELCOME2.CLR"));
    EXPECT_EQ(Bbs(), "");
    EXPECT_EQ(Clr(), "");
    EXPECT_TRUE(dayfixture::ScreenLines().empty());

    SetUp();
    core::Options.SuppressMorePrompt = true;
    core::Options.SuppressBreak = true;
    // Set here to show that it adds nothing when there are no sections to divide.
    core::Options.SeparateSections = true;
    Write();
    EXPECT_EQ(Bbs(), "\x02\x03\r\n");
    EXPECT_EQ(Clr(), "\x02\x03\r\n");
}

// Each separator depends on the next section: without birthdays there is
// none after the events, and none is written after the last section.
TEST_F(DisplayWriterTest, SeparatorsStandOnlyBetweenNeighbouringSections) {
    core::Options.SeparateSections = true;
    Add(sources::EventList, {"E1"});
    Add(sources::ReminderList, {"R1"});
    Write();
    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1", "", RemindersHeading, RemindersUnderline, "R1"}));
    EXPECT_EQ(Clr().find(Separator), std::string::npos);

    SetUp();
    core::Options.SeparateSections = true;
    Add(sources::BirthdayList, {"B1"});
    Add(sources::ReminderList, {"R1"});
    Write();
    // The file opens with an empty line because the blank line in front of the birthdays is
    // written even when they are the first section.
    EXPECT_EQ(Bbs(), CrLfLines({"", BirthdaysHeading, BirthdaysUnderline, "B1", Separator, "", RemindersHeading,
                                RemindersUnderline, "R1"}));
    EXPECT_EQ(Clr(), CrLfLines({"", HeadingColor + BirthdaysHeading, HeadingColor + BirthdaysUnderline,
                                EntryColor + "B1" + Reset, Separator, "", HeadingColor + RemindersHeading,
                                HeadingColor + RemindersUnderline, EntryColor + "R1" + Reset}));

    SetUp();
    core::Options.SeparateSections = true;
    Add(sources::EventList, {"E1"});
    Add(sources::BirthdayList, {"B1"});
    Add(sources::ReminderList, {"R1"});
    Write();
    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1", Separator, "", BirthdaysHeading,
                                BirthdaysUnderline, "B1", Separator, "", RemindersHeading, RemindersUnderline, "R1"}));
}

TEST_F(DisplayWriterTest, WithoutTheColourVariantOnlyThePlainFileIsWritten) {
    // The option is on after the reset, as the worked example gets both files without setting it.
    core::Options.WriteColorVariant = false;
    Add(sources::EventList, {"E1"});
    Add(sources::BirthdayList, {"B1"});

    Write();

    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1", "", BirthdaysHeading, BirthdaysUnderline, "B1"}));
    EXPECT_FALSE(fakedos::FileExists("WELCOME2.CLR"));
    EXPECT_EQ(dayfixture::CallCount(CallKind::Create), 1u);
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing Events to WELCOME2.BBS!", "Writing Birthdates to WELCOME2.BBS!"}));
}

TEST_F(DisplayWriterTest, EntryColourCarriesTheBodyColour) {
    Add(sources::EventList, {"E1", "E2"});
    // BodyColor is inserted as it stands in front of ";40;1m", with no default for an empty text:
    // "" gives "\x1b[;40;1m" and "5" gives "\x1b[5;40;1m". The heading colour stays the same.
    core::Options.BodyColor.Assign("");
    Write();
    EXPECT_EQ(Clr(), CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, "\x1b[;40;1mE1",
                                "\x1b[;40;1mE2" + Reset}));

    SetUp();
    Add(sources::EventList, {"E1"});
    core::Options.BodyColor.Assign("5");
    Write();
    EXPECT_EQ(Clr(),
              CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, "\x1b[5;40;1mE1" + Reset}));
}

TEST_F(DisplayWriterTest, ExistingFilesAreReplaced) {
    // Longer than the new contents, so bytes left from an old file would show at the end.
    const std::string old(1000, '#');
    fakedos::PutFile("WELCOME2.BBS", old);
    // DOS file names ignore case, so this is the same file as WELCOME2.CLR.
    fakedos::PutFile("welcome2.clr", old);
    Add(sources::ReminderList, {"R1"});

    Write();

    EXPECT_EQ(Bbs(), CrLfLines({"", RemindersHeading, RemindersUnderline, "R1"}));
    EXPECT_EQ(Clr(), CrLfLines({"", HeadingColor + RemindersHeading, HeadingColor + RemindersUnderline,
                                EntryColor + "R1" + Reset}));
}

// Empty entries (lines with no text) are written as empty entry lines, the
// list ending at its fill count, and both files keep the same sections.
TEST_F(DisplayWriterTest, EmptyEntriesAreWrittenInBothFiles) {
    core::Options.SeparateSections = true;
    Add(sources::EventList, {"", "E2", "E3"});
    Add(sources::BirthdayList, {""});
    Add(sources::ReminderList, {"R1", ""});

    Write();

    EXPECT_EQ(Bbs(),
              CrLfLines({EventsHeading, EventsUnderline, "", "E2", "E3", Separator, "", BirthdaysHeading,
                         BirthdaysUnderline, "", Separator, "", RemindersHeading, RemindersUnderline, "R1", ""}));
    // An empty entry still gets its colour and, as the last of its section, the reset too, so its
    // line here is EntryColor + Reset and not empty.
    EXPECT_EQ(Clr(), CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, EntryColor,
                                EntryColor + "E2", EntryColor + "E3" + Reset, Separator, "",
                                HeadingColor + BirthdaysHeading, HeadingColor + BirthdaysUnderline, EntryColor + Reset,
                                Separator, "", HeadingColor + RemindersHeading, HeadingColor + RemindersUnderline,
                                EntryColor + "R1", EntryColor + Reset}));
    // NextEntry is the number of the next free place, counted from 1: three entries leave it at 4.
    // Writing must not change it.
    EXPECT_EQ(sources::EventList.NextEntry, 4u);
    EXPECT_EQ(sources::BirthdayList.NextEntry, 2u);
    EXPECT_EQ(sources::ReminderList.NextEntry, 3u);
}

TEST_F(DisplayWriterTest, AFullListIsWrittenToItsFiftiethEntry) {
    std::string expected = CrLfLines({EventsHeading, EventsUnderline});
    // A list holds 50 entries; the 51st and 52nd are dropped and do not displace earlier ones.
    for (int i = 1; i <= 52; ++i) AddEntry(sources::EventList, "Event " + std::to_string(i));
    for (int i = 1; i <= 50; ++i) expected += CrLfLines({"Event " + std::to_string(i)});

    Write();

    EXPECT_EQ(Bbs(), expected);
}

TEST_F(DisplayWriterTest, UserBirthdatesLineOnlyWithTheUserSwitchAndBirthdays) {
    // The extra line stands in front of the Birthdates line for both files. In the second scenario
    // the switch alone is not enough, as the birthday list is empty.
    core::Options.IncludeUserBirthdays = true;
    Add(sources::BirthdayList, {"B1"});
    Write();
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing User Birthdates to WELCOME2.BBS!", "Writing Birthdates to WELCOME2.BBS!",
                       "Writing User Birthdates to WELCOME2.CLR!", "Writing Birthdates to WELCOME2.CLR!"}));

    SetUp();
    core::Options.IncludeUserBirthdays = true;
    Add(sources::EventList, {"E1"});
    Write();
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing Events to WELCOME2.BBS!", "Writing Events to WELCOME2.CLR!"}));
}

TEST_F(DisplayWriterTest, OutputNameWithADirectoryIsUsedAsGiven) {
    // The directory has to exist first: creating a file in a missing one ends the run with "path
    // not found", as the test of refused creates shows.
    fakedos::AddDirectory("TEXT");
    core::Options.OutputName.Assign("TEXT\\WELCOME2");
    Add(sources::EventList, {"E1"});

    Write();

    EXPECT_EQ(fakedos::FileBytes("TEXT\\WELCOME2.BBS"), CrLfLines({EventsHeading, EventsUnderline, "E1"}));
    EXPECT_TRUE(fakedos::FileExists("TEXT\\WELCOME2.CLR"));
    EXPECT_EQ(dayfixture::ScreenLines(),
              (Strings{"Writing Events to TEXT\\WELCOME2.BBS!", "Writing Events to TEXT\\WELCOME2.CLR!"}));
}

// Ends the run through WriteDisplayFiles; the exit code and the message's
// error number must agree, and the line on the standard error names the
// display file and says what went wrong.
void ExpectRunError(uint16_t code, const std::string& explanation) {
    const int exitCode = fakedos::ExitCodeOf([] { WriteDisplayFiles(); });
    // An exit code holds one byte, so only the low eight bits of the error number are compared.
    EXPECT_EQ(exitCode, code & 0xFF);
    char expected[32];
    // The number is padded to three digits here, so code 5 reads 005, while the standard error
    // shows it unpadded. Even a five-digit code gives only 23 characters, which fit the buffer.
    std::snprintf(expected, sizeof expected, "Runtime error %03u at ", unsigned{code});
    // Only the beginning is compared, as the text behind "at " is not fixed here.
    EXPECT_EQ(fakedos::StandardOutput().rfind(expected, 0), 0u) << fakedos::StandardOutput();
    EXPECT_EQ(fakedos::StandardError(), "tqtoday: " + explanation + " (run-time error " + std::to_string(code) + ")\n");
}

TEST_F(DisplayWriterTest, ARefusedCreateEndsTheRunWithTheDosCode) {
    Add(sources::EventList, {"E1"});
    fakedos::SetReadOnly("WELCOME2.BBS");
    ExpectRunError(platform::DosAccessDenied, "WELCOME2.BBS: access denied");
    EXPECT_FALSE(fakedos::FileExists("WELCOME2.CLR"));

    SetUp();
    Add(sources::EventList, {"E1"});
    core::Options.OutputName.Assign("NODIR\\WELCOME2");
    ExpectRunError(platform::DosPathNotFound, "NODIR\\WELCOME2.BBS: path not found");
    // The refused attempt counts as a call; a second one would mean that the writer went on to the
    // colour file.
    EXPECT_EQ(dayfixture::CallCount(CallKind::Create), 1u);
}

TEST_F(DisplayWriterTest, ThePlainFileStaysWhenTheColourFileCannotBeCreated) {
    Add(sources::EventList, {"E1"});
    fakedos::SetReadOnly("WELCOME2.CLR");

    ExpectRunError(platform::DosAccessDenied, "WELCOME2.CLR: access denied");

    EXPECT_EQ(Bbs(), CrLfLines({EventsHeading, EventsUnderline, "E1"}));
    // The missing line for the .CLR file shows that a progress line is written only after its file
    // has been created.
    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Writing Events to WELCOME2.BBS!"}));
}

// The parameter is the free disk space in bytes.
class FullDiskTest : public DisplayWriterTest, public ::testing::WithParamInterface<size_t> {};

// Whether the shortened write is a buffer's flush in the middle or the final
// one at the close, the run ends with 101 and never leaves a short file
// reported as written.
TEST_P(FullDiskTest, AShortWriteEndsTheRunWith101) {
    std::string plain = CrLfLines({EventsHeading, EventsUnderline});
    for (int i = 1; i <= 10; ++i) {
        const std::string entry = "A historical event, number " + std::to_string(i);
        AddEntry(sources::EventList, entry);
        // The expected text grows along with the list: 66 bytes for heading and underline, nine
        // lines of 30 and one of 31 make 367.
        plain += CrLfLines({entry});
    }
    const size_t plainSize = plain.size();
    ASSERT_GT(GetParam(), 0u);
    // Room for the whole plain file would move the failure to the colour file, and the
    // expectations below would no longer fit.
    ASSERT_LT(GetParam(), plainSize);
    fakedos::SetFreeSpace(GetParam());

    ExpectRunError(runtime::IoDiskWrite, "WELCOME2.BBS: disk full");

    EXPECT_FALSE(fakedos::FileExists("WELCOME2.CLR"));
    // What fitted stays on the disk: the first bytes of the text, exactly as many as were free.
    EXPECT_EQ(Bbs(), plain.substr(0, GetParam()));
}

// The values lie below the 367 bytes needed; 360 leaves just the last seven without room.
INSTANTIATE_TEST_SUITE_P(FreeSpace, FullDiskTest, ::testing::Values(1u, 100u, 128u + 5u, 300u, 360u));

TEST_F(DisplayWriterTest, AShortWriteOfTheColourFileEndsTheRunToo) {
    Add(sources::EventList, {"E1"});
    const std::string plain = CrLfLines({EventsHeading, EventsUnderline, "E1"});
    // The plain file takes 70 of the 80 bytes, so the colour file gets 10 before the disk is full.
    fakedos::SetFreeSpace(plain.size() + 10);

    ExpectRunError(runtime::IoDiskWrite, "WELCOME2.CLR: disk full");

    EXPECT_EQ(Bbs(), plain);
    EXPECT_EQ(fakedos::FileBytes("WELCOME2.CLR").size(), 10u);
}

TEST_F(DisplayWriterTest, AWriteErrorOfTheHostEndsTheRunWithItsCode) {
    Add(sources::EventList, {"E1"});
    // A failing device is reported under its own code and text, unlike a short write, which gives
    // 101.
    fakedos::FailWrites("WELCOME2.BBS", platform::CriticalWriteFault);
    ExpectRunError(platform::CriticalWriteFault, "WELCOME2.BBS: write fault");
}

TEST_F(DisplayWriterTest, JustEnoughSpaceIsNoError) {
    Add(sources::EventList, {"E1"});
    const std::string plain = CrLfLines({EventsHeading, EventsUnderline, "E1"});
    const std::string colour =
        CrLfLines({HeadingColor + EventsHeading, HeadingColor + EventsUnderline, EntryColor + "E1" + Reset});
    // The files need 70 and 108 bytes, so 178 are free and none remain afterwards. A full disk
    // must be recognised by a write that falls short, not by the free space reaching zero.
    fakedos::SetFreeSpace(plain.size() + colour.size());

    Write();

    EXPECT_EQ(Bbs(), plain);
    EXPECT_EQ(Clr(), colour);
}

}  // namespace
}  // namespace display
