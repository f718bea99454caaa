#include "display/display_writer.h"

#include <array>

#include "core/run_options.h"
#include "runtime/console.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "sharedfile/shared_driver.h"
#include "sources/day_lists.h"

namespace display {

// One record serves both variants in turn, so the first file must be closed before the second is
// assigned. The run's exit procedure closes it as well, for a run that ends in the middle of a
// file.
runtime::TextFileRecord OutputFile;
// Four characters hold ".BBS" or ".CLR" exactly; a longer extension would be cut and no longer
// match in ColorVariant.
core::CappedText<4> VariantExtension;

namespace {

constexpr char Escape = 27;
constexpr std::string_view HeadingColor = "\x1b[37;40;1m";
// The entry colour is assembled from three parts: with the default code 36 it becomes the escape
// character followed by "[36;40;1m".
constexpr std::string_view EntryColorStart = "\x1b[";
constexpr std::string_view EntryColorEnd = ";40;1m";
constexpr std::string_view ResetColor = "\x1b[00;40m";
// Ties the hexadecimal escapes in the strings to the decimal 27 above.
static_assert(HeadingColor[0] == Escape && ResetColor[0] == Escape);

constexpr std::string_view DisablingMoreText =
    "Disabling \"- More - <S>top, <N>onstop, < ENTER > to continue?\" Prompt!";
constexpr std::string_view DisablingBreakText = "Disabling Users Ability To Break Display!";
constexpr std::string_view WritingUserBirthdatesText = "Writing User Birthdates to ";
constexpr std::string_view ConsoleLineEnd = "!";

struct Section {
    // A reference, so the table can be built before the lists are filled and still shows their
    // contents at writing time.
    const sources::DayList& list;
    std::string_view heading;
    std::string_view underline;
    std::string_view consoleText;
    bool emptyLineFirst;      ///< an empty line in the file before the heading
    bool takesUserBirthdays;  ///< holds the user file's birthdays: under /U the
                              ///< console says so before its own line
};

// In the order of the file. Every section but the first opens with an empty
// line, whether or not a section before it was written.
const std::array<Section, 3> Sections = {{
    {.list = sources::EventList,
     .heading = "HISTORICAL EVENTS ON THIS DATE!",
     .underline = "*******************************",
     .consoleText = "Writing Events to ",
     .emptyLineFirst = false,
     .takesUserBirthdays = false},
    {.list = sources::BirthdayList,
     .heading = "BIRTHDAYS ON THIS DATE!",
     .underline = "***********************",
     .consoleText = "Writing Birthdates to ",
     .emptyLineFirst = true,
     .takesUserBirthdays = true},
    {.list = sources::ReminderList,
     .heading = "DAILY REMINDER!",
     .underline = "***************",
     .consoleText = "Writing Reminders to ",
     .emptyLineFirst = true,
     .takesUserBirthdays = false},
}};

bool ColorVariant() { return VariantExtension.View() == ColorExtension; }

// The display file being written, as a run-time error names it: the output
// name and the variant's extension, whole even where the record's bound name
// is cut short.
core::Text VariantFileName() {
    core::Text name;
    name.Assign(core::Options.OutputName.View());
    name.Append(VariantExtension.View());
    return name;
}

// The I/O check of an operation on the display file; its name is made only
// for a run-time error.
void CheckDisplayFile(runtime::ErrorPlace place) {
    if (runtime::IoPending()) runtime::IoCheck(place, VariantFileName().View());
}

void Write(std::string_view text) {
    runtime::WriteString(OutputFile, text);
    CheckDisplayFile(runtime::ErrorPlace::DisplayWrite);
}

void WriteLineEnd() {
    runtime::WriteLineEnd(OutputFile);
    CheckDisplayFile(runtime::ErrorPlace::DisplayWrite);
}

// The view points at the parameter itself and is valid only during this call.
void WriteControlCode(char code) { Write(std::string_view(&code, 1)); }

// Builds, for example, "Writing Events to WELCOME2.BBS!" from the section's text, the output name
// and the current extension.
void ConsoleWriting(std::string_view text) {
    core::Text line;
    line.Assign(text);
    line.Append(core::Options.OutputName.View());
    line.Append(VariantExtension.View());
    line.Append(ConsoleLineEnd);
    runtime::ConsoleWriteLine(line.View());
}

// Every entry of the list is written, empty ones included: the list ends at
// its fill count, so both variants carry the same entries.
void WriteEntries(const sources::DayList& list) {
    const size_t count = list.Count();
    for (size_t n = 1; n <= count; ++n) {
        // The line end goes before every entry but the first, leaving the last entry's line open.
        // With two entries the plain file gets entry, end, entry, end; the colour file gets entry,
        // end, entry, reset, end, so the reset code shares the last entry's line.
        if (n > 1) WriteLineEnd();
        Write(ColorizeLine(list.At(n).View(), LineKind::Entry).View());
        if (n == count && ColorVariant()) {
            Write(ResetColor);
            WriteLineEnd();
        }
    }
    if (!ColorVariant()) WriteLineEnd();
}

void WriteSection(size_t index) {
    const Section& section = Sections[index];
    // An empty list leaves no trace in the file or on the console. It also keeps WriteEntries from
    // being called with nothing to write, where the plain variant would still add a line end.
    if (section.list.Count() == 0) return;
    if (section.takesUserBirthdays && core::Options.IncludeUserBirthdays) {
        ConsoleWriting(WritingUserBirthdatesText);
    }
    ConsoleWriting(section.consoleText);
    if (section.emptyLineFirst) WriteLineEnd();
    Write(ColorizeLine(section.heading, LineKind::Heading).View());
    WriteLineEnd();
    Write(ColorizeLine(section.underline, LineKind::Heading).View());
    WriteLineEnd();
    WriteEntries(section.list);
    // The bound is tested first, so the last section, index 2, never reads past the table and gets
    // no separator after it.
    const bool nextHasEntries = index + 1 < Sections.size() && Sections[index + 1].list.Count() > 0;
    if (core::Options.SeparateSections && nextHasEntries) {
        WriteControlCode(SeparatorCode);
        WriteLineEnd();
    }
}

void WriteVariant(std::string_view extension) {
    const core::RunOptions& options = core::Options;
    VariantExtension.Assign(extension);
    sharedfile::AssignShared(OutputFile, VariantFileName().View());
    runtime::RewriteText(OutputFile);
    CheckDisplayFile(runtime::ErrorPlace::DisplayCreate);

    if (options.SuppressMorePrompt) {
        runtime::ConsoleWriteLine(DisablingMoreText);
        WriteControlCode(NoMoreCode);
    }
    if (options.SuppressBreak) {
        runtime::ConsoleWriteLine(DisablingBreakText);
        WriteControlCode(NoBreakCode);
    }
    if (options.SuppressMorePrompt || options.SuppressBreak) WriteLineEnd();

    for (size_t index = 0; index < Sections.size(); ++index) WriteSection(index);

    // The driver's close always succeeds, so a result here is the final
    // write's: a display file cut short is never reported as written.
    runtime::CloseText(OutputFile);
    CheckDisplayFile(runtime::ErrorPlace::DisplayClose);
}

}  // namespace

core::Text ColorizeLine(std::string_view text, LineKind kind) {
    core::Text line;
    if (ColorVariant()) {
        if (kind == LineKind::Heading) {
            line.Assign(HeadingColor);
        } else {
            line.Assign(EntryColorStart);
            line.Append(core::Options.BodyColor.View());
            line.Append(EntryColorEnd);
        }
    }
    // The colour sequence counts towards the 255 characters. With a two-digit code it takes 10, so
    // a coloured entry keeps at most its first 245 characters.
    line.Append(text);
    return line;
}

void WriteDisplayFiles() {
    WriteVariant(PlainExtension);
    if (core::Options.WriteColorVariant) WriteVariant(ColorExtension);
}

}  // namespace display
