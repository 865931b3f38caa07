#!/usr/bin/env bash
# `make test-windows`: the suites of the Windows build run under Wine in a fresh Wine prefix,
# then the example report of the Windows build compared with the Linux build's, then the window
# program worked in a virtual display (scripts/test-windows-window.sh), then the installer
# (scripts/test-windows-installer.sh). Expects both builds (build/windows, build/release).
# Prints the time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/step-timer.sh
jobs="${JOBS:-6}"

export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
begin "fresh Wine prefix"
# Programs of an earlier run still going in the old prefix would outlive its removal.
[ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; }
rm -rf "$WINEPREFIX"
# A headless first start takes some seconds; wineserver -w waits until it has settled.
scripts/wine-run.sh wineboot --init >/dev/null 2>&1
wineserver -w
end "fresh Wine prefix"

begin "tests under Wine"
ctest --preset windows -j "$jobs"
end "tests under Wine"

begin "example report: Windows build against Linux build"
bash scripts/compare-windows-report.sh
end "example report: Windows build against Linux build"

begin "the window under Wine in Xvfb"
bash scripts/test-windows-window.sh
end "the window under Wine in Xvfb"

begin "installer under Wine"
bash scripts/test-windows-installer.sh
end "installer under Wine"
