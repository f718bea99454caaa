// A path walked in user space, so that no symbolic link that someone else
// planted is followed. The kernel follows every link it meets; a program run
// by root in a directory that others can write (a board its members write)
// must not, or a member makes it write any file of the system. So the walk
// goes one component at a time over directory descriptors, looks at each
// component without following it, and follows a link only where the rule of
// trust below allows it:
//
//   A directory counts as writable by others when the caller (effective
//   user) does not own it, or when its mode lets its group or others write.
//   In such a directory, a symbolic link is followed only when it belongs to
//   the caller or to the directory's owner.
//
// This is the kernel's protected-symlinks rule, applied to every directory
// where a link is met (the kernel applies it only to sticky world-writable
// ones, and only when the sysctl is on). The caller then works relative to
// the directory the walk ends in: openat(dir, name, flags | O_NOFOLLOW),
// fstatat(dir, name, AT_SYMLINK_NOFOLLOW), renameat, so that a link swapped
// in after the walk is not followed either.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/link_refusal.h"

namespace platform {

/// The most symbolic links one walk follows, as the kernel's own limit;
/// one more gives ELOOP.
inline constexpr int MaxLinksFollowed = 40;

/// Where a path leads: an open O_PATH descriptor of the directory that holds
/// its final component, and that component's name, which is no symbolic link
/// when the walk looked ("." when the path ends in a directory). The file
/// may be missing: a create makes it there.
struct TrustedPlace {
    int directory = -1;
    std::string name;
    std::string directoryPath;  ///< the directory as the walk met it, for messages ("." for the current one)

    TrustedPlace() = default;
    TrustedPlace(TrustedPlace&& other) noexcept;
    TrustedPlace& operator=(TrustedPlace&& other) noexcept;
    TrustedPlace(const TrustedPlace&) = delete;
    TrustedPlace& operator=(const TrustedPlace&) = delete;
    ~TrustedPlace();  ///< closes the descriptor
};

/// Walks `path` (relative to the current directory unless absolute) under
/// the rule of trust. Returns 0 with `place` set, or an errno value with
/// `place` empty: ENOENT and ENOTDIR for a missing or non-directory middle
/// component, ELOOP past MaxLinksFollowed links, EACCES for a directory that
/// cannot be searched, and EACCES with `refusal` set for a link the rule
/// does not follow (`refusal.link` empty otherwise).
int WalkTrustedPath(const char* path, TrustedPlace& place, LinkRefusal& refusal);

/// Remembers the refusal of the host call under way, for LastLinkRefusal
/// (link_refusal.h): each call that walks a board's path gives it, an empty
/// one first when it starts.
void SetLastLinkRefusal(const LinkRefusal& refusal);

/// A user's name, else its number, for messages.
std::string UserNameOf(uid_t user);

}  // namespace platform
