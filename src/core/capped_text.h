// Capped text: an 8-bit byte string (code page 437) with a fixed capacity of
// at most 255 characters that never allocates. Storing or appending past the
// capacity keeps the leading characters. Positions count from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

inline constexpr size_t MaxTextCapacity = 255;

template <size_t Capacity>
struct CappedText {
    static_assert(Capacity >= 1 && Capacity <= MaxTextCapacity);

    uint8_t length = 0;
    std::array<char, Capacity> chars{};

    /// A text holding a value (cut to the capacity), for initialisers.
    static constexpr CappedText Of(std::string_view value) {
        CappedText text;
        text.Assign(value);
        return text;
    }

    /// The characters held.
    std::string_view View() const { return {chars.data(), length}; }
    bool Empty() const { return length == 0; }
    size_t Length() const { return length; }

    /// Replaces the text; a longer value keeps its first Capacity characters.
    constexpr void Assign(std::string_view value) {
        length = 0;
        Append(value);
    }

    /// Appends what still fits.
    constexpr void Append(std::string_view value) {
        const size_t room = Capacity - length;
        const size_t take = value.size() < room ? value.size() : room;
        std::copy_n(value.data(), take, chars.data() + length);
        length = static_cast<uint8_t>(length + take);
    }

    void Append(char c) {
        if (length < Capacity) chars[length++] = c;
    }

    void Clear() { length = 0; }

    /// Character at a 1-based position, or 0 beyond the end.
    char At(size_t position) const { return position >= 1 && position <= length ? chars[position - 1] : '\0'; }
};

/// Text of the full capacity.
using Text = CappedText<MaxTextCapacity>;

/// The piece of a text that starts at a 1-based position and is at most
/// count characters long: empty when it starts beyond the end, stopping at
/// the end when it runs past it.
inline std::string_view Piece(std::string_view text, size_t position, size_t count = MaxTextCapacity) {
    if (position < 1 || position > text.size()) return {};
    // Built from the bounds just tested, with none of substr's own tests.
    return std::string_view(text.data() + position - 1, std::min(count, text.size() - (position - 1)));
}

}  // namespace core
