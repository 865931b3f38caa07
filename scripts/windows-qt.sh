#!/usr/bin/env bash
# Builds Qt for x86_64 Windows (static; Core, Gui, Widgets, Test; the windows and offscreen
# platform plugins) from Debian's qt6-base source package of the host's Qt version, whose moc, rcc
# and uic it uses, into a per-machine cache outside the clone, keyed by the version, the options,
# the patches and the compilers. Prints the time of each step. Does nothing when the cache holds
# that build. With --prefix, only prints the folder it is (or would be) installed in. Fails when
# the host has no qt6-base-dev-tools.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/step-timer.sh

# Qt's build takes all the memory a job can get; more jobs gain little on a shared machine.
jobs="${JOBS:-6}"
[ "$jobs" -gt 8 ] && jobs=8

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
# The compilers Qt is built with; the toolchain file's other settings are the project's.
compilers=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev)
# Under Wine the host's colour emoji font is bitmap-only: GetOutlineTextMetrics returns 0 for it
# and the GDI font engine reads metrics from a buffer nothing wrote, which crashes the program at
# start. The patch gives no engine for such a font, so that Qt falls back to another.
patches=(scripts/patches/qt-windows-font-engine-no-outline-metrics.patch)

options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_HOST_PATH=/usr
    # Debian keeps the host Qt's CMake packages in the multiarch folder.
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    # FEATURE_opengl=OFF alone leaves the dynamic OpenGL loader on.
    -DINPUT_opengl=no
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_glib=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_jpeg=OFF
    # The dfsg tarball has no src/3rdparty/wintab, which the tablet support includes.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF
    # Direct2D stays on: without it the DirectWrite font database that Gui needs is left out.
    -DFEATURE_direct2d=ON
)

hash=$( (echo "$version"; dpkg-query -W "${compilers[@]}"; printf '%s\n' "${options[@]}"
    cat "${patches[@]}") | sha1sum | cut -c1-12)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/palletview"
prefix="$cache/qt-mingw-$version-$hash"
if [ "${1:-}" = --prefix ]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
# One build at a time on this machine; a second caller waits and then finds it done.
exec 9>"$cache/qt-mingw-$hash.lock"
flock 9
[ -e "$prefix/.built" ] && exit 0

# The build tree (some 2.4 GB) is removed once Qt is installed; only the prefix stays.
work="$cache/qt-mingw-build-$hash"
rm -rf "$work" "$prefix"
mkdir -p "$work"

log="$work/build.log"
logged() {
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-qt: failed: $* (log: $log)" >&2
        exit 1
    fi
}

begin "Qt $version: fetch source"
bash scripts/deb-src-entries.sh qt6-base "$version"
(cd "$work" && apt-get source -qq "qt6-base=$version" 2>&1 |
    grep -v -e unsandboxed -e '^dpkg-source: info' || true)
source_dir="$work/qt6-base-${version%-*}"
for patch in "${patches[@]}"; do
    logged patch -d "$source_dir" -p1 -i "$PWD/$patch"
done
end "Qt $version: fetch source"

begin "Qt $version: configure"
logged cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}"
end "Qt $version: configure"

begin "Qt $version: build with $jobs jobs"
logged cmake --build "$work/build" -j "$jobs"
logged cmake --install "$work/build"
end "Qt $version: build with $jobs jobs"

rm -rf "$work"
touch "$prefix/.built"
