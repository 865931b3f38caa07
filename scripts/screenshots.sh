#!/usr/bin/env bash
# Development only, not for CI: pictures for the documentation.
#   docs/window.png  the window as it opens, taken under a virtual X display (Xvfb)
#   docs/window-selected.png  the same window once the sample workbooks in examples/ are chosen
#   docs/summary.png  the summary dialog of the analysis of those workbooks
#   docs/report.png  the report of the sample workbooks in examples/, its sheet on one page
#   docs/moves.png  the same report's sheet Moves on one page
# Installs the extra packages it needs (a virtual display, screen capture, the Noto text and
# color emoji fonts, a spreadsheet program to print the report). Builds in BUILD_DIR (default
# build/release) with JOBS parallel jobs. `scripts/screenshots.sh window` remakes the three
# window pictures only, without the spreadsheet program; `scripts/screenshots.sh moves` the
# picture of the sheet Moves only.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}
ONLY=${1:-all}

packages=(xvfb x11-utils xdotool imagemagick fonts-noto-core fonts-noto-color-emoji)
[ "$ONLY" = window ] || packages+=(libreoffice-calc poppler-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f "$BUILD_DIR/build.ninja" ] || cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS" --target palletview yov-analyze
mkdir -p docs
work=$(mktemp -d)
# The summary names the export folder in the home folder: a short home of its own keeps the
# developer's name out of the picture and the report out of the developer's home.
demo_home=/tmp/yov-demo
trap 'rm -rf "$work" "$demo_home"' EXIT
mkdir -p "$demo_home"

# The window pictures, unless only the sheet Moves is asked for.
if [ "$ONLY" != moves ]; then
# The window: start the program on a virtual display, wait until its window is mapped, let it
# paint, capture that window alone. Then choose the two workbooks through the file dialogs from
# the keyboard (the main Browse button has the focus at start, the stock one is next) and
# capture it again; START ANALYSIS is next after that: press it with Return, capture the
# summary dialog and close it.
cat >"$work/capture.sh" <<'CAPTURE'
set -euo pipefail
program=$1 picture=$2 selected_picture=$3 summary_picture=$4 main=$5 stock=$6
title="YOV Trading Parts Analyzer v1.5 - Kelpo-Systems"
wait_for_window() {
    for _ in $(seq 150); do
        xwininfo -name "$1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    xwininfo -name "$1" | awk '/Window id:/ {print $4}'
}
QT_QPA_PLATFORM=xcb "$program" &
app=$!
window=$(wait_for_window "$title")
import -window "$window" "$picture"
choose() {
    xdotool key $1
    sleep 1.5
    xdotool type --delay 10 "$2"
    xdotool key Return
    sleep 1
}
xdotool windowfocus --sync "$window"
choose space "$main"
choose "Tab space" "$stock"
import -window "$window" "$selected_picture"
xdotool key Tab Return
summary=$(wait_for_window "Analysis Complete")
import -window "$summary" "$summary_picture"
xdotool key Escape
sleep 0.5
kill "$app"
CAPTURE
HOME="$demo_home" xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/capture.sh" \
    "$BUILD_DIR/src/app/gui/palletview" docs/window.png docs/window-selected.png \
    docs/summary.png "$PWD/examples/inventory.xlsx" "$PWD/examples/stock_pile.xlsx"

if [ "$ONLY" = window ]; then
    echo "wrote docs/window.png, docs/window-selected.png and docs/summary.png"
    exit 0
fi
fi

# The report: analyse the sample workbooks, print each sheet of the report as one page, take the
# page of PalletView and, for the work lists, the page of Moves.
"$BUILD_DIR/src/cli/yov-analyze" examples/inventory.xlsx --stock examples/stock_pile.xlsx \
    --out "$work/export" >/dev/null
report=$(ls "$work"/export/YOV_*_PalletView.xlsx | head -n 1)
HOME="$work" libreoffice --headless \
    --convert-to 'pdf:calc_pdf_Export:{"SinglePageSheets":{"type":"boolean","value":"true"}}' \
    --outdir "$work" "$report" >/dev/null
pdf="$work/$(basename "$report" .xlsx).pdf"
moves_page=$(unzip -p "$report" xl/workbook.xml | grep -o '<sheet name="[^"]*"' |
    grep -n '"Moves"$' | cut -d: -f1)
pdftoppm -png -r 80 -f "$moves_page" -l "$moves_page" -singlefile "$pdf" docs/moves
if [ "$ONLY" = moves ]; then
    echo "wrote docs/moves.png"
    exit 0
fi
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$pdf" docs/report
echo "wrote docs/window.png, docs/window-selected.png, docs/summary.png, docs/report.png and docs/moves.png"
