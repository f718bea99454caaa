// Shared by the fuzz targets: a fresh run state before every input, and a
// check that stops the fuzzer on a broken expectation.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/run_options.h"
#include "display/display_writer.h"
#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "runtime/program_end.h"
#include "sources/day_lists.h"
#include "sources/events_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"

namespace fuzz {

/// The state of a run right after its defaults are set.
inline void ResetRun() {
    fakedos::Reset();
    platform::FakeTerminalReset();
    platform::InitScreen();
    runtime::DiscardIoResult();
    runtime::ExitProc = nullptr;
    runtime::DosOpenMode = runtime::DefaultOpenMode;
    core::Options = core::RunOptions{};
    core::Options.IncludeEvents = true;
    core::Options.IncludeReminders = true;
    core::Options.IncludeFileBirthdays = true;
    core::Options.WriteColorVariant = true;
    core::Options.BodyColor.Assign("36");
    sources::ClearDayLists();
    sources::EventsFile = runtime::TextFileRecord{};
    sources::UserFile = runtime::RecordFile{};
    sources::UserFileOpen = false;
    display::OutputFile = runtime::TextFileRecord{};
}

/// Sets the date from three input bytes and builds today's key.
inline void SetDateFrom(uint8_t month, uint8_t day, uint8_t dayOfWeek) {
    fakedos::SetDate(static_cast<uint8_t>(month % 12 + 1), static_cast<uint8_t>(day % 31 + 1),
                     static_cast<uint8_t>(dayOfWeek % 7));
    sources::TodayKey.Assign(sources::MakeTodayKey());
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
    std::abort();
}

inline void Expect(bool condition, const char* what) {
    if (!condition) Fail(what);
}

}  // namespace fuzz
