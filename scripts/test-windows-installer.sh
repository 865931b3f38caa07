#!/usr/bin/env bash
# The installer as a user meets it, under Wine in a fresh prefix of its own
# (build/windows/installer-prefix): installed silently, its files, Start menu entry and entry in
# the list of apps checked, the installed batch tool run on the sample workbooks, the window
# started from the Start menu entry on a virtual display (Xvfb) and closed, then uninstalled
# silently with nothing of it left. Every step has a time bound. Expects `make windows` to have
# written the installer and the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/step-timer.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
installer="build/windows/dist/palletview-$version-setup.exe"
zip_file="build/windows/dist/palletview-$version-windows-x64.zip"
for file in "$installer" "$zip_file"; do
    if [ ! -f "$file" ]; then
        echo "test-windows-installer: $file is not built (make windows)" >&2
        exit 1
    fi
done

export WINEPREFIX="$PWD/build/windows/installer-prefix"
export WINEDEBUG=-all
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\PalletView'
scratch=$(mktemp -d)
xvfb_pid=""
finish() {
    timeout 30 wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT

fail() {
    echo "test-windows-installer: $*" >&2
    exit 1
}

wine_bounded() {
    local seconds="$1"
    shift
    timeout "$seconds" scripts/wine-run.sh "$@"
}

# A Windows environment variable as a path on this side.
windows_folder() {
    local value
    value=$(wine_bounded 30 cmd /c "echo %$1%" | tr -d '\r')
    winepath -u "$value" 2>/dev/null | sed 's:/$::'
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    while ! "$@"; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

absent() { [ ! -e "$1" ]; }

begin "fresh Wine prefix for the installer"
rm -rf "$WINEPREFIX"
wine_bounded 120 wineboot --init >/dev/null 2>&1
timeout 60 wineserver -w
end "fresh Wine prefix for the installer"

begin "silent install"
wine_bounded 120 "$installer" /S || fail "the installer ended with status $?"
timeout 60 wineserver -w
programs=$(windows_folder LOCALAPPDATA)/Programs
install_dir="$programs/PalletView"
shortcut="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/PalletView.lnk"
install_dir_windows=$(winepath -w "$install_dir" 2>/dev/null)
end "silent install"

begin "installed files, Start menu entry, list of apps"
mkdir "$scratch/zip"
unzip -q "$zip_file" -d "$scratch/zip"
expected=$( (cd "$scratch/zip" && ls; echo uninstall.exe) | sort)
found=$( (cd "$install_dir" && ls) | sort) || fail "nothing installed in $install_dir"
[ "$found" = "$expected" ] ||
    fail "$install_dir holds $(tr '\n' ' ' <<<"$found"), not $(tr '\n' ' ' <<<"$expected")"
for file in "$scratch"/zip/*; do
    cmp -s "$file" "$install_dir/$(basename "$file")" ||
        fail "the installed $(basename "$file") differs from the zip's"
done
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
grep -aqF "$install_dir_windows\\palletview.exe" "$shortcut" ||
    fail "the Start menu entry does not start $install_dir_windows\\palletview.exe"

wine_bounded 30 reg query "$uninstall_key" | tr -d '\r' >"$scratch/key" ||
    fail "no key $uninstall_key"
value_of() { awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }' "$scratch/key"; }
check_value() {
    [ "$(value_of "$1")" = "$2" ] || fail "$1 is \"$(value_of "$1")\", not \"$2\""
}
check_value DisplayName "PalletView"
check_value DisplayVersion "$version"
check_value DisplayIcon "$install_dir_windows\\palletview.exe,0"
check_value Publisher "Kelpo-Systems"
check_value InstallLocation "$install_dir_windows"
check_value UninstallString "\"$install_dir_windows\\uninstall.exe\""
check_value QuietUninstallString "\"$install_dir_windows\\uninstall.exe\" /S"
check_value NoModify 0x1
check_value NoRepair 0x1
# In KiB, as the list of apps shows it: within a KiB of what the files take.
size_kib=$(($(value_of EstimatedSize)))
files_kib=$(($(du -cb "$install_dir"/* | tail -n 1 | cut -f 1) / 1024))
difference=$((size_kib - files_kib))
[ "${difference#-}" -le 1 ] ||
    fail "EstimatedSize is $size_kib KiB, the files take $files_kib KiB"
end "installed files, Start menu entry, list of apps"

begin "the installed yov-analyze.exe on the sample workbooks"
out_windows='C:\installer-test\export'
wine_bounded 120 "$install_dir/yov-analyze.exe" "$(winepath -w examples/inventory.xlsx)" \
    --stock "$(winepath -w examples/stock_pile.xlsx)" --out "$out_windows" \
    >"$scratch/analysis.txt" || fail "yov-analyze.exe ended with status $?"
report_windows=$(tail -n 1 "$scratch/analysis.txt" | tr -d '\r')
report=$(winepath -u "$report_windows" 2>/dev/null)
case "$report_windows" in
    "$out_windows"\\YOV_*_PalletView.xlsx) ;;
    *) fail "the last line is not a report in $out_windows: $report_windows" ;;
esac
[ -s "$report" ] || fail "no report at $report_windows"
echo "$report_windows"
end "the installed yov-analyze.exe on the sample workbooks"

begin "PalletView from the Start menu"
# The program carries Qt's windows platform alone, so it needs a display, here a virtual one;
# its window, found by its title, is what shows that it started (a Qt that fails to start shows
# only a message box).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_until 30 test -s "$scratch/display" || fail "Xvfb did not start"
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY
# Wine's desktop process of the earlier steps had no display; the next one has.
timeout 60 wineserver -w
wine_bounded 30 start /unix "$shortcut" || fail "the Start menu entry did not start, status $?"
title='YOV Trading Parts Analyzer v1.5 - Kelpo-Systems'
window_shown() { xdotool search --name "^$title\$" >/dev/null 2>&1; }
window_gone() { ! window_shown; }
wait_until 60 window_shown || fail "no window \"$title\" within 60 s"
sleep 1
window_shown || fail "the window \"$title\" closed by itself"
# Closed as a user closes it; the program has to end by itself.
wine_bounded 30 taskkill /im palletview.exe >/dev/null || fail "taskkill failed, status $?"
wait_until 30 window_gone || fail "the window is still open 30 s after it was asked to close"
timeout 60 wineserver -w || fail "a program of the prefix is still running 60 s after the window closed"
end "PalletView from the Start menu"

begin "silent uninstall"
# The uninstaller runs a copy of itself from %TEMP% and ends at once; the copy removes the
# folder, the uninstaller included.
wine_bounded 60 "$install_dir/uninstall.exe" /S || fail "the uninstaller ended with status $?"
wait_until 60 absent "$install_dir" || fail "$install_dir is still there after 60 s: $(ls "$install_dir")"
timeout 60 wineserver -w
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
! wine_bounded 30 reg query "$uninstall_key" >/dev/null 2>&1 || fail "$uninstall_key is still there"
end "silent uninstall"
echo "the installer installs, its programs run, and the uninstaller leaves nothing of them"
