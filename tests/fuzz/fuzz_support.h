// Shared by the fuzz targets: the run state (reset before every input with
// runstate::ResetRunState), the date from input bytes, and a check that stops
// the fuzzer on a broken expectation.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "sources/today_key.h"
#include "support/fake_dos.h"
#include "support/run_state.h"

namespace fuzz {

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
