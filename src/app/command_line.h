// The command line: the switches into the run's options.
#pragma once

#include <string>
#include <string_view>

#include "core/capped_text.h"

namespace app {

/// Writes "Reading Parameters!", empties both names, and applies every switch
/// found in every parameter, in the fixed order of the switch table.
void ParseCommandLine();

/// The letters of the switches that a parameter sets, in upper case and in
/// the order they are applied: "HSB" for /home/sysop/board/WELCOME2.
std::string SwitchesIn(std::string_view parameter);

/// The text without its leading and trailing blanks (code 32 only).
core::Text TrimBlanks(std::string_view text);

}  // namespace app
