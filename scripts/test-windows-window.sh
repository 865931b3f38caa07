#!/usr/bin/env bash
# The window program of the Windows build as a user works it, under Wine in a virtual X display
# with Windows' own platform plugin: the window opens, both workbooks are chosen by typing their
# paths into Wine's file dialogs, START ANALYSIS, the summary, Yes. The report in the Wine
# prefix's C:\temp\export must equal the Linux build's report of the same workbooks (time
# stamps aside), and the export folder must open. On the way it takes the picture of the window
# with both files chosen, build/windows/window-windows.png (docs/window-windows.png is a copy).
# Expects both builds (build/windows with the window, build/release). Every wait is bounded; the
# display and the prefix's Wine processes are ended however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

program=build/windows/src/app/gui/palletview.exe
linux=build/release/src/cli/yov-analyze
for file in "$program" "$linux"; do
    if [ ! -x "$file" ]; then
        echo "test-windows-window: $file is not built" >&2
        exit 1
    fi
done

export WINEPREFIX="${WINEPREFIX:-$PWD/build/windows/wineprefix}"
export WINEDEBUG=-all
title="YOV Trading Parts Analyzer v1.5 - Kelpo-Systems"
inputs=(examples/inventory.xlsx examples/stock_pile.xlsx)
export_folder="$WINEPREFIX/drive_c/temp/export"

work=$(mktemp -d)
xvfb=""
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "test-windows-window: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$work/screen.png" 2>/dev/null &&
        cp "$work/screen.png" build/windows/window-run-failure.png &&
        echo "test-windows-window: the screen: build/windows/window-run-failure.png" >&2
    exit 1
}

# xdotool matches names as regular expressions: the name $1 as one that matches it whole.
name_pattern() {
    printf '^%s$' "$(sed 's/[][().*+?^$|\\{}]/\\&/g' <<<"$1")"
}

# The first window whose name is $1, waited for up to $2 seconds.
window() {
    local deadline=$((SECONDS + $2)) id
    while [ $SECONDS -lt $deadline ]; do
        id=$(xdotool search --onlyvisible --name "$(name_pattern "$1")" 2>/dev/null |
            head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.2
    done
    fail "no window \"$1\" within $2 s"
}

# Waits up to $2 seconds until no window is named $1.
gone() {
    local deadline=$((SECONDS + $2))
    while xdotool search --onlyvisible --name "$(name_pattern "$1")" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "the window \"$1\" is still open after $2 s"
        sleep 0.2
    done
}

# Types the Windows path of a file of the clone into the open file dialog named $1.
choose() {
    local dialog
    dialog=$(window "$1" 30)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 20 "$(winepath -w "$PWD/$2")"
    xdotool key Return
    gone "$1" 30
}

# A display of our own: -displayfd takes the first free number, beside other users' displays.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

rm -rf "$export_folder"
# Wine processes of this prefix that started without a display (the suites') would keep the
# window off ours.
wineserver -k 2>/dev/null || true
wineserver -w
scripts/wine-run.sh "$program" >"$work/program.log" 2>&1 &
# Ended by the cleanup, without a word from the shell about it.
disown

main=$(window "$title" 60)
# The main Browse button has the focus when the window opens; Tab goes on to the stock one,
# START ANALYSIS and CLEAR ALL.
xdotool windowfocus --sync "$main"
xdotool key space
choose "Select Main Inventory Excel File" "${inputs[0]}"
xdotool windowfocus --sync "$main"
xdotool key Tab space
choose "Select Stock Pile Excel File (Optional)" "${inputs[1]}"
xdotool windowfocus --sync "$main"
xdotool key Tab
sleep 0.5
import -window "$main" build/windows/window-windows.png
xdotool key space

summary=$(window "Analysis Complete" 120)
xdotool windowfocus --sync "$summary"
xdotool key alt+y
gone "Analysis Complete" 30
# Wine's explorer shows the folder; its window is named after it.
window "export" 60 >/dev/null

reports=("$export_folder"/YOV_*_PalletView.xlsx)
[ ${#reports[@]} -eq 1 ] && [ -f "${reports[0]}" ] ||
    fail "not one report in $export_folder: ${reports[*]}"
linux_report=$("$linux" "${inputs[0]}" --stock "${inputs[1]}" --out "$work/linux" | tail -n 1)
python3 scripts/compare-reports.py "$linux_report" "${reports[0]}" ||
    fail "the window's report differs from the Linux build's"
echo "the window under Wine wrote the Linux build's report and opened C:\\temp\\export"
