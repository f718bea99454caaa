/*
 * Joins fixed fragments with the escaped link and user names into one sentence, whose ending
 * depends on whether the caller also owns the directory.
 */
#include "platform/link_refusal.h"

#include "platform/one_line_text.h"

namespace platform {
namespace {

constexpr const char* LinkOf = " is a symbolic link of ";
constexpr const char* InOthersDirectory =
    " in a directory that others can write, and such a link is followed only when it belongs to ";
constexpr const char* OrToOwner = " or to the directory's owner ";
constexpr const char* TheOwnerToo = ", the directory's owner";

}  // namespace

std::string LinkRefusalReason(const LinkRefusal& refusal) {
    if (!refusal.Refused()) return {};
    std::string reason = EscapedForOneLine(refusal.link) + LinkOf + EscapedForOneLine(refusal.owner) +
                         InOthersDirectory + EscapedForOneLine(refusal.caller);
    // One user in both roles is named once: "belongs to root, the directory's owner".
    if (refusal.caller == refusal.directoryOwner) return reason + TheOwnerToo;
    return reason + OrToOwner + EscapedForOneLine(refusal.directoryOwner);
}

}  // namespace platform
