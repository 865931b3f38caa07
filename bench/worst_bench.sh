#!/usr/bin/env bash
# The hardest inputs for each stage, each run through yov-bench-stages: time and memory of
# every stage. Usage: bench/worst_bench.sh [ROWS]   (default 1000000, the rows of the largest
# cases; the others scale with it; long-texts-large needs about 2 GB of memory at the default).
# A case that runs past YOV_BENCH_TIMEOUT seconds (default 600) is stopped and shown as such.
# Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

N=${1:-1000000}
NEAR=$((N / 10000))
TIMEOUT=${YOV_BENCH_TIMEOUT:-600}
need_programs "$GENERATE" "$BIN/yov-bench-stages"
REPORT_DIR="$OUT_DIR/worst-report"

# name|generator arguments|what it stresses
# name|generator arguments|what it stresses. The one-article cases are smaller: every one of
# their report rows carries a listing of other pallets cut at a cell's 32,767 characters, so
# their report costs far more per row than any other input.
cases=(
    "one-article|--mode one-article --rows $((N / 10)) --pallets $((N / 100))|one article of 1000 boxes on $((N / 100)) pallets, 10 boxes each"
    "one-article-spread|--mode one-article --rows $((N / 200)) --pallets $((N / 200))|one article of 1000 boxes, one box on each of $((N / 200)) pallets"
    "one-article-near|--mode one-article --rows $((NEAR * 999)) --pallets $NEAR|one article of 1000 boxes on $NEAR pallets, each lacks one box"
    "many-pallets|--mode many-pallets --rows $N --pallets $((N / 10))|$((N / 10)) distinct pallets, sets of 2-8 boxes split over them"
    "long-texts|--mode long-texts --rows $((N / 333)) --text-length 30000|30,000 characters in every cell of $((N / 333)) rows"
    "long-texts-large|--mode long-texts --rows $((N / 50)) --text-length 30000|30,000 characters in every cell of $((N / 50)) rows: past the reader's bound on text held"
    "long-notes|--mode long-notes --rows $((N / 10)) --pallets 1000|$((N / 1000)) articles lacking 999 of 1000 boxes, 100 rows each"
    "many-articles|--mode many-articles --rows $N --pallets $((N / 40))|$N distinct articles"
)

stage() { awk -v n="$1" -v f="$3" '$1 == n { print $f; found = 1 } END { if (!found) print "-" }' "$2"; }
count() { awk -v n="$1" '$1 == "count" && $2 == n { print $3; found = 1 } END { if (!found) print "-" }' "$2"; }

lines=()
echo "Worst-input benchmark (yov-bench-stages per case; seconds and peak MB of each stage;"
echo "added = the stage's growth of resident memory over its start; peak = the largest stage"
echo "peak of resident memory; repeats: $REPEAT)"
echo
for case_line in "${cases[@]}"; do
    IFS='|' read -r name args what <<<"$case_line"
    echo "  $name: $what"
    file="$OUT_DIR/worst-$name-$(printf '%s' "$args" | cksum | cut -d ' ' -f 1).xlsx"
    # shellcheck disable=SC2086
    generated "$file" $args
    rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
    out="$OUT_DIR/worst-$name.out"
    measure "$out" timeout "$TIMEOUT" "$BIN/yov-bench-stages" "$file" --out "$REPORT_DIR" \
        2>"$out.err"
    rc=$?
    status=ok
    [ $rc -eq 124 ] && status="timeout ${TIMEOUT}s"
    [ $rc -ne 0 ] && [ $rc -ne 124 ] && status="failed: $(tail -n 1 "$out.err" | cut -c 1-110)"
    lines+=("$(printf '%-17s %8s %8s/%-7s %8s/%-7s %8s/%-7s %8s %8s %9s %11s  %s' "$name" \
        "$(count main_rows "$out")" \
        "$(stage read_main "$out" 2)" "$(stage read_main "$out" 4)" \
        "$(stage analyze "$out" 2)" "$(stage analyze "$out" 4)" \
        "$(stage report "$out" 2)" "$(stage report "$out" 4)" \
        "$WALL" "$(stage total "$out" 3)" "$(count entries "$out")" "$(count report_bytes "$out")" "$status")")
done
rm -rf "$REPORT_DIR"
echo
printf '%-17s %8s %17s %17s %17s %8s %8s %9s %11s  %s\n' case rows "read s/added MB" \
    "analyze s/added" "report s/added" wall_s peak_MB entries report_bytes status
printf '%s\n' "${lines[@]}"
echo
echo "Raw stage tables: $OUT_DIR/worst-<case>.out"
