# shellcheck shell=bash
# Shared by the benchmark scripts (sourced, not run): where the programs and inputs are, and
# how a program is measured.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(dirname "$BENCH_DIR")
BUILD_DIR=${YOV_BUILD_DIR:-$REPO_DIR/build/release}
OUT_DIR=${YOV_BENCH_OUT:-$BENCH_DIR/out}
# Runs of each timed command; the fastest wall time and the largest peak are kept.
REPEAT=${YOV_BENCH_REPEAT:-1}
BIN=$BUILD_DIR/bench
GENERATE=$BIN/yov-bench-generate
mkdir -p "$OUT_DIR"

need_programs() {
    local p
    for p in "$@"; do
        if [ ! -x "$p" ]; then
            echo "missing $p" >&2
            echo "build first: cmake --preset release && cmake --build build/release --target yov-bench yov-analyze" >&2
            echo "(or point YOV_BUILD_DIR at another build folder)" >&2
            exit 1
        fi
    done
}

# measure STDOUT_FILE COMMAND...: runs the command REPEAT times; sets WALL (seconds, the
# fastest run) and PEAK_MB (largest maximum resident set); STDOUT_FILE gets the standard output
# of the fastest run. Gives the exit status of the last run.
measure() {
    local out=$1
    shift
    local usage run=/dev/null start end rc i wall peak
    usage=$(mktemp)
    [ "$out" = /dev/null ] || run=$(mktemp)
    WALL=""
    PEAK_MB=0
    for ((i = 0; i < REPEAT; i++)); do
        rc=0
        start=$(date +%s.%N)
        /usr/bin/time -v -o "$usage" "$@" >"$run" || rc=$?
        end=$(date +%s.%N)
        wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$usage")
        PEAK_MB=$(awk -v p="$PEAK_MB" -v x="${peak:-0}" 'BEGIN { print (x > p) ? x : p }')
        if [ -z "$WALL" ] || awk -v w="$WALL" -v x="$wall" 'BEGIN { exit !(x < w) }'; then
            WALL=$wall
            [ "$out" = /dev/null ] || cp "$run" "$out"
        fi
    done
    rm -f "$usage"
    [ "$run" = /dev/null ] || rm -f "$run"
    return $rc
}

# measure_median RUNS COMMAND...: runs the command RUNS times; sets WALL to the median wall
# time (seconds) and PEAK_MB to the largest maximum resident set. Gives the last exit status.
measure_median() {
    local runs=$1
    shift
    local usage start end rc=0 i walls=() peak
    usage=$(mktemp)
    PEAK_MB=0
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s.%N)
        /usr/bin/time -v -o "$usage" "$@" >/dev/null || rc=$?
        end=$(date +%s.%N)
        walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
        peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$usage")
        PEAK_MB=$(awk -v p="$PEAK_MB" -v x="${peak:-0}" 'BEGIN { print (x > p) ? x : p }')
    done
    rm -f "$usage"
    WALL=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{ w[NR] = $1 } END { print w[int((NR + 1) / 2)] }')
    return $rc
}

# ratio A B: A / B with two decimals, "-" when B is zero.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# ratio3 A B: A / B to three places, or "-".
ratio3() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }

# add A B...: the sum with three decimals.
add() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.3f", s }'; }

# per_row SECONDS ROWS: microseconds per row.
per_row() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.3f", s * 1e6 / n }'; }

# generated PATH ARGS...: generates PATH with the generator's ARGS unless it is there already and
# newer than the generator.
generated() {
    local path=$1
    shift
    if [ ! -s "$path" ] || [ "$GENERATE" -nt "$path" ]; then
        "$GENERATE" "$@" "$path" >&2 || { echo "generating $path failed" >&2; exit 1; }
    fi
}

# The mix inventory of N rows (shared or inline strings), and its stock pile of M rows.
mix_inventory() { echo "$OUT_DIR/inv-$1-$2.xlsx"; }
mix_stock() { echo "$OUT_DIR/stock-$1-$2.xlsx"; }

# The mix inventory of N rows as a semicolon-separated export (the same rows as the workbooks).
mix_csv() { echo "$OUT_DIR/inv-$1.csv"; }
generate_mix_csv() { generated "$(mix_csv "$1")" --rows "$1"; }

generate_mix() {
    local rows=$1 variant=$2 flag=()
    [ "$variant" = inline ] && flag=(--inline)
    generated "$(mix_inventory "$rows" "$variant")" --rows "$rows" "${flag[@]}"
}

generate_mix_with_stock() {
    local rows=$1 stock_rows=$2 inventory stock
    inventory=$(mix_inventory "$rows" shared)
    stock=$(mix_stock "$rows" "$stock_rows")
    if [ ! -s "$stock" ] || [ "$GENERATE" -nt "$stock" ]; then
        rm -f "$stock"
        "$GENERATE" --rows "$rows" --stock "$stock" --stock-rows "$stock_rows" "$inventory" >&2 ||
            { echo "generating $inventory failed" >&2; exit 1; }
    fi
}

# reading_floor FILE: sets FLOOR_SHEET (inflating the first sheet part plus one bare expat pass
# over it, seconds) and FLOOR_STRINGS (the same for the shared strings part; 0 without one).
# shellcheck disable=SC2034  # the figures are the function's results
reading_floor() {
    local file=$1 part xml seconds=() inflate
    for part in xl/worksheets/sheet1.xml xl/sharedStrings.xml; do
        if ! unzip -l "$file" "$part" >/dev/null 2>&1; then
            seconds+=(0 0)
            continue
        fi
        measure /dev/null unzip -p "$file" "$part"
        inflate=$WALL
        xml="$OUT_DIR/floor-part.xml"
        unzip -p "$file" "$part" >"$xml"
        measure /dev/null "$BIN/yov-bench-expat" "$xml"
        seconds+=("$inflate" "$WALL")
        rm -f "$xml"
    done
    INFLATE_SHEET=${seconds[0]}
    EXPAT_SHEET=${seconds[1]}
    FLOOR_SHEET=$(add "${seconds[0]}" "${seconds[1]}")
    FLOOR_STRINGS=$(add "${seconds[2]}" "${seconds[3]}")
}

# zip_sizes REPORT: the members' deflated bytes as stored, then the same members at zlib level 6.
zip_sizes() {
    python3 - "$1" <<'PY'
import sys, zipfile, zlib
stored = level6 = 0
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        stored += info.compress_size
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        with z.open(info) as member:
            while chunk := member.read(1 << 20):
                level6 += len(packer.compress(chunk))
        level6 += len(packer.flush())
print(stored, level6)
PY
}
