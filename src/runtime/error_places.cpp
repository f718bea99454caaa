/*
 * Turns an ErrorPlace into the segment and offset that a run-time error prints, by a linear search
 * of one constant table.
 */
#include "runtime/error_places.h"

#include <array>

namespace runtime {
namespace {

// One segment per layer, one offset per operation.
constexpr uint16_t SourcesSegment = 0x0163;
constexpr uint16_t DisplaySegment = 0x01A7;

struct PlaceRow {
    ErrorPlace place;
    PlaceAddress address;
};

constexpr std::array<PlaceRow, 7> PlaceTable = {{
    {ErrorPlace::UserFileEnd, {SourcesSegment, 0x0312}},
    {ErrorPlace::UserFileRead, {SourcesSegment, 0x0338}},
    {ErrorPlace::EventsFileEnd, {SourcesSegment, 0x0104}},
    {ErrorPlace::EventsFileRead, {SourcesSegment, 0x0125}},
    {ErrorPlace::DisplayCreate, {DisplaySegment, 0x0052}},
    {ErrorPlace::DisplayWrite, {DisplaySegment, 0x00C9}},
    {ErrorPlace::DisplayClose, {DisplaySegment, 0x02E4}},
}};

}  // namespace

PlaceAddress AddressOf(ErrorPlace place) {
    for (const PlaceRow& row : PlaceTable) {
        if (row.place == place) return row.address;
    }
    // Reached when a place has no row, and then printed as 0000:0000; a new ErrorPlace therefore
    // needs a row and a larger array count.
    return {0, 0};
}

}  // namespace runtime
