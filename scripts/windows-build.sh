#!/usr/bin/env bash
# `make windows`: the static libraries (scripts/windows-deps.sh) and Qt (scripts/windows-qt.sh),
# each built once per machine, then the libraries, yov-analyze, palletview and the test suites
# cross-built for x86_64 Windows into build/windows, then the zip to hand out. Prints the time of
# each step.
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

begin "dist zip"
# The program and the README's section on it, as text with Windows line ends.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
dist=build/windows/dist
stage="$dist/yov-analyze-$version-windows-x64"
zip_file="$stage.zip"
rm -rf "$stage" "$zip_file"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/yov-analyze.exe" build/windows/src/cli/yov-analyze.exe
awk '/^## / { inside = ($0 == "## The batch tool") } inside' README.md | sed 's/$/\r/' \
    >"$stage/README.txt"
(cd "$stage" && zip -q -X "../$(basename "$zip_file")" yov-analyze.exe README.txt)
rm -rf "$stage"
echo "$zip_file"
end "dist zip"
