#!/usr/bin/env bash
# The deflate and inflate libraries side by side (yov-bench-codec) on one run's files: the
# report's sheet XML of a whole run (yov-analyze on the generated inventory and stock pile) and
# the inventory's main sheet part.
# Usage: bench/codec_bench.sh [ROWS] [MODE]   (default 1000000 inventory rows, stock pile
# ROWS/10; MODE another mode of yov-bench-generate, such as long-notes, without a stock pile).
# Figures only; nothing is asserted.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

ROWS=${1:-1000000}
ANALYZE=$BUILD_DIR/src/cli/yov-analyze
need_programs "$GENERATE" "$ANALYZE" "$BIN/yov-bench-codec"

MODE=${2:-mix}
report_dir="$OUT_DIR/codec-report"
report_xml="$OUT_DIR/codec-report-sheet.xml"
rm -rf "$report_dir" && mkdir -p "$report_dir"
if [ "$MODE" = mix ]; then
    generate_mix_with_stock "$ROWS" $((ROWS / 10))
    main=$(mix_inventory "$ROWS" shared)
    stock=$(mix_stock "$ROWS" $((ROWS / 10)))
    "$ANALYZE" "$main" --stock "$stock" --out "$report_dir" >/dev/null
else
    main="$OUT_DIR/codec-$MODE-$ROWS.xlsx"
    generated "$main" --mode "$MODE" --rows "$ROWS"
    "$ANALYZE" "$main" --out "$report_dir" >/dev/null
fi
unzip -p "$(find "$report_dir" -name '*.xlsx' | head -n 1)" xl/worksheets/sheet1.xml >"$report_xml"
rm -rf "$report_dir"
"$BIN/yov-bench-codec" "$report_xml" "$main" "${YOV_BENCH_RUNS:-3}"
rm -f "$report_xml"
