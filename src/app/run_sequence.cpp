#include "app/run_sequence.h"

#include <string>

#include "app/command_line.h"
#include "app/parameter_notes.h"
#include "app/screens.h"
#include "core/run_options.h"
#include "display/display_writer.h"
#include "platform/command_tail.h"
#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "sharedfile/access_mode.h"
#include "sharedfile/dos_calls.h"
#include "sharedfile/shared_driver.h"
#include "sources/day_lists.h"
#include "sources/events_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"

namespace app {
namespace {

constexpr uint8_t ExitOk = 0;

// The procedure in force at the start, kept so that CloseAllFiles can put it back.
runtime::ExitProcedure PreviousExitProc = nullptr;

// Every option to its default: RunOptions' own initialisers (the two names
// start empty, as the parser empties them anyway).
void SetDefaults() { core::Options = core::RunOptions{}; }

// The user file, passed over when it cannot be opened or is no file on a
// disk: a device holds no records.
void OpenUserFile() {
    runtime::AssignRecordFile(sources::UserFile, sources::UserFileName, sources::UserRecordSize);
    sharedfile::SetAccessMode(sharedfile::ReadDenyNone);
    runtime::ResetRecordFile(sources::UserFile);
    sources::UserFileOpen = runtime::IoResult() == 0;
    sharedfile::SetAccessMode(sharedfile::DefaultAccess);
    if (sources::UserFileOpen && !sharedfile::DosHandleIsFile(sources::UserFile.handle)) {
        runtime::CloseRecordFile(sources::UserFile);
        runtime::DiscardIoResult();
        sources::UserFileOpen = false;
    }
}

// The month file opened for reading: false when it cannot be opened, and
// when it is no file on a disk, which is taken as a missing one. A device
// such as /dev/zero would give bytes for ever.
bool OpenEventsFile() {
    sharedfile::AssignShared(sources::EventsFile, sources::MonthFileName());
    runtime::ResetText(sources::EventsFile);
    if (runtime::IoResult() != 0) return false;
    if (sharedfile::DosHandleIsFile(sources::EventsFile.DosHandle)) return true;
    runtime::CloseText(sources::EventsFile);
    runtime::DiscardIoResult();
    return false;
}

void UpperCaseOutputName() {
    core::Text& name = core::Options.OutputName;
    for (size_t i = 0; i < name.length; ++i) {
        char& c = name.chars[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// User birthdays are off by default, so /G, /H and /R together are enough to make this true unless
// /U is given.
bool EverythingSwitchedOff() {
    const core::RunOptions& options = core::Options;
    return !options.IncludeFileBirthdays && !options.IncludeEvents && !options.IncludeReminders &&
           !options.IncludeUserBirthdays;
}

}  // namespace

// Each result is discarded before the next close, so an error from one file is not carried over to
// another.
void CloseAllFiles() {
    runtime::CloseText(sources::EventsFile);
    runtime::DiscardIoResult();
    runtime::CloseText(display::OutputFile);
    runtime::DiscardIoResult();
    runtime::CloseRecordFile(sources::UserFile);
    runtime::DiscardIoResult();
    runtime::ExitProc = PreviousExitProc;
}

void RunTqToday() {
    runtime::StartProgram();
    runtime::ProgramName = ProgramName;
    PreviousExitProc = runtime::ExitProc;
    runtime::ExitProc = &CloseAllFiles;
    platform::SetBreakCheck(false);
    SetDefaults();
    platform::InitScreen();
    ShowBanner();
    if (platform::ParamCount() == 0) ShowUsage();

    ParseCommandLine();
    WriteParameterNotes(NoteParameters(CommandParameters()));
    if (core::Options.OutputName.Empty()) HaltWithError(NoOutputName);
    if (core::Options.BoardName.Empty()) HaltWithError(NoBoardName);

    OpenUserFile();
    sources::TodayKey.Assign(sources::MakeTodayKey());
    if (!OpenEventsFile()) HaltWithError(NoEventsFile);
    if (EverythingSwitchedOff()) HaltWithError(NothingSelected);
    UpperCaseOutputName();

    sources::ClearDayLists();
    sources::CollectUserBirthdays();
    sources::CollectFileEntries();
    display::WriteDisplayFiles();

    ShowClosingScreen();
    runtime::Halt(ExitOk);
}

}  // namespace app
