#include "app/screens.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/parameter_notes.h"
#include "app/run_sequence.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/halt_status.h"
#include "platform/link_refusal.h"
#include "platform/one_line_text.h"
#include "platform/screen.h"
#include "runtime/console.h"
#include "runtime/error_words.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"

namespace app {
namespace {

using platform::ColorBlack;
using platform::ColorBlue;
using platform::ColorBrown;
using platform::ColorLightGray;
using platform::ColorWhite;

// Error halts use this code too, so the text, not the exit code, tells them from a finished run.
constexpr uint8_t ExitOk = 0;

// The maker's particulars (fictional).
constexpr std::string_view MakerName = "Tarnwick Software";
constexpr std::string_view MakerStreet = "4711 Lantern Hollow Road, Suite 9";
constexpr std::string_view MakerCity = "Fernwood Falls, XX 00000";
constexpr std::string_view MakerRights = "Copyright (C) 1991-1994 Tarnwick Software";
constexpr std::string_view MakerRightsSecond = "All Rights Reserved";
constexpr std::string_view MakerBoardInvitation = "Call the Tarnwick BBS at (555) 555-0142: 2400, 9600 and 14400 baud!";

// Banner.
constexpr size_t BannerInterior = 55;
// Double-line box characters of code page 437, one byte each, so that byte counts equal screen
// columns.
constexpr char BoxTopLeft = '\xC9';
constexpr char BoxHorizontal = '\xCD';
constexpr char BoxTopRight = '\xBB';
constexpr char BoxVertical = '\xBA';
constexpr char BoxBottomLeft = '\xC8';
constexpr char BoxBottomRight = '\xBC';
constexpr std::string_view BannerTitle = "  >>>>>>>>>>>>>>  TORVANEX BBS TODAY  <<<<<<<<<<<<<<<  ";
constexpr std::string_view BannerVersion = "                      Version 1.3                      ";
constexpr std::string_view BannerMaker = "                   Tarnwick Software                   ";
// Stops the build if an edited title line no longer fills the box exactly. The street, city and
// rights lines are shorter and are padded by BannerLine instead.
static_assert(BannerTitle.size() == BannerInterior && BannerVersion.size() == BannerInterior &&
              BannerMaker.size() == BannerInterior);

// Usage screen.
constexpr std::array<std::string_view, 13> UsageLines = {
    "You did NOT execute TQTODAY with command line parameters.  The below command",
    "line parameters are necessary for TQTODAY to run.  Read the manual for a list",
    "of other command line parameters that work with TQTODAY!",
    "",
    "/O FILENAME - The /O FILENAME switch tells TQTODAY.EXE the name of the file",
    "   that you wish to create and must be used or TQTODAY will not run.  Example:",
    "",
    "   C>TQTODAY /O WELCOME2 - This configuration will create a WELCOME2.BBS/.CLR",
    "   in the directory in which TQTODAY.EXE resides.",
    "",
    // The misspelled "TQTOAY.EXE" is the screen's real text: do not correct it.
    "/S BULLETIN BOARD NAME - The /S \"BULLETIN BOARD NAME\" switch tells TQTOAY.EXE",
    "   the name of your Bulletin Board and must be used or TQTODAY will not run.",
    "",
};
constexpr std::string_view UsagePrompt = "Press your favorite key to continue... ";

// Error halts.
constexpr std::array<std::string_view, 4> NoOutputNameLines = {
    "No output file name given!", "You must give an output file", "name in a command line parameter!",
    "EXAMPLE: C>TQTODAY /O \"WELCOME2\""};
constexpr std::array<std::string_view, 4> NoBoardNameLines = {
    "Your Bulletin Board name was not given!", "You must give the name of your Bulletin",
    "Board in a command line parameter!", "EXAMPLE: C>TQTODAY /S \"Tarnwick's BBS\""};
constexpr std::string_view NotFoundText = " not found!";
constexpr std::string_view MustBeInText = " must be in";
constexpr std::array<std::string_view, 2> NoEventsFileLines = {"the same directory as", "TQTODAY.EXE!"};
constexpr std::array<std::string_view, 2> NothingSelectedLines = {"There is nothing to write!",
                                                                  "You have everything switched off!"};
constexpr std::string_view HaltingText = "TQTODAY Halting!";
// What the standard error adds to a halt, one line each.
constexpr std::string_view NoOutputNameWhy = "no output file name was given";
constexpr std::string_view NoBoardNameWhy = "no board name was given";
constexpr std::string_view CannotOpenInText = " cannot be opened in the current directory, ";
constexpr std::string_view ReadFromText =
    ", which is where the month files are read from (not the directory that holds the program)";
constexpr std::string_view SubjectSeparator = ": ";

// Closing screen.
struct Rectangle {
    // Both corners are inclusive and count from 1.
    int left, top, right, bottom;
    uint8_t background;
};
constexpr Rectangle WholeScreen = {1, 1, platform::ScreenColumns, platform::ScreenRows, ColorBlack};
// Painted in this order, each over the ones before. The blue panel covers columns 5 to 75 and rows
// 6 to 21, so of the black one only columns 76 to 77 and row 22 stay visible, as a shadow at the
// right and below. Another order would hide the panel or the shadow.
constexpr std::array<Rectangle, 4> ClosingRectangles = {{
    WholeScreen,
    {3, 5, 78, 23, ColorBrown},
    {7, 7, 77, 22, ColorBlack},
    {5, 6, 75, 21, ColorBlue},
}};

// Row comes first here, while GotoXY takes the column first.
struct PlacedText {
    int row;
    int column;
    std::string_view text;
};
// Positions are those of the whole screen, not of the blue panel. Texts must end by column 75 to
// stay on the panel: the 67-character invitation starts at column 7 and ends at 73.
constexpr std::array<PlacedText, 12> ClosingTexts = {{
    {7, 23, "TORVANEX BBS TODAY - Version 1.3"},
    {8, 22, MakerRights},
    {9, 28, MakerName},
    {10, 30, MakerRightsSecond},
    {12, 11, "TORVANEX BBS TODAY is a utility to create display files for"},
    {13, 11, "TORVANEX bulletin boards. Each night it tells your callers"},
    {14, 11, "what happened on this date in history, whose birthday it is,"},
    {15, 11, "and which of your reminders fall on the day."},
    {17, 28, MakerName},
    {18, 31, MakerStreet},
    {19, 25, MakerCity},
    {20, 7, MakerBoardInvitation},
}};
// The first row below the brown rectangle, which ends at row 23.
constexpr int ClosingCursorRow = 24;

// The parameter is generic because the fixed screens pass arrays of views and HaltWithError passes
// a vector of strings.
void WriteLines(const auto& lines) {
    for (std::string_view line : lines) runtime::ConsoleWriteLine(line);
}

// Without a terminal nobody sees the screen: the lines of a halt and of the
// usage screen also go to the standard error, so that a batch job's log
// (cron's mail, the journal) tells why the night wrote nothing.
void LogWithoutTerminal(std::string_view line) {
    if (!platform::ScreenShown()) platform::WriteStandardErrorLine(line);
}

void LogLinesWithoutTerminal(const auto& lines) {
    for (std::string_view line : lines) LogWithoutTerminal(line);
}

// Returns a view into the same characters; a text of nothing but blanks gives an empty view.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A banner line: the border, the interior centred and filled to 55, the border.
std::string BannerLine(std::string_view interior) {
    // The city line has 24 characters, so the fill is 31: 15 blanks go left and 16 right, and with
    // both borders the line is 57 wide. The comparison keeps the unsigned subtraction from
    // wrapping when the interior is longer than 55.
    const size_t fill = interior.size() < BannerInterior ? BannerInterior - interior.size() : 0;
    std::string line(1, BoxVertical);
    line.append(fill / 2, ' ');
    line += interior.substr(0, BannerInterior);
    // The right side takes the odd blank; halving the fill twice would leave the border one column
    // short for an odd fill.
    line.append(fill - fill / 2, ' ');
    line += BoxVertical;
    return line;
}

std::string BannerRule(char left, char right) {
    std::string line(1, left);
    line.append(BannerInterior, BoxHorizontal);
    line += right;
    return line;
}

// The month file's open was refused for a symbolic link that the host
// would not follow: one more line on the standard error says which, whose
// and why, "tqtoday: TODAY.JUL: access denied: TODAY.JUL is a symbolic link
// of ...". Nothing when the open failed for any other reason.
void LogRefusedLink(std::string_view fileName, const platform::LinkRefusal& refusal) {
    if (!refusal.Refused()) return;
    std::string line(runtime::ProgramName);
    line += SubjectSeparator;
    line += platform::EscapedDosNameForOneLine(fileName);
    line += SubjectSeparator;
    line += runtime::ErrorWords(platform::DosAccessDenied);
    line += SubjectSeparator;
    line += platform::LinkRefusalReason(refusal);
    platform::WriteStandardErrorLine(line);
}

// Why a halt for a missing name may have come about: the parameters that
// look like a switch but are none.
void LogNotSwitches(ErrorKind kind) {
    const std::string line =
        NotSwitchesLine(kind == NoOutputName ? NoOutputNameWhy : NoBoardNameWhy, NoteParameters(CommandParameters()));
    if (!line.empty()) platform::WriteStandardErrorLine(line);
}

// The screen's "must be in the same directory as TQTODAY.EXE" names no
// directory: this line names the one the month file was looked for in.
void LogMonthFileDirectory(std::string_view fileName) {
    std::string line(ProgramName);
    line += SubjectSeparator;
    line += platform::EscapedDosNameForOneLine(fileName);
    line += CannotOpenInText;
    line += platform::EscapedDosNameForOneLine(platform::CurrentDirectoryName());
    line += ReadFromText;
    platform::WriteStandardErrorLine(line);
}

}  // namespace

void ShowBanner() {
    platform::SetTextColor(ColorWhite);
    platform::SetTextBackground(ColorBlue);
    runtime::ConsoleWriteLine(BannerRule(BoxTopLeft, BoxTopRight));
    for (std::string_view interior : {BannerTitle, BannerVersion, BannerMaker, MakerStreet, MakerCity, MakerRights}) {
        runtime::ConsoleWriteLine(BannerLine(interior));
    }
    runtime::ConsoleWriteLine(BannerRule(BoxBottomLeft, BoxBottomRight));
    // The ninth line written, after two rules and six text lines; it puts the cursor on row 10.
    runtime::ConsoleWriteLine("");
    platform::SetTextColor(ColorLightGray);
    platform::SetTextBackground(ColorBlack);
}

void ShowUsage() {
    WriteLines(UsageLines);
    runtime::ConsoleWrite(UsagePrompt);
    // Logged before the wait below, so the text is out even if no key ever arrives.
    LogLinesWithoutTerminal(UsageLines);
    LogWithoutTerminal(WithoutTrailingBlanks(UsagePrompt));
    // A result of 0 does not count as a key; the wait goes on until another value is read.
    while (platform::ReadKey() == 0) {
    }
    runtime::Halt(ExitOk);
}

void HaltWithError(ErrorKind kind) {
    // Taken first: the refusal is that of the month file's open, the last one made.
    const platform::LinkRefusal refusal = platform::LastLinkRefusal();
    runtime::CloseRecordFile(sources::UserFile);
    runtime::DiscardIoResult();
    std::vector<std::string> lines;
    const auto add = [&lines](const auto& texts) { lines.insert(lines.end(), texts.begin(), texts.end()); };
    switch (kind) {
        case NoOutputName: add(NoOutputNameLines); break;
        case NoBoardName: add(NoBoardNameLines); break;
        case NoEventsFile: {
            const std::string month(sources::MonthFileName());
            lines.push_back(month + std::string(NotFoundText));
            lines.push_back(month + std::string(MustBeInText));
            add(NoEventsFileLines);
            break;
        }
        case NothingSelected: add(NothingSelectedLines); break;
        default: break;
    }
    WriteLines(lines);
    LogLinesWithoutTerminal(lines);
    LogWithoutTerminal(HaltingText);
    runtime::ConsoleWrite(HaltingText);
    runtime::ConsoleWrite(std::string_view(&platform::BellChar, 1));
    runtime::ConsoleWriteLine("");
    if (kind == NoOutputName || kind == NoBoardName) LogNotSwitches(kind);
    if (kind == NoEventsFile) {
        LogMonthFileDirectory(sources::MonthFileName());
        LogRefusedLink(sources::MonthFileName(), refusal);
    }
    // 0, as the DOS program ended, unless the nightly job asked for a halt to fail.
    runtime::Halt(platform::HaltExitCode());
}

void ShowClosingScreen() {
    platform::SetTextColor(ColorLightGray);
    for (const Rectangle& r : ClosingRectangles) {
        // Window and background are set first because ClearWindow takes no arguments and works on
        // the current state.
        platform::SetWindow(r.left, r.top, r.right, r.bottom);
        platform::SetTextBackground(r.background);
        platform::ClearWindow();
    }
    // Without this the last rectangle would remain the window while the texts are placed by
    // whole-screen positions.
    platform::SetWindow(WholeScreen.left, WholeScreen.top, WholeScreen.right, WholeScreen.bottom);
    // The background is still the last rectangle's blue, so the texts appear light gray on blue.
    for (const PlacedText& placed : ClosingTexts) {
        platform::GotoXY(placed.column, placed.row);
        runtime::ConsoleWrite(placed.text);
    }
    platform::GotoXY(1, ClosingCursorRow);
    platform::SetTextColor(ColorLightGray);
    platform::SetTextBackground(ColorBlack);
}

}  // namespace app
