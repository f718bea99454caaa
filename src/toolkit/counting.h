// A number with the word it counts, for the tools' messages and summaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toolkit {

/// "1 line", "3 lines": `n` with `one` when it is 1, else with `many`.
std::string Count(size_t n, std::string_view one, std::string_view many);

}  // namespace toolkit
