// The month's events file: the operator's S, R and B lines, read into the day
// lists.
#pragma once

#include <string_view>

#include "runtime/text_file.h"
#include "sources/day_lists.h"

namespace sources {

/// The events file of the run, bound and opened by the run sequence.
extern runtime::TextFileRecord EventsFile;

/// Adds today's entries of one line to the lists (the S, R and B tests).
void AddLineEntries(std::string_view line);

/// Writes "Reading " + MonthFileName + "!", reads the open events file to its
/// end adding today's lines, and closes it.
void CollectFileEntries();

}  // namespace sources
