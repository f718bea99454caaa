// A symbolic link that a host refused to follow: in a directory that others
// can write, a program of ours follows a link only when it belongs to the
// caller or to the directory's owner (platform/trusted_path_posix.h says the
// rule on POSIX). Everything here is host-neutral: a host that refuses no
// link (Windows, the tests' fake) always gives an empty refusal.
#pragma once

#include <string>

namespace platform {

/// Who and where: the link as the walk of the path met it, and the users
/// (a user name, else the number) the rule was held against.
struct LinkRefusal {
    std::string link;            ///< empty: no link was refused
    std::string owner;           ///< whose the link is
    std::string directoryOwner;  ///< whose the directory that holds it is
    std::string caller;          ///< the user the program runs as

    bool Refused() const { return !link.empty(); }
};

/// The link refused by the last host call that opens, creates or replaces
/// a file of the board (OpenHandle, CreateHandle, OpenBoardFile, and the
/// replacement's CheckReplacement, BeginReplacement, CommitReplacement):
/// each such call forgets the one before when it starts, so after a call
/// that failed with access denied this says whether a link was the reason.
/// Empty when none was refused (always, on a host that refuses none).
LinkRefusal LastLinkRefusal();

/// The reason as one sentence, for a line that follows "FILE: access
/// denied": "X is a symbolic link of U in a directory that others can
/// write, ...". Every name is escaped for one line. Empty for no refusal.
std::string LinkRefusalReason(const LinkRefusal& refusal);

}  // namespace platform
