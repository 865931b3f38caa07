#!/usr/bin/env bash
# The naming rule of .clang-tidy over every source file under src/ and the src headers they
# include; fails on any warning. Needs a configured build folder for its compile commands
# (default build/release; YOV_BUILD_DIR selects another).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${YOV_BUILD_DIR:-build/release}"
if [[ ! -f "$build_dir/compile_commands.json" ]]; then
    echo "check-naming: no $build_dir/compile_commands.json; configure the build first" >&2
    exit 1
fi
tidy="$(command -v run-clang-tidy-14 || command -v run-clang-tidy)"
jobs="$(nproc)"
((jobs > 8)) && jobs=8

output="$("$tidy" -p "$build_dir" -j "$jobs" -quiet "$PWD/src/" 2>&1)" || true
warnings="$(grep -E '(warning|error):' <<<"$output" | sort -u || true)"
if [[ -n "$warnings" ]]; then
    echo "$warnings" >&2
    echo "check-naming: $(wc -l <<<"$warnings") naming problem(s)" >&2
    exit 1
fi
echo "check-naming: src/ follows the naming rule"
