"""A copy of this machine's system for the test process alone, in which the
package test installs, runs and removes the package with apt-get and dpkg
as on any machine, while the machine's own system stays as it was.

enter() gives the calling process a mount namespace of its own, in which
/usr, /etc and /var (and /bin, /sbin and /lib where they are directories,
not links into /usr) are overlays: the system's files below, and every
write, dpkg's database and lock among them, into a temporary directory of
the test's own. /run is an empty tmpfs there, so that the maintainer scripts
and systemctl find no running systemd and work on the files alone, as in a
root being set up; nothing reaches the machine's own service manager. The
namespace ends with the process, and the module's clean-up removes the
temporary directory, so a test that fails or hangs leaves nothing installed
(a second worktree's test has a copy and a lock of its own).

Making mounts needs root (CAP_SYS_ADMIN): for another user enter() raises
unittest.SkipTest with a reason that starts "needs root".
"""

import ctypes
import os
import pathlib
import shutil
import tempfile
import unittest

CLONE_NEWNS = 0x00020000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18
MNT_DETACH = 2
TOPS = ("usr", "etc", "var", "bin", "sbin", "lib", "lib64")
NEEDS_ROOT = "needs root, to install the package in a copy of the system of its own (mount namespace, overlays)"

_libc = ctypes.CDLL(None, use_errno=True)
_entered = None


def _check(result, what):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"{what}: {os.strerror(error)}")


def _mount(source, target, kind, flags, data):
    _check(_libc.mount(source.encode(), target.encode(), kind.encode() if kind else None, flags,
                       data.encode() if data else None), f"mount {target}")


def _tops():
    return [top for top in TOPS if os.path.isdir(f"/{top}") and not os.path.islink(f"/{top}")]


def enter():
    """Puts this process into its copy of the system (once; later calls do
    nothing) and gives the copy's temporary directory."""
    global _entered
    if _entered is not None:
        return _entered
    if os.geteuid() != 0:
        raise unittest.SkipTest(NEEDS_ROOT)
    work = pathlib.Path(tempfile.mkdtemp(prefix="tq-system-copy-"))
    if any(work.resolve().is_relative_to(f"/{top}") for top in _tops()):
        shutil.rmtree(work)
        raise AssertionError(f"the system copy's directory {work} lies in a directory it overlays; set TMPDIR")
    try:
        _check(_libc.unshare(CLONE_NEWNS), "unshare(CLONE_NEWNS)")
        # Mounts made from here on stay in this namespace.
        _mount("none", "/", None, MS_REC | MS_PRIVATE, None)
        for top in _tops():
            upper, scratch = work / top / "upper", work / top / "work"
            upper.mkdir(parents=True)
            scratch.mkdir()
            _mount("overlay", f"/{top}", "overlay", 0, f"lowerdir=/{top},upperdir={upper},workdir={scratch}")
        _mount("tmpfs", "/run", "tmpfs", 0, "mode=755")
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    unittest.addModuleCleanup(_remove, work)
    _entered = work
    return work


def _remove(work):
    """Takes the overlays down (only this process sees them) and removes
    what was written into them."""
    for top in [*_tops(), "run"]:
        _libc.umount2(f"/{top}".encode(), MNT_DETACH)
    shutil.rmtree(work, ignore_errors=True)
