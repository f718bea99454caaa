/*
 * Bounded copying and a bounded length test for zero-terminated names.
 */
#include "runtime/dos_name.h"

namespace runtime {

void CopyZeroTerminated(std::string_view text, char* buffer, size_t size) {
    if (size == 0) return;
    const size_t take = text.size() < size - 1 ? text.size() : size - 1;
    for (size_t i = 0; i < take; ++i) buffer[i] = text[i];
    buffer[take] = '\0';
}

bool FitsDosName(const char* name) {
    // The bound is inclusive: a 64-character name has its zero at index 64.
    for (size_t i = 0; i <= MaxDosNameLength; ++i) {
        if (name[i] == '\0') return true;
    }
    return false;
}

}  // namespace runtime
