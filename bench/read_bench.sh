#!/usr/bin/env bash
# Reading a generated inventory into a table, beside the floors measured on the same file:
# inflating its sheet part and one bare expat pass over the inflated XML.
# Usage: bench/read_bench.sh [ROWS]   (default 1000000; also measures ROWS/4 and ROWS/2)
# Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

TOP=${1:-1000000}
need_programs "$GENERATE" "$BIN/yov-bench-read" "$BIN/yov-bench-expat"

echo "Reading benchmark: yov-bench-read (read_excel_file) vs floor = inflate + expat"
echo "  floor    : unzip -p FILE xl/worksheets/sheet1.xml, then yov-bench-expat over that XML"
echo "  +strings : the same for xl/sharedStrings.xml, which a reader of shared strings also parses"
echo "  targets  : read <= 1.5 x floor, peak < 500 MB at 1,000,000 rows, linear in rows"
echo "  repeats  : $REPEAT (fastest wall time kept)"
echo
printf '%-7s %8s %8s %8s %9s %8s %8s %7s %9s %7s %7s\n' \
    variant rows read_s peak_MB inflate_s expat_s floor_s ratio strings_s ratio+s us/row
for variant in shared inline; do
    for rows in $((TOP / 4)) $((TOP / 2)) "$TOP"; do
        generate_mix "$rows" "$variant"
        file=$(mix_inventory "$rows" "$variant")
        reading_floor "$file"
        if ! measure "$OUT_DIR/read.out" "$BIN/yov-bench-read" "$file"; then
            printf '%-7s %8s  read failed\n' "$variant" "$rows"
            continue
        fi
        printf '%-7s %8s %8s %8s %9s %8s %8s %7s %9s %7s %7s\n' "$variant" "$rows" "$WALL" \
            "$PEAK_MB" "$INFLATE_SHEET" "$EXPAT_SHEET" "$FLOOR_SHEET" \
            "$(ratio "$WALL" "$FLOOR_SHEET")" "$FLOOR_STRINGS" \
            "$(ratio "$WALL" "$(add "$FLOOR_SHEET" "$FLOOR_STRINGS")")" "$(per_row "$WALL" "$rows")"
    done
done
