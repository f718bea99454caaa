// The scan codes that a DOS key read gives for the extended keys, after a
// code 0, whichever host's keyboard they come from.
#pragma once

#include <cstdint>

namespace platform {

/// DOS scan codes of the extended keys (given after a 0 code).
inline constexpr uint8_t ScanShiftTab = 15;
inline constexpr uint8_t ScanHome = 71;
inline constexpr uint8_t ScanUp = 72;
inline constexpr uint8_t ScanPageUp = 73;
inline constexpr uint8_t ScanLeft = 75;
inline constexpr uint8_t ScanRight = 77;
inline constexpr uint8_t ScanEnd = 79;
inline constexpr uint8_t ScanDown = 80;
inline constexpr uint8_t ScanPageDown = 81;
inline constexpr uint8_t ScanInsert = 82;
inline constexpr uint8_t ScanDelete = 83;
inline constexpr uint8_t ScanF1 = 59;  // F1-F10 are 59-68
inline constexpr uint8_t ScanF11 = 133;
inline constexpr uint8_t ScanF12 = 134;

}  // namespace platform
