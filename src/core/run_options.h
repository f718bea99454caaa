// The run's settings, filled from the command line.
#pragma once

#include <string_view>

#include "core/capped_text.h"

namespace core {

/// Capacity of the colour code of entry lines.
inline constexpr size_t BodyColorCapacity = 2;

/// The colour code of entry lines when /A gives none.
inline constexpr std::string_view DefaultBodyColor = "36";

/// The settings, each initialised to the run's default: a default-made
/// RunOptions is the set of defaults that the run starts from.
struct RunOptions {
    Text OutputName;
    Text BoardName;
    CappedText<BodyColorCapacity> BodyColor = CappedText<BodyColorCapacity>::Of(DefaultBodyColor);
    bool IncludeEvents = true;
    bool IncludeReminders = true;
    bool IncludeFileBirthdays = true;
    bool IncludeUserBirthdays = false;
    bool WriteColorVariant = true;
    bool SuppressMorePrompt = false;
    bool SuppressBreak = false;
    bool SeparateSections = false;
};

/// The run's one set of options (module-level state for the whole run).
extern RunOptions Options;

}  // namespace core
