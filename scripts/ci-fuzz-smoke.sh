#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each one for a short fixed time from the
# seed corpus; fails on any crash, leak, undefined behaviour, timeout or memory blow-up.
# FUZZ_SECONDS sets the time per target (60 by default).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"
shared_corpus="$root/../shared/corpus/xlsx"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs larger than the fuzzers' max_len would only be cut, so they stay out.
reader_seeds="$work/reader-seeds"
mkdir -p "$reader_seeds"
cp "$root"/fuzz/seeds/reader/* "$reader_seeds"/
if [ -d "$root/tests/workbook/fixtures/fuzz" ]; then
    find "$root/tests/workbook/fixtures/fuzz" -type f -size -128k -exec cp {} "$reader_seeds"/ \;
fi
if [ -d "$shared_corpus" ]; then
    find "$shared_corpus" -maxdepth 1 -type f -size -128k \
        \( -iname '*.xls*' -o -iname '*.ods' -o -iname '*.fods' \) -exec cp {} "$reader_seeds"/ \;
fi

# The sheet tokenizer's differential target starts from the worksheet parts of the same files.
sheet_seeds="$work/sheet-seeds"
mkdir -p "$sheet_seeds"
cp "$root"/fuzz/seeds/sheet_xml/* "$sheet_seeds"/
for book in "$reader_seeds"/*; do
    unzip -Z1 "$book" 2>/dev/null | grep -E '^xl/[a-z]+sheets/[^/]+\.xml$' | while read -r part; do
        unzip -p "$book" "$part" >"$sheet_seeds/part" 2>/dev/null || continue
        if [ -s "$sheet_seeds/part" ] && [ "$(stat -c %s "$sheet_seeds/part")" -lt 65536 ]; then
            mv "$sheet_seeds/part" "$sheet_seeds/$(sha1sum "$sheet_seeds/part" | cut -c1-40)"
        fi
    done || true  # a book without worksheet parts (or no zip at all) gives no seed
done
rm -f "$sheet_seeds/part"

status=0
run() {
    local target=$1 seeds=$2
    shift 2
    local corpus="$work/corpus-$target"
    mkdir -p "$corpus" "$work/artifacts"
    echo "== $target: ${seconds}s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$target-" "$@" "$corpus" "$seeds" \
        >"$work/$target.log" 2>&1; then
        echo "FAILED: $target"
        tail -n 60 "$work/$target.log"
        for artifact in "$work"/artifacts/"$target"-*; do
            [ -e "$artifact" ] || continue
            echo "input ($artifact) as base64:"
            base64 -w 0 "$artifact"
            echo
        done
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$target.log" || true
    fi
}

run fuzz_reader "$reader_seeds" -rss_limit_mb=2048 -timeout=10 -max_len=131072 \
    -dict="$root/fuzz/xlsx.dict"
run fuzz_analysis "$root/fuzz/seeds/analysis" -rss_limit_mb=2048 -timeout=10 -max_len=8192 \
    -len_control=0
run fuzz_box_labels "$root/fuzz/seeds/box_labels" -rss_limit_mb=2048 -timeout=10 -max_len=256
run fuzz_sheet_tables "$root/fuzz/seeds/sheet_tables" -rss_limit_mb=2048 -timeout=10 -max_len=512
run fuzz_csv "$root/fuzz/seeds/csv" -rss_limit_mb=2048 -timeout=10 -max_len=16384
run fuzz_sheet_xml "$sheet_seeds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
    -dict="$root/fuzz/sheet_xml.dict"

exit $status
