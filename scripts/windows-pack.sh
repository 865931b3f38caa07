#!/usr/bin/env bash
# The end of `make windows`: what Windows users get, from the programs in build/windows, into
# build/windows/dist:
#   yov-analyze-<version>-windows-x64.zip  the batch tool alone, with its README section
#   palletview-<version>-windows-x64.zip   the window, the batch tool, the icon and README.txt
#   palletview-<version>-setup.exe         the same files in an NSIS installer for the current
#                                          user (packaging/windows/palletview.nsi)
# Prints the path of each package it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
dist="$build/dist"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
batch_tool="$build/src/cli/yov-analyze.exe"
window="$build/src/app/gui/palletview.exe"
icon=src/app/gui/YOV.ico

# README.md's title and introduction and the sections named by their "## " headings, as text
# with Windows line ends, without the pictures, which the text cannot show.
user_readme() {
    printf '%s\n' "$@" |
        awk 'FNR == NR { wanted[$0] = 1; next }
             /^## / { started = 1; inside = ($0 in wanted) }
             (!started || inside) && !/^!\[/' - README.md |
        cat -s | sed 's/$/\r/'
}

# Zips the files of folder $1 into $2, the files at the top of the archive.
zip_folder() {
    rm -f "$2"
    (cd "$1" && zip -q -X "$OLDPWD/$2" -- *)
}

pack_batch_tool() {
    local stage="$dist/yov-analyze-$version-windows-x64"
    rm -rf "$stage"
    mkdir -p "$stage"
    x86_64-w64-mingw32-strip -o "$stage/yov-analyze.exe" "$batch_tool"
    awk '/^## / { inside = ($0 == "## The batch tool") } inside' README.md | sed 's/$/\r/' \
        >"$stage/README.txt"
    zip_folder "$stage" "$stage.zip"
    rm -rf "$stage"
    echo "$stage.zip"
}

# The window looks for YOV.ico beside itself: without it the window keeps Qt's icon and takes
# no taskbar identity of its own, so the icon travels with the programs.
pack_window() {
    local stage="$dist/palletview-$version-windows-x64"
    local installer="$dist/palletview-$version-setup.exe"
    rm -rf "$stage"
    mkdir -p "$stage"
    x86_64-w64-mingw32-strip -o "$stage/palletview.exe" "$window"
    x86_64-w64-mingw32-strip -o "$stage/yov-analyze.exe" "$batch_tool"
    cp "$icon" "$stage/YOV.ico"
    user_readme "## Installing on Windows" "## The window" "## The batch tool" \
        "## Input workbooks" >"$stage/README.txt"
    zip_folder "$stage" "$stage.zip"
    echo "$stage.zip"

    local quad="$version"
    while [ "$(tr -cd . <<<"$quad" | wc -c)" -lt 3 ]; do quad="$quad.0"; done
    makensis -V2 -NOCD "-DVERSION=$version" "-DVERSION_QUAD=$quad" "-DSTAGE=$stage" \
        "-DICON=$icon" "-DOUTFILE=$installer" packaging/windows/palletview.nsi
    rm -rf "$stage"
    echo "$installer"
}

for program in "$batch_tool" "$window"; do
    if [ ! -f "$program" ]; then
        echo "windows-pack: $program is not built" >&2
        exit 1
    fi
done
mkdir -p "$dist"
pack_batch_tool
pack_window
