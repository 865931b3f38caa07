#!/usr/bin/env bash
# The window during a whole run on a generated inventory and stock pile (offscreen, or the
# display in QT_QPA_PLATFORM): the longest gap between two handled timer events on the
# window's thread, per status shown; then CLEAR ALL in the middle of each stage and how long
# the run took to stop. Usage: bench/window_bench.sh [ROWS]   (default 1000000, stock ROWS/10).
# Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

ROWS=${1:-1000000}
WINDOW=$BIN/yov-bench-window
need_programs "$GENERATE" "$WINDOW"
# On the GUI tests' 1920x1080 desktop, which holds the window whole.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen:configfile=$BENCH_DIR/../tests/gui/screens/desktop.json}
REPORT_DIR="$OUT_DIR/window-report"

generate_mix_with_stock "$ROWS" $((ROWS / 10))
main=$(mix_inventory "$ROWS" shared)
stock=$(mix_stock "$ROWS" $((ROWS / 10)))

run_window() {
    rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
    # The run's own diagnostics go to standard output too; the figures follow them.
    "$WINDOW" "$main" --stock "$stock" --out "$REPORT_DIR" "$@" 2>/dev/null
}

echo "== whole run, $ROWS rows + $((ROWS / 10)) stock rows ($QT_QPA_PLATFORM)"
whole=$(run_window | sed -n '/^status shown/,$p')
echo "$whole"

# CLEAR ALL half way through each in-run stage, from the whole run's own stage times.
echo
echo "== CLEAR ALL in the middle of each stage"
stage=0
while read -r seconds; do
    stage=$((stage + 1))
    half=$(awk -v s="$seconds" 'BEGIN { printf "%.2f", s / 2 }')
    run_window --stop-in "$stage" --stop-after "$half" | grep -E '^(CLEAR ALL|stopped)'
    echo "files left in the export folder: $(ls -A "$REPORT_DIR" | wc -l)"
done < <(echo "$whole" | awk '/^(⏳|📦|🔍|📊)/ { print $(NF - 1) }')

# Late in the report stage, where the writer saves the workbook.
late=$(echo "$whole" | awk '/^📊/ { printf "%.2f", $(NF - 1) * 0.9 }')
echo "== CLEAR ALL at 90% of the report stage"
run_window --stop-in 4 --stop-after "$late" | grep -E '^(CLEAR ALL|stopped)'
echo "files left in the export folder: $(ls -A "$REPORT_DIR" | wc -l)"
rm -rf "$REPORT_DIR"
