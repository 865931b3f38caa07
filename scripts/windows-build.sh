#!/usr/bin/env bash
# `make windows`: the static libraries (scripts/windows-deps.sh), then the libraries, yov-analyze
# and the test suites cross-built for x86_64 Windows into build/windows, then the zip to hand
# out. Prints the time of each step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/step-timer.sh
jobs="${JOBS:-6}"

bash scripts/windows-deps.sh

begin "project build"
cmake --preset windows >/dev/null
cmake --build build/windows -j "$jobs"
end "project build"

# The zips and the installer for users.
begin "packages"
bash scripts/windows-pack.sh
end "packages"
