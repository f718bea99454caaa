"""How the tests and the benchmark find the built programs and run them on a
date of their choosing.

The programs are named by environment variables, which ctest (or the script
that runs the tests) sets. The date comes from Debian's libfaketime, loaded
straight into the program with LD_PRELOAD rather than through the faketime
wrapper, which would stay the program's parent and hide its exit code and
its reaction to signals. Under wine the file times are left alone
(NO_FAKE_STAT): with them faked, wine takes its prefix for out of date and
updates it at every start.

The end-to-end tests, the companion tools' tests, the Windows tests, the
package test and the benchmark all import this module: ctest and
run_windows_tests.sh put its folder on PYTHONPATH, run_bench.py on its
sys.path.
"""

import functools
import glob
import os
import subprocess

DEFAULT_DATE = "2024-07-04 12:00:00"


class HarnessError(AssertionError):
    """Something a run needs is missing, or the run could not be carried out."""


def program(name):
    """The absolute path of the built program that the environment variable
    `name` names."""
    path = os.environ.get(name)
    if not path:
        raise HarnessError(f"environment variable {name} is not set (ctest sets it)")
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        raise HarnessError(f"{name}={path} is not an executable file")
    return path


@functools.lru_cache(maxsize=None)
def find_libfaketime():
    """Debian's libfaketime.so.1 (package libfaketime)."""
    candidates = ["/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"]
    try:
        listed = subprocess.run(["dpkg", "-L", "libfaketime"], capture_output=True,
                                text=True, timeout=10, check=False).stdout.split()
        candidates += [p for p in listed if p.endswith("/libfaketime.so.1")]
    except (OSError, subprocess.SubprocessError):
        pass  # no dpkg: the usual places below
    candidates += sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    candidates += sorted(glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    for path in candidates:
        if os.path.isfile(path):
            return path
    raise HarnessError("libfaketime.so.1 not found: install Debian's libfaketime")


def faked_date_env(date=DEFAULT_DATE):
    """A clean environment for a program under test: the date ("YYYY-MM-DD
    hh:mm:ss", UTC) by libfaketime, nothing else of ours."""
    env = {
        "PATH": "/usr/bin:/bin",
        "TERM": "xterm",
        "TZ": "UTC",
        "LD_PRELOAD": find_libfaketime(),
        "FAKETIME": "@" + date,
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        "FAKETIME_NO_CACHE": "1",
        "FAKETIME_DONT_RESET": "1",
    }
    # A sanitizer build must tolerate the preloaded library in front of it.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    for name in ("UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def wine_env(env):
    """`env` and what wine needs from ours: its prefix (WINEPREFIX), quiet,
    no installers, a UTF-8 locale for turning arguments into UTF-16, the
    file times left alone by libfaketime, and where its server is."""
    prefix = os.environ.get("WINEPREFIX")
    if not prefix:
        raise HarnessError("WINEPREFIX is not set (run_windows_tests.sh sets it)")
    env = dict(env)
    env.update({"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                "LC_ALL": "C.UTF-8", "NO_FAKE_STAT": "1"})
    # HOME for the prefix's owner; TMPDIR because wine finds the server of
    # the run (run_windows_tests.sh) in a directory under it.
    for name in ("HOME", "TMPDIR"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env
