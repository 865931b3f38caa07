#!/usr/bin/env bash
# Reading a generated inventory into a table, beside the floors measured on the same file:
# inflating its sheet part and one bare expat pass over the inflated XML. Then the same rows as a
# CSV export, beside reading its bytes (cat) and the .xlsx read of the same rows.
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
declare -A XLSX_READ
for variant in shared inline; do
    for rows in $((TOP / 4)) $((TOP / 2)) "$TOP"; do
        generate_mix "$rows" "$variant"
        file=$(mix_inventory "$rows" "$variant")
        reading_floor "$file"
        if ! measure "$OUT_DIR/read.out" "$BIN/yov-bench-read" "$file"; then
            printf '%-7s %8s  read failed\n' "$variant" "$rows"
            continue
        fi
        [ "$variant" = shared ] && XLSX_READ[$rows]=$WALL
        printf '%-7s %8s %8s %8s %9s %8s %8s %7s %9s %7s %7s\n' "$variant" "$rows" "$WALL" \
            "$PEAK_MB" "$INFLATE_SHEET" "$EXPAT_SHEET" "$FLOOR_SHEET" \
            "$(ratio "$WALL" "$FLOOR_SHEET")" "$FLOOR_STRINGS" \
            "$(ratio "$WALL" "$(add "$FLOOR_SHEET" "$FLOOR_STRINGS")")" "$(per_row "$WALL" "$rows")"
    done
done

echo
echo "CSV: yov-bench-read on the same rows as a semicolon-separated export vs cat FILE > /dev/null"
echo "  targets  : read <= 3 x cat, and faster than reading the shared-strings .xlsx above"
echo
printf '%-7s %8s %8s %8s %8s %8s %7s %8s %7s %7s\n' \
    variant rows size_MB read_s peak_MB cat_s ratio xlsx_s vs_xlsx us/row
for rows in $((TOP / 4)) $((TOP / 2)) "$TOP"; do
    generate_mix_csv "$rows"
    file=$(mix_csv "$rows")
    measure /dev/null cat "$file"
    cat_s=$WALL
    if ! measure "$OUT_DIR/read.out" "$BIN/yov-bench-read" "$file"; then
        printf '%-7s %8s  read failed\n' csv "$rows"
        continue
    fi
    xlsx=${XLSX_READ[$rows]:-0}
    printf '%-7s %8s %8s %8s %8s %8s %7s %8s %7s %7s\n' csv "$rows" \
        "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }')" "$WALL" \
        "$PEAK_MB" "$cat_s" "$(ratio "$WALL" "$cat_s")" "$xlsx" "$(ratio "$WALL" "$xlsx")" \
        "$(per_row "$WALL" "$rows")"
done
