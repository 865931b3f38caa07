#!/usr/bin/env bash
# `make windows`: the static libraries (scripts/windows-deps.sh) and Qt (scripts/windows-qt.sh),
# each built once per machine, then the libraries, yov-analyze, palletview and the test suites
# cross-built for x86_64 Windows into build/windows, then the zips and the installer to hand out.
# Prints the time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/step-timer.sh
jobs="${JOBS:-6}"

bash scripts/windows-deps.sh
bash scripts/windows-qt.sh

begin "project build"
cmake --preset windows -DYOV_WINDOWS_DEPS:PATH="$(bash scripts/windows-deps.sh --prefix)" \
    -DCMAKE_PREFIX_PATH:PATH="$(bash scripts/windows-qt.sh --prefix)" >/dev/null
cmake --build build/windows -j "$jobs"
end "project build"

# The zips and the installer for users.
begin "packages"
bash scripts/windows-pack.sh
end "packages"
