// What a new file that takes an old file's place keeps of it on POSIX,
// beyond its bytes: its owner, its group and its extended attributes, which
// carry its POSIX ACL (system.posix_acl_access). The attributes are copied
// with the xattr calls from the old file's descriptor to the new one's, as
// `cp --preserve=xattr` does. Root may set every attribute; another user the
// user.* ones and the ACLs of a file of its own, while security.* and
// trusted.* take privileges it has not (and trusted.* ones are not even shown
// to it). security.evm is the kernel's own, which it writes for every file. A new file takes its directory's
// group when the directory has the set-group-ID bit, else the creator's
// effective group.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

/// Opens the file `name` in the directory open at `directory` for its
/// attributes only: read-only, without following a symbolic link and without
/// waiting on a FIFO. A descriptor, or -1 with errno.
int OpenForAttributes(int directory, const char* name);

/// The names of the extended attributes of the file open at `fd`, none on a
/// file system that keeps none. Returns 0 or an errno.
int AttributeNames(int fd, std::vector<std::string>& names);

/// Whether the running program can give a new file of its own the
/// attribute `name`.
bool CanSetAttribute(const std::string& name);

/// The first attribute of the file open at `fd` that a new file made by the
/// running program could not be given; empty when it can be given all of
/// them. Returns 0 or an errno.
int AttributeNotKept(int fd, std::string& name);

/// The group a new file in the directory `directory` gets.
gid_t NewFileGroup(const struct stat& directory);

/// Whether the running program can give a new file in `directory` the owner
/// and group of `file`: root can; another user only when it owns the file and
/// the group is one of its own or the one the new file gets anyway.
bool OwnerKept(const struct stat& file, const struct stat& directory);

/// Gives the new file open at `to` the extended attributes of the file open
/// at `from` (after its owner and mode are set), takes from it an ACL that
/// `from` has not (one the directory's default ACL gave it), and sees that its
/// mode is then `mode`: setting an ACL sets the mode's group bits to its mask
/// and may clear the set-group-ID bit. Returns 0, or the errno of the call
/// that failed, EPERM when the mode came out otherwise.
int CopyAttributes(int from, int to, mode_t mode);

}  // namespace platform
