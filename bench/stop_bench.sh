#!/usr/bin/env bash
# How soon a run stops, in every stage of a whole run on a generated inventory and stock pile:
# a stop asked of the run driver (as CLEAR ALL and closing the window do) and SIGINT to
# yov-analyze, one run per moment, every EVERY_MS milliseconds over the run; per stage the median
# and worst time until the run had stopped, and the progress each stage begins with.
# Usage: bench/stop_bench.sh [ROWS] [EVERY_MS]   (default 1000000 rows, stock ROWS/10, 100 ms).
# Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

ROWS=${1:-1000000}
EVERY=${2:-100}
ANALYZE=$BUILD_DIR/src/cli/yov-analyze
STOPS=$BIN/yov-bench-stops
need_programs "$GENERATE" "$ANALYZE" "$STOPS"
REPORT_DIR="$OUT_DIR/stop-report"

generate_mix_with_stock "$ROWS" $((ROWS / 10))
main=$(mix_inventory "$ROWS" shared)
stock=$(mix_stock "$ROWS" $((ROWS / 10)))

echo "== $ROWS rows + $((ROWS / 10)) stock rows, load: $(uptime | sed 's/.*load average: //')"
rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
"$STOPS" "$main" --stock "$stock" --out "$REPORT_DIR" --every "$EVERY" --analyze "$ANALYZE" 2>/dev/null
rm -rf "$REPORT_DIR"
