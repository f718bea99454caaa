// The run's module-level state put back as a fresh process has it, so that no
// test depends on what an earlier test left behind. Every variable of every
// layer that outlives a call is set here, and only here: a new one is added
// to this list.
//
// Not listed, because each is written before it is read in every run: the
// exit procedure that the run replaces (app), the append search's position
// and block (sharedfile).
#pragma once

#include <algorithm>
#include <iterator>

#include "core/run_options.h"
#include "display/display_writer.h"
#include "platform/command_tail.h"
#include "platform/dos_services.h"
#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "sharedfile/dos_calls.h"
#include "sharedfile/shared_driver.h"
#include "sources/day_lists.h"
#include "sources/events_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"
#include "toolkit/tool_break.h"

namespace runstate {

/// The host fakes blank (an empty disk, DOS 5.0, 4 July 2024, a terminal
/// present, no keys), the screen set up as the run's start leaves it, no
/// command tail, the break check on, no break handler; no pending I/O
/// result, no exit procedure, the default open mode; the option defaults
/// with both names empty; no date or key; empty lists; all three files
/// unbound; no companion program's ending at a break.
inline void ResetRunState() {
    fakedos::Reset();
    platform::FakeTerminalReset();
    platform::InitScreen();
    platform::SetCommandTail("");
    platform::SetBreakCheck(true);
    platform::SetBreakHandler(nullptr);

    runtime::DiscardIoResult();
    runtime::ExitProc = nullptr;
    runtime::ProgramName = {};
    runtime::DosOpenMode = runtime::DefaultOpenMode;

    sharedfile::LastDosError = 0;
    std::fill(std::begin(sharedfile::ZeroName), std::end(sharedfile::ZeroName), '\0');

    core::Options = core::RunOptions{};

    sources::CurrentDate = sources::Date{};
    sources::TodayKey.Clear();
    sources::EventList = sources::DayList{};
    sources::BirthdayList = sources::DayList{};
    sources::ReminderList = sources::DayList{};
    sources::EventsFile = runtime::TextFileRecord{};
    sources::UserFile = runtime::RecordFile{};
    sources::UserFileOpen = false;

    display::OutputFile = runtime::TextFileRecord{};
    display::VariantExtension.Clear();

    toolkit::ForgetBreakEnding();
}

}  // namespace runstate
