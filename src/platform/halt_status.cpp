/*
 * The environment is read at each call and the text compared exactly, so "00" or "no" still makes
 * a halt return 253.
 */
#include "platform/halt_status.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

constexpr uint8_t HaltSucceeds = 0;
constexpr std::string_view SwitchedOff = "0";

}  // namespace

uint8_t HaltExitCode() {
    const char* value = std::getenv(HaltFailsVariable);
    if (value == nullptr || *value == '\0' || std::string_view(value) == SwitchedOff) return HaltSucceeds;
    return HaltFailsExitCode;
}

}  // namespace platform
