// The process-wide DOS open-mode byte: the access code of the next opens that
// take one (the record-file open, and the shared driver's input and append
// opens). Changed only through the shared driver's access-mode selector.
#pragma once

#include <cstdint>

namespace runtime {

/// Read and write, compatibility sharing.
inline constexpr uint8_t DefaultOpenMode = 0x02;

inline uint8_t DosOpenMode = DefaultOpenMode;

}  // namespace runtime
