// The places that a run-time error names: every checked operation of the
// program, each with a segment for its layer and an offset of its own.
#pragma once

#include <cstdint>

namespace runtime {

enum class ErrorPlace : uint8_t {
    UserFileEnd,     ///< end test of the user file
    UserFileRead,    ///< reading a user record
    EventsFileEnd,   ///< end test of the events file
    EventsFileRead,  ///< reading a line of the events file
    DisplayCreate,   ///< creating a display file
    DisplayWrite,    ///< writing to a display file
    DisplayClose,    ///< the final write when a display file is closed
};

struct PlaceAddress {
    uint16_t segment;
    uint16_t offset;
};

/// The segment and offset shown for a place.
PlaceAddress AddressOf(ErrorPlace place);

}  // namespace runtime
