#!/usr/bin/env bash
# The Windows build of yov-analyze under Wine beside the Linux build, on the same generated
# inventory and stock pile as bench/e2e_bench.sh: wall time, CPU time (user + system), peak
# memory and the context switches the program asked for (its waits), each the median of
# YOV_BENCH_RUNS runs (default 3). The Wine figures count the program's process; wineserver
# runs beside it.
# Usage: bench/windows_bench.sh [ROWS]   (default 1000000 inventory rows, stock pile ROWS/10)
# `make windows` builds build/windows/src/cli/yov-analyze.exe (YOV_WINDOWS_BUILD_DIR selects
# another folder); YOV_BENCH_BEFORE=BUILD_DIR and YOV_BENCH_BEFORE_WINDOWS=BUILD_DIR add the
# programs of earlier builds. Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

ROWS=${1:-1000000}
RUNS=${YOV_BENCH_RUNS:-3}
WINDOWS_DIR=${YOV_WINDOWS_BUILD_DIR:-$REPO_DIR/build/windows}
LINUX=$BUILD_DIR/src/cli/yov-analyze
WINDOWS=$WINDOWS_DIR/src/cli/yov-analyze.exe
need_programs "$GENERATE" "$LINUX" "$WINDOWS"
command -v wine >/dev/null || { echo "wine is missing (scripts/setup.sh installs it)" >&2; exit 1; }
export WINEPREFIX=${WINEPREFIX:-$WINDOWS_DIR/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$WINEPREFIX"

stock_rows=$((ROWS / 10))
generate_mix_with_stock "$ROWS" "$stock_rows"
main=$(mix_inventory "$ROWS" shared)
stock=$(mix_stock "$ROWS" "$stock_rows")
REPORT_DIR="$OUT_DIR/windows-report"
# Wine's first start in a fresh prefix sets the prefix up, and a wineserver that is not yet
# running takes some half a second to start: neither is the program's time. The server is kept
# running while the benchmark lasts, and stopped at its end.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1' EXIT
wine "$WINDOWS" --version >/dev/null 2>&1

# run_median PROGRAM...: the program on the inventory RUNS times; sets WALL, CPU, PEAK_MB and
# WAITS (voluntary context switches) to the medians (the largest peak).
run_median() {
    local usage start end i walls=() cpus=() waits=() peak out=$REPORT_DIR
    usage=$(mktemp)
    PEAK_MB=0
    [ "$1" = wine ] && out="Z:${REPORT_DIR//\//\\}"
    for ((i = 0; i < RUNS; i++)); do
        rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
        start=$(date +%s.%N)
        /usr/bin/time -v -o "$usage" "$@" "$main" --stock "$stock" --out "$out" >/dev/null 2>&1 ||
            { echo "failed: $*" >&2; return 1; }
        end=$(date +%s.%N)
        walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
        cpus+=("$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 }
            END { printf "%.2f", u + s }' "$usage")")
        waits+=("$(awk -F': ' '/Voluntary context switches/ { print $2 }' "$usage")")
        peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$usage")
        PEAK_MB=$(awk -v p="$PEAK_MB" -v x="${peak:-0}" 'BEGIN { print (x > p) ? x : p }')
    done
    rm -f "$usage"
    median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    WALL=$(median "${walls[@]}")
    CPU=$(median "${cpus[@]}")
    WAITS=$(median "${waits[@]}")
}

lines=()
# line NAME PROGRAM...: measures the program and keeps its line; the first one measured is
# the Linux build that the others are set against.
line() {
    local name=$1
    shift
    run_median "$@" || return
    if [ -z "${LINUX_WALL:-}" ]; then
        LINUX_WALL=$WALL
        LINUX_CPU=$CPU
    fi
    lines+=("$(printf '%-16s %8s %8s %8s %9s %9s %9s' "$name" "$WALL" "$CPU" "$PEAK_MB" "$WAITS" \
        "$(ratio "$WALL" "$LINUX_WALL")" "$(ratio "$CPU" "$LINUX_CPU")")")
}

line linux "$LINUX"
line wine wine "$WINDOWS"
if [ -n "${YOV_BENCH_BEFORE:-}" ]; then
    line linux-before "$YOV_BENCH_BEFORE/src/cli/yov-analyze"
fi
if [ -n "${YOV_BENCH_BEFORE_WINDOWS:-}" ]; then
    line wine-before wine "$YOV_BENCH_BEFORE_WINDOWS/src/cli/yov-analyze.exe"
fi
rm -rf "$REPORT_DIR"

echo "Windows benchmark: yov-analyze MAIN --stock STOCK --out DIR, $ROWS rows and a $stock_rows-row"
echo "stock pile, the Linux build and the Windows build under Wine ($(wine --version)), medians of $RUNS"
echo "  targets: wine wall <= 1.5 x linux, wine CPU <= 2 x linux"
echo "  cpu_s = user + system; waits = voluntary context switches of the program's process"
echo
printf '%-16s %8s %8s %8s %9s %9s %9s\n' build wall_s cpu_s peak_MB waits wall/linux cpu/linux
printf '%s\n' "${lines[@]}"
