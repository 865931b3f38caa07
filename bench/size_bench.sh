#!/usr/bin/env bash
# The report's size on every shape of generated inventory: yov-analyze's report of each mode of
# yov-bench-generate, its members as written against the same members deflated by zlib level 6
# (Python's zlib, one stream per member), and the time of the run.
# Usage: bench/size_bench.sh [ROWS]   (default 300000 rows; long-texts has ROWS/100, one-article
# ROWS/3). Figures only; nothing is asserted.
set -uo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

ROWS=${1:-300000}
ANALYZE=$BUILD_DIR/src/cli/yov-analyze
need_programs "$GENERATE" "$ANALYZE"
REPORT_DIR="$OUT_DIR/size-report"

# name|generator arguments
shapes=(
    "mix|--rows $ROWS"
    "many-pallets|--mode many-pallets --rows $ROWS"
    "many-articles|--mode many-articles --rows $ROWS"
    "long-notes|--mode long-notes --rows $ROWS"
    "long-texts|--mode long-texts --rows $((ROWS / 100))"
    "one-article|--mode one-article --rows $((ROWS / 3))"
)

echo "Report size per shape (yov-analyze; members as written vs zlib level 6 of the same members)"
echo "  target: size <= 1.15 on every shape; repeats: $REPEAT (fastest wall time kept)"
echo
printf '%-14s %8s %8s %8s %12s %12s %7s\n' shape rows wall_s peak_MB report_bytes zlib6_bytes size
for shape in "${shapes[@]}"; do
    IFS='|' read -r name args <<<"$shape"
    file="$OUT_DIR/size-$name-$(printf '%s' "$args" | cksum | cut -d ' ' -f 1).xlsx"
    # shellcheck disable=SC2086
    generated "$file" $args
    rm -rf "$REPORT_DIR" && mkdir -p "$REPORT_DIR"
    if ! measure /dev/null "$ANALYZE" "$file" --out "$REPORT_DIR"; then
        printf '%-14s  yov-analyze failed\n' "$name"
        continue
    fi
    read -r stored level6 <<<"$(zip_sizes "$(find "$REPORT_DIR" -name '*.xlsx' | head -n 1)")"
    rows=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "--rows") print $(i + 1) }' <<<"$args")
    printf '%-14s %8s %8s %8s %12s %12s %7s\n' "$name" "$rows" "$WALL" "$PEAK_MB" "$stored" \
        "$level6" "$(ratio3 "$stored" "$level6")"
done
rm -rf "$REPORT_DIR"
