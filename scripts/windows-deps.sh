#!/usr/bin/env bash
# Builds the libraries the Windows build links, as static libraries for x86_64 Windows: expat,
# libzip, minizip, libxlsxwriter, ISA-L, libdeflate and GoogleTest from their Debian source
# packages (the versions below), zlib from Debian's libz-mingw-w64-dev, and the allocator
# mimalloc from its source package. Installs them into a per-machine cache outside the clone, keyed by the
# versions, this script and the toolchain, so that a fresh clone does not build them again.
# Prints the time of each step. Does nothing when the cache holds them.
# With --prefix, only prints the folder they are (or would be) installed in.
set -euo pipefail
cd "$(dirname "$0")/.."

sources=(
    expat=2.5.0-1+deb12u2
    libzip=1.7.3-1
    minizip=1.1-8+deb12u1
    libxlsxwriter=1.1.4-2
    googletest=1.12.1-0.2
    libisal=2.30.0-5
    libdeflate=1.14-1
)

toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
jobs="${JOBS:-6}"
# Other versions, or another version of this script or the toolchain, go into another folder.
hash=$( (echo "${sources[*]}"; cat scripts/windows-deps.sh "$toolchain") | sha1sum | cut -c1-12)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/palletview"
prefix="$cache/windows-deps-$hash"
root="$cache/windows-deps-build-$hash"
stamp="$prefix/.built"
if [ "${1:-}" = --prefix ]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
# One build at a time on this machine; a second caller waits and then finds it done.
exec 9>"$cache/windows-deps-$hash.lock"
flock 9
[ -e "$stamp" ] && exit 0

source scripts/step-timer.sh

rm -rf "$root" "$prefix"
mkdir -p "$root/src" "$root/build" "$prefix"

begin "fetch sources (${sources[*]})"
bash scripts/deb-src-entries.sh "${sources[0]%%=*}" "${sources[0]#*=}"
# Fetched as the calling user into our folder; apt's sandbox user cannot write there.
(cd "$root/src" && apt-get source -qq "${sources[@]}" 2>&1 | grep -v -e unsandboxed -e '^dpkg-source: info' || true)
end "fetch sources"

src() {
    local name="${1%%=*}" version="${1#*=}"
    version="${version%-*}"
    echo "$root/src/$name-$version"
}

# Runs a step with its output in the step's log, which is shown when the step fails.
logged() {
    local log="$root/build/$1.log"
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-deps: failed: $* (log: $log)" >&2
        exit 1
    fi
}

cmake_configure() {
    local name="$1" source="$2"
    shift 2
    logged "$name" cmake -S "$source" -B "$root/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DYOV_WINDOWS_DEPS:PATH="$prefix" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include "$@"
}

cmake_install() {
    logged "$1" cmake --build "$root/build/$1" -j "$jobs"
    logged "$1" cmake --install "$root/build/$1"
}

cmake_build() {
    cmake_configure "$@"
    cmake_install "$1"
}

begin "expat"
cmake_configure expat "$(src "${sources[0]}")/expat" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
# Debian's security patches test "#if XML_DTD == 1", as the autotools build defines it; the
# CMake build defines the macro empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/; s/^#define XML_NS$/#define XML_NS 1/' \
    "$root/build/expat/expat_config.h"
cmake_install expat
end "expat"

begin "libzip"
# Windows' own cryptography (bcrypt) for the encryption methods; no other compression methods.
cmake_build libzip "$(src "${sources[1]}")" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
end "libzip"

begin "minizip"
minizip_src="$(src "${sources[2]}")"
(
    cd "$minizip_src"
    logged minizip autoreconf -fi
    mkdir -p "$root/build/minizip"
    cd "$root/build/minizip"
    logged minizip "$minizip_src/configure" --host=$host --prefix="$prefix" --disable-shared \
        --enable-static CC=$host-gcc-posix
    logged minizip make -j "$jobs"
    logged minizip make install
)
end "minizip"

begin "libxlsxwriter"
# Its minizip lookup reads the zlib version from zlib.h beside minizip's folder, where Debian's
# /usr/include has it.
ln -sf /usr/$host/include/zlib.h /usr/$host/include/zconf.h "$prefix/include/"
# The minizip above, not a second copy of it inside the library.
cmake_build libxlsxwriter "$(src "${sources[3]}")" -DUSE_SYSTEM_MINIZIP=ON -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF
end "libxlsxwriter"

begin "googletest"
cmake_build googletest "$(src "${sources[4]}")" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
end "googletest"

begin "libisal"
# Its own makefile knows the MinGW target; its assembly (nasm) is what makes it fast.
isal_src="$(src "${sources[5]}")"
isal_version="${sources[5]#*=}"
logged libisal make -C "$isal_src" -f Makefile.unx -j "$jobs" arch=mingw AS=nasm \
    CC=$host-gcc-posix AR=$host-ar lib
mkdir -p "$prefix/include/isa-l" "$prefix/lib/pkgconfig"
cp "$isal_src"/include/{crc,crc64,erasure_code,gf_vect_mul,igzip_lib,mem_routines,raid,types}.h \
    "$prefix/include/isa-l/"
cp "$isal_src/bin/isa-l.a" "$prefix/lib/libisal.a"
sed -e "s|@prefix@|$prefix|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${prefix}/lib|" \
    -e "s|@includedir@|\${prefix}/include|; s|@VERSION@|${isal_version%-*}|" \
    "$isal_src/libisal.pc.in" >"$prefix/lib/pkgconfig/libisal.pc"
end "libisal"

begin "libdeflate"
deflate_src="$(src "${sources[6]}")"
deflate_version="${sources[6]#*=}"
# Its makefile knows the MinGW target, for which it names the static library libdeflatestatic.lib.
logged libdeflate make -C "$deflate_src" -j "$jobs" CC=$host-gcc-posix AR=$host-ar \
    libdeflatestatic.lib
cp "$deflate_src/libdeflate.h" "$prefix/include/"
cp "$deflate_src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
sed -e "s|@PREFIX@|$prefix|; s|@INCDIR@|\${prefix}/include|; s|@LIBDIR@|\${prefix}/lib|" \
    -e "s|@VERSION@|${deflate_version%-*}|" "$deflate_src/libdeflate.pc.in" \
    >"$prefix/lib/pkgconfig/libdeflate.pc"
end "libdeflate"

begin "mimalloc"
# The allocator of the Windows build: msvcrt's malloc takes the one locked process heap, on which
# the reading, sorting and deflating threads would wait for each other. A step of its own with
# its own source package, so that it stays apart from the libraries above.
mimalloc_version=2.0.9+ds-2
(cd "$root/src" && apt-get source -qq "mimalloc=$mimalloc_version" 2>&1 |
    grep -v -e unsandboxed -e '^dpkg-source: info' || true)
cmake_build mimalloc "$root/src/mimalloc-${mimalloc_version%-*}" -DMI_BUILD_SHARED=OFF \
    -DMI_BUILD_OBJECT=OFF -DMI_BUILD_TESTS=OFF -DMI_OVERRIDE=OFF -DMI_INSTALL_TOPLEVEL=ON
end "mimalloc"

# A static link needs what the .pc files keep for shared ones: the libraries a library uses
# (Libs.private, minizip for libxlsxwriter) in Libs, and the macros that stop the headers from
# declaring DLL imports.
pc="$prefix/lib/pkgconfig"
fold_private_libs() {
    awk '/^Libs:/ { libs = $0; next }
         /^Libs.private:/ { sub(/^Libs.private:/, ""); private = private $0; next }
         { print }
         END { print libs private }' "$1" >"$1.new"
    mv "$1.new" "$1"
}
for file in "$pc"/*.pc; do
    fold_private_libs "$file"
done
sed -i 's/^Cflags: .*/& -DXML_STATIC/' "$pc/expat.pc"
sed -i 's/^Cflags: .*/& -DZIP_STATIC/' "$pc/libzip.pc"
sed -i 's/^Libs: .*-lxlsxwriter/& -lminizip/' "$pc/xlsxwriter.pc"

rm -rf "$root"
touch "$stamp"
