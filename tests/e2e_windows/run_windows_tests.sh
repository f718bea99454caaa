#!/usr/bin/env bash
# The Windows build's tests under wine: the unit tests and the host tests of
# the Windows build (ctest in the Windows build directory), then the program
# against the Linux build on the same fixtures (test_windows_runs.py).
#
#   tests/e2e_windows/run_windows_tests.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# Both builds must be there (make windows, make build). The wine prefix lives
# in the Windows build directory; its first start creates it, which takes a
# while. One wine server runs for all the tests and is ended at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."

windows_build=$(realpath -m "${1:-build-windows}")
linux_build=$(realpath -m "${2:-build}")
for program in "$windows_build/src/TQTODAY.EXE" "$linux_build/src/tqtoday"; do
  [ -x "$program" ] || { echo "$program is missing: run make windows and make build first" >&2; exit 1; }
done

export WINEPREFIX=$windows_build/wineprefix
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
PYTHONPATH=tests/e2e:tests/e2e_windows PYTHONDONTWRITEBYTECODE=1 \
  TQTODAY="$linux_build/src/tqtoday" \
  TQTODAY_EXE="$windows_build/src/TQTODAY.EXE" \
  TQ_SHARE_HOLDER="$windows_build/tests/tq_share_holder.exe" \
  /usr/bin/python3 -B -m unittest -v test_windows_runs
