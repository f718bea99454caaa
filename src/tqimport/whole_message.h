// A message written whole, as one format: the sentence a sysop reads, with
// "{}" where each of its values goes, so that a search of the code for the
// sentence finds it in one piece.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tqimport {

/// Where a value goes in a message's format.
inline constexpr std::string_view Slot = "{}";

/// How many values a format takes.
constexpr size_t SlotsOf(std::string_view format) {
    size_t slots = 0;
    for (size_t at = format.find(Slot); at != std::string_view::npos; at = format.find(Slot, at + Slot.size())) {
        ++slots;
    }
    return slots;
}

/// The message of `Format` (a named constant) with `values` put in at its
/// slots, in their order; one value for each slot, held when it is built.
template <const std::string_view& Format, typename... Values>
std::string Filled(const Values&... values) {
    static_assert(SlotsOf(Format) == sizeof...(Values), "one value for each {} of the message");
    const std::array<std::string_view, sizeof...(Values)> given{std::string_view(values)...};
    std::string text;
    size_t from = 0;
    for (const std::string_view value : given) {
        const size_t at = Format.find(Slot, from);
        text.append(Format.substr(from, at - from));
        text.append(value);
        from = at + Slot.size();
    }
    text.append(Format.substr(from));
    return text;
}

}  // namespace tqimport
