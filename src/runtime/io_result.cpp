/*
 * One shared code carries a failure from the operation to its query.
 */
#include "runtime/io_result.h"

namespace runtime {
namespace {

uint16_t Pending = 0;

}  // namespace

void SetIoResult(uint16_t code) {
    // A later success cannot erase an unqueried failure; a later failure replaces it.
    if (code != 0) Pending = code;
}

bool IoPending() { return Pending != 0; }

uint16_t IoResult() {
    const uint16_t result = Pending;
    Pending = 0;
    return result;
}

void DiscardIoResult() { static_cast<void>(IoResult()); }

}  // namespace runtime
