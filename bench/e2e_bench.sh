#!/usr/bin/env bash
# A whole batch run (yov-analyze) on a generated inventory and stock pile, its stages timed one
# by one (yov-bench-stages), beside the floors measured in the same run: reading both files
# (inflate + bare expat pass), a bare libxlsxwriter loop writing as many rows, and the report
# stage's own floors (formatting its sheet XML alone; single-threaded zlib level 6 over it).
# Usage: bench/e2e_bench.sh [ROWS]   (default 1000000 inventory rows, stock pile ROWS/10;
# also measures ROWS/4 and ROWS/2). Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

TOP=${1:-1000000}
ANALYZE=$BUILD_DIR/src/cli/yov-analyze
need_programs "$GENERATE" "$ANALYZE" "$BIN/yov-bench-stages" "$BIN/yov-bench-expat" \
    "$BIN/yov-bench-xlsxwriter"
# Builds from before the report's own writer have no report floor program; their lines show "-".
REPORT_FLOOR=$BIN/yov-bench-report-floor
REPORT_DIR="$OUT_DIR/e2e-report"

# stage NAME FILE: the seconds (or, with a third argument 4, the added MB) of a stage line.
stage() { awk -v n="$1" -v f="${3:-2}" '$1 == n { print $f; found = 1 } END { if (!found) print 0 }' "$2"; }
count() { awk -v n="$1" '$1 == "count" && $2 == n { print $3 }' "$2"; }

sizes=($((TOP / 4)) $((TOP / 2)) "$TOP")
whole_lines=()
stage_lines=()
floor_lines=()
report_lines=()
previous_rows=""
previous_wall=""
for rows in "${sizes[@]}"; do
    stock_rows=$((rows / 10))
    generate_mix_with_stock "$rows" "$stock_rows"
    main=$(mix_inventory "$rows" shared)
    stock=$(mix_stock "$rows" "$stock_rows")

    rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
    if ! measure "$OUT_DIR/analyze.out" "$ANALYZE" "$main" --stock "$stock" --out "$REPORT_DIR"; then
        whole_lines+=("$(printf '%8s %7s  yov-analyze failed (see %s)' "$rows" "$stock_rows" "$OUT_DIR/analyze.out")")
        continue
    fi
    whole=$WALL
    whole_peak=$PEAK_MB
    read -r members_stored members_level6 <<<"$(zip_sizes "$(find "$REPORT_DIR" -name '*.xlsx' | head -n 1)")"
    rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"

    measure "$OUT_DIR/stages.out" "$BIN/yov-bench-stages" "$main" --stock "$stock" --out "$REPORT_DIR"
    s=$OUT_DIR/stages.out
    # The stage timer restarts the kernel's peak count per stage, so its own figure is the one.
    stages_peak=$(stage total "$s" 3)
    report_rows=$(count report_rows "$s")

    reading_floor "$main"
    main_sheet=$FLOOR_SHEET
    main_strings=$FLOOR_STRINGS
    reading_floor "$stock"
    stock_sheet=$FLOOR_SHEET
    stock_strings=$FLOOR_STRINGS
    measure /dev/null "$BIN/yov-bench-xlsxwriter" "${report_rows:-$rows}" "$OUT_DIR/floor-write.xlsx"
    write=$WALL
    rm -f "$OUT_DIR/floor-write.xlsx"
    floor=$(add "$main_sheet" "$stock_sheet" "$write")
    report=$(stage report "$s")
    if [ -x "$REPORT_FLOOR" ] && "$REPORT_FLOOR" "$main" --stock "$stock" >"$OUT_DIR/report-floor.out"; then
        r=$OUT_DIR/report-floor.out
        value() { awk -v n="$1" '$1 == n { print $2 }' "$r"; }
        report_floor=$(value floor)
        report_lines+=("$(printf '%8s %9s %9s %7s %9s %9s %7s %10s %9s %10s %7s' "$rows" \
            "$(value format)" "$(value zlib6_one_thread)" "$(value threads)" "$report_floor" \
            "$report" "$(ratio "$report" "$report_floor")" "$(value xml_bytes)" \
            "$members_stored" "$members_level6" "$(ratio3 "$members_stored" "$members_level6")")")
    else
        report_lines+=("$(printf '%8s %9s %9s %7s %9s %9s %7s %10s %9s %10s %7s' "$rows" - - - - \
            "$report" - - "$members_stored" "$members_level6" \
            "$(ratio3 "$members_stored" "$members_level6")")")
    fi
    floor_all=$(add "$floor" "$main_strings" "$stock_strings")

    growth="-"
    if [ -n "$previous_rows" ]; then
        # Doubling the rows of an n log n cost multiplies it by 2 log(2n) / log(n).
        growth=$(awk -v a="$previous_wall" -v b="$whole" -v m="$previous_rows" -v n="$rows" \
            'BEGIN { printf "%.2f (n log n: %.2f)", b / a, n * log(n) / (m * log(m)) }')
    fi
    previous_rows=$rows
    previous_wall=$whole

    whole_lines+=("$(printf '%8s %7s %8s %8s %7s %9s  %s' "$rows" "$stock_rows" "$whole" \
        "$whole_peak" "$(per_row "$whole" "$rows")" "$(count entries "$s")" "$growth")")
    stage_lines+=("$(printf '%8s %9s %9s %9s %9s %9s %9s %9s %8s' "$rows" \
        "$(stage read_main "$s")" "$(stage detect_main "$s")" "$(stage read_stock "$s")" \
        "$(stage load_stock "$s")" "$(stage analyze "$s")" "$(stage report "$s")" \
        "$(stage total "$s")" "$stages_peak")")
    floor_lines+=("$(printf '%8s %9s %9s %9s %9s %8s %7s %9s %7s' "$rows" "$main_sheet" \
        "$stock_sheet" "$write" "$floor" "$whole" "$(ratio "$whole" "$floor")" "$floor_all" \
        "$(ratio "$whole" "$floor_all")")")
done
rm -rf "$REPORT_DIR"

echo "End-to-end benchmark: yov-analyze MAIN --stock STOCK --out DIR (shared strings, as Excel saves)"
echo "  targets: whole run <= floor F (last table) on all cores and on two, peak <= 200 MB at"
echo "  1,000,000 rows, n log n growth; repeats: $REPEAT (fastest wall time kept)"
echo
echo "Whole run (wall: date +%s.%N; peak: /usr/bin/time -v)"
printf '%8s %7s %8s %8s %7s %9s  %s\n' rows stock wall_s peak_MB us/row entries "growth vs previous size"
printf '%s\n' "${whole_lines[@]}"
echo
echo "Stages (yov-bench-stages: the run's core calls in order, seconds; peak of the whole process)"
printf '%8s %9s %9s %9s %9s %9s %9s %9s %8s\n' rows read_main detect read_stock load_stock \
    analyze report total peak_MB
printf '%s\n' "${stage_lines[@]}"
echo
echo "Floors (seconds): reading = inflate sheet1.xml + bare expat pass; write = bare libxlsxwriter"
echo "loop, constant memory, 7 filled cells per report row; +strings adds the shared strings parts"
printf '%8s %9s %9s %9s %9s %8s %7s %9s %7s\n' rows read_main read_stock write floor whole ratio \
    floor+s ratio+s
printf '%s\n' "${floor_lines[@]}"
echo
echo "Report stage floors (yov-bench-report-floor, seconds): format = PalletView's sheet XML"
echo "(xml_bytes) made and thrown away; zlib6 = single-threaded zlib level 6 over it; floor ="
echo "format + zlib6 / threads. Size: the report's members as written (xlsx_bytes) against the"
echo "same members at zlib level 6 (zlib6_bytes); size = xlsx_bytes / zlib6_bytes"
echo "  targets: report <= 1.5 x floor, size <= 1.15"
printf '%8s %9s %9s %7s %9s %9s %7s %10s %9s %10s %7s\n' rows format zlib6 threads floor report \
    ratio xml_bytes xlsx_bytes zlib6_bytes size
printf '%s\n' "${report_lines[@]}"

# Floor F at the largest size: inflating the main sheet part plus deflating the report's sheet
# XML with pigz -6, on all cores (8 pigz threads) and on two (taskset -c 0,1, 2 pigz threads),
# beside the whole run on as many cores. Medians of YOV_BENCH_RUNS runs (default 3).
RUNS=${YOV_BENCH_RUNS:-3}
main=$(mix_inventory "$TOP" shared)
stock=$(mix_stock "$TOP" $((TOP / 10)))
rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
if "$ANALYZE" "$main" --stock "$stock" --out "$REPORT_DIR" >/dev/null; then
    report_file=$(find "$REPORT_DIR" -name '*.xlsx' | head -n 1)
    report_xml="$OUT_DIR/floor-report-sheet.xml"
    unzip -p "$report_file" xl/worksheets/sheet1.xml >"$report_xml"
    measure_median "$RUNS" unzip -p "$main" xl/worksheets/sheet1.xml
    inflate=$WALL
    echo
    echo "Floor F (seconds, medians of $RUNS): inflate = unzip -p MAIN sheet1.xml; deflate = pigz -6"
    echo "over the report's sheet XML ($(stat -c %s "$report_xml") bytes); whole = yov-analyze"
    printf '%8s %9s %9s %9s %9s %8s %7s\n' cores inflate deflate F whole peak_MB ratio
    for cores in all 2; do
        if [ "$cores" = all ]; then
            pin=()
            pigz_threads=8
        else
            pin=(taskset -c 0,1)
            pigz_threads=2
        fi
        measure_median "$RUNS" "${pin[@]}" pigz -6 -p "$pigz_threads" -k -c "$report_xml"
        deflate=$WALL
        rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
        measure_median "$RUNS" "${pin[@]}" "$ANALYZE" "$main" --stock "$stock" --out "$REPORT_DIR"
        f=$(add "$inflate" "$deflate")
        printf '%8s %9s %9s %9s %9s %8s %7s\n' "$cores" "$inflate" "$deflate" "$f" "$WALL" \
            "$PEAK_MB" "$(ratio "$WALL" "$f")"
    done
    rm -f "$report_xml"
fi
rm -rf "$REPORT_DIR"
