#!/usr/bin/env bash
# Usage: deb-src-entries.sh NAME VERSION. Makes sure `apt-get source NAME=VERSION` can fetch:
# apt-get source needs deb-src entries, and the machine's archive has only binary ones. Adds the
# same archives and suites as source entries, in a file of their own: from debian.sources
# (deb822), or from the deb lines of sources.list. Fails when neither is there.
set -euo pipefail
name="$1"
version="$2"
if apt-cache showsrc "$name" 2>/dev/null | grep -qx "Version: $version"; then
    exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
deb822=/etc/apt/sources.list.d/debian.sources
one_line=/etc/apt/sources.list
if [ -e "$deb822" ]; then
    sed 's/^Types:.*$/Types: deb-src/' "$deb822" |
        $sudo tee /etc/apt/sources.list.d/yov-deb-src.sources >/dev/null
elif grep -q '^deb ' "$one_line" 2>/dev/null; then
    sed -n 's/^deb /deb-src /p' "$one_line" |
        $sudo tee /etc/apt/sources.list.d/yov-deb-src.list >/dev/null
else
    echo "deb-src-entries: no $deb822 or deb lines in $one_line to take the archive from" >&2
    exit 1
fi
$sudo apt-get update -qq
