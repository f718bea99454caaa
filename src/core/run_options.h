// The run's settings, filled from the command line.
#pragma once

#include "core/capped_text.h"

namespace core {

/// Capacity of the colour code of entry lines.
inline constexpr size_t BodyColorCapacity = 2;

struct RunOptions {
    Text OutputName;
    Text BoardName;
    CappedText<BodyColorCapacity> BodyColor;
    bool IncludeEvents = false;
    bool IncludeReminders = false;
    bool IncludeFileBirthdays = false;
    bool IncludeUserBirthdays = false;
    bool WriteColorVariant = false;
    bool SuppressMorePrompt = false;
    bool SuppressBreak = false;
    bool SeparateSections = false;
};

/// The run's one set of options (module-level state for the whole run).
extern RunOptions Options;

}  // namespace core
