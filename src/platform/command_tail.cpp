/*
 * Splits the tail once into a stored list, which the count and the lookup then read; setting a new
 * tail replaces the list.
 */
#include "platform/command_tail.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> Parameters;

// Without the cast, CP437 bytes from 128 up would be negative where char is signed, and would
// separate.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

void SetCommandTail(std::string_view tail) {
    Parameters.clear();
    size_t pos = 0;
    while (pos < tail.size()) {
        while (pos < tail.size() && IsSeparator(tail[pos])) ++pos;
        const size_t start = pos;
        while (pos < tail.size() && !IsSeparator(tail[pos])) ++pos;
        if (pos > start) {
            // The loop has already passed the whole run, so what is cut off is dropped and starts
            // no parameter.
            Parameters.emplace_back(tail.substr(start, std::min(pos - start, MaxParameterLength)));
        }
    }
}

int ParamCount() { return static_cast<int>(Parameters.size()); }

std::string ParamStr(int n) {
    if (n < 1 || n > ParamCount()) return {};
    return Parameters[static_cast<size_t>(n - 1)];
}

}  // namespace platform
