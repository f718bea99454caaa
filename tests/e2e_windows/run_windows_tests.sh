#!/usr/bin/env bash
# The Windows build's tests under wine: the unit tests and the host tests of
# the Windows build (ctest in the Windows build directory), then the program
# against the Linux build on the same fixtures (test_windows_runs.py), the
# companion tools' end-to-end tests with the Windows programs, and the zip.
#
#   tests/e2e_windows/run_windows_tests.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# Both builds must be there, with their tests (make windows-test builds
# them). The wine prefix lives in the Windows build directory; its first
# start creates it, which takes a while. One wine server runs for all the
# tests and is ended at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."

windows_build=$(realpath -m "${1:-build-windows}")
linux_build=$(realpath -m "${2:-build}")
for program in "$windows_build"/{TQTODAY,TQCHECK,TQIMPORT}.EXE "$linux_build/tqtoday"; do
  [ -x "$program" ] || { echo "$program is missing: run make windows and make build first" >&2; exit 1; }
done

export WINEPREFIX=$windows_build/wineprefix
# wine keeps its server's socket in a directory under TMPDIR, which it
# leaves behind: here it is the build's own (TQ_WINE_TMPDIR of the
# toolchain), so that every wine program of the run, the build's and the
# tests', finds the one server there.
export TMPDIR=$windows_build/wine-tmp
mkdir -p "$TMPDIR"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

echo "== wine prefix $WINEPREFIX"
# One server of this prefix for the whole run (one left from an earlier run
# is ended first), and the prefix brought up to date, which creates it on the
# first start and takes a while. wine's own services start now, so that none
# of them inherits a test's output pipes (ctest would wait for them).
wineserver -k 2>/dev/null || true
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1

echo "== Windows unit and host tests under wine"
ctest --test-dir "$windows_build" --output-on-failure -j"$(nproc)"

echo "== TQTODAY.EXE under wine against the Linux build"
PYTHONPATH=tests/support:tests/e2e:tests/e2e_windows PYTHONDONTWRITEBYTECODE=1 \
  TQTODAY="$linux_build/tqtoday" \
  TQTODAY_EXE="$windows_build/TQTODAY.EXE" \
  TQ_SHARE_HOLDER="$windows_build/tests/tq_share_holder.exe" \
  /usr/bin/python3 -B -m unittest -v test_windows_runs

echo "== TQIMPORT.EXE and TQCHECK.EXE under wine, with TQTODAY.EXE showing the import"
TQ_RUN_WITH=wine PYTHONPATH=tests/support PYTHONDONTWRITEBYTECODE=1 \
  TQTODAY="$windows_build/TQTODAY.EXE" \
  TQCHECK="$windows_build/TQCHECK.EXE" \
  TQIMPORT="$windows_build/TQIMPORT.EXE" \
  /usr/bin/python3 -B tests/e2e_tools/test_companion_tools.py -v

echo "== the Windows zip"
(cd "$windows_build" && cpack -G ZIP >/dev/null)
TQ_WINDOWS_BUILD_DIR="$windows_build" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -B tests/e2e_windows/test_windows_zip.py -v
