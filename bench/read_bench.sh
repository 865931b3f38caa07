#!/usr/bin/env bash
# Reading a generated inventory into a table, beside what the same file costs otherwise:
# inflating its sheet part alone, the reader with expat reading the sheet (the tokenizer's
# fallback), and optionally an earlier build of the reader. Then the same rows as a CSV export,
# beside reading its bytes (cat) and the .xlsx read of the same rows.
# Usage: bench/read_bench.sh [ROWS]   (default 1000000; also measures ROWS/4 and ROWS/2)
#        bench/read_bench.sh --line-ends   (only the last part: CSV files of long records, one
#        ending its lines in CR alone, read on one core and on all)
# YOV_BENCH_BEFORE=BUILD_DIR adds the yov-bench-read of that build (say, of an earlier commit).
# Each figure is the median of YOV_BENCH_RUNS runs (default 3). Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

LINE_ENDS_ONLY=""
if [ "${1:-}" = --line-ends ]; then
    LINE_ENDS_ONLY=1
    shift
fi
TOP=${1:-1000000}
RUNS=${YOV_BENCH_RUNS:-3}
BEFORE=${YOV_BENCH_BEFORE:-}
need_programs "$GENERATE" "$BIN/yov-bench-read"
[ -z "$BEFORE" ] || need_programs "$BEFORE/bench/yov-bench-read"

# line_end_csv PATH MB COLUMNS EOL: about MB megabytes of 2,000-byte records of COLUMNS fields
# (the last one long) whose lines end in EOL, generated unless PATH is there already.
line_end_csv() {
    local path=$1 mb=$2 columns=$3 eol=$4
    [ -s "$path" ] && return
    awk -v mb="$mb" -v columns="$columns" -v eol="$eol" 'BEGIN {
        header = "Pallet;Artikelnr"; if (columns == 4) header = header ";RMA Box"
        printf "%s;Text%s", header, eol
        long = sprintf("%1970s", ""); gsub(/ /, "x", long)
        for (i = 0; i < mb * 1048576 / 2000; i++) {
            box = columns == 4 ? ";1/1" : ""
            printf "P%05d;10-%06d%s;%s%s", i % 9973, i, box, long, eol
        }
    }' >"$path"
}

# The CSV files of long records, on one core and on all.
line_end_figures() {
    echo
    echo "CSV line ends: 2,000-byte records read on one core (taskset -c 0) and on all"
    echo "  cr_only: 256 MB, lines ending in CR alone; long_fields: 128 MB, three columns, LF"
    echo "  target: all cores no slower than one"
    echo
    printf '%-12s %8s %9s %9s %7s %10s %10s\n' file size_MB one_s all_s all/one before_one before_all
    line_end_csv "$OUT_DIR/cr-only-256.csv" 256 4 '\r'
    line_end_csv "$OUT_DIR/long-fields-128.csv" 128 3 '\n'
    for name in cr_only long_fields; do
        file=$OUT_DIR/cr-only-256.csv
        [ "$name" = long_fields ] && file=$OUT_DIR/long-fields-128.csv
        measure_median "$RUNS" taskset -c 0 "$BIN/yov-bench-read" "$file"
        one=$WALL
        measure_median "$RUNS" "$BIN/yov-bench-read" "$file"
        all=$WALL
        before_one=-
        before_all=-
        if [ -n "$BEFORE" ]; then
            measure_median "$RUNS" taskset -c 0 "$BEFORE/bench/yov-bench-read" "$file"
            before_one=$WALL
            measure_median "$RUNS" "$BEFORE/bench/yov-bench-read" "$file"
            before_all=$WALL
        fi
        printf '%-12s %8s %9s %9s %7s %10s %10s\n' "$name" \
            "$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }')" "$one" "$all" \
            "$(ratio "$all" "$one")" "$before_one" "$before_all"
    done
}

if [ -n "$LINE_ENDS_ONLY" ]; then
    line_end_figures
    exit 0
fi

echo "Reading benchmark: yov-bench-read (read_excel_file), median of $RUNS runs each"
echo "  inflate  : unzip -p FILE xl/worksheets/sheet1.xml > /dev/null"
echo "  expat    : yov-bench-read --expat FILE (worksheet read by expat alone)"
[ -z "$BEFORE" ] || echo "  before   : $BEFORE/bench/yov-bench-read FILE"
echo "  targets  : read <= 2 x inflate, expat >= 4 x read at 1,000,000 rows"
echo
printf '%-7s %8s %7s %8s %9s %8s %8s %9s %9s %7s\n' \
    variant rows read_s peak_MB inflate_s expat_s before_s read/infl expat/read us/row
declare -A XLSX_READ
for variant in shared inline; do
    for rows in $((TOP / 4)) $((TOP / 2)) "$TOP"; do
        generate_mix "$rows" "$variant"
        file=$(mix_inventory "$rows" "$variant")
        measure_median "$RUNS" sh -c 'unzip -p "$1" xl/worksheets/sheet1.xml >/dev/null' sh "$file"
        inflate=$WALL
        measure_median "$RUNS" "$BIN/yov-bench-read" --expat "$file"
        expat=$WALL
        before=-
        if [ -n "$BEFORE" ]; then
            measure_median "$RUNS" "$BEFORE/bench/yov-bench-read" "$file"
            before=$WALL
        fi
        if ! measure_median "$RUNS" "$BIN/yov-bench-read" "$file"; then
            printf '%-7s %8s  read failed\n' "$variant" "$rows"
            continue
        fi
        [ "$variant" = shared ] && XLSX_READ[$rows]=$WALL
        printf '%-7s %8s %7s %8s %9s %8s %8s %9s %9s %7s\n' "$variant" "$rows" "$WALL" \
            "$PEAK_MB" "$inflate" "$expat" "$before" "$(ratio "$WALL" "$inflate")" \
            "$(ratio "$expat" "$WALL")" "$(per_row "$WALL" "$rows")"
    done
done

echo
echo "CSV: yov-bench-read on the same rows as a semicolon-separated export vs cat FILE > /dev/null"
echo "  targets  : read <= 15 x cat in at most 100 MB, and faster than the shared-strings .xlsx above"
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

line_end_figures
