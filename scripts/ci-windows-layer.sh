#!/usr/bin/env bash
# Compiles the Windows-only start-up layer with the MinGW cross compiler, so that the code behind
# #ifdef _WIN32 keeps compiling on a Linux CI machine, and checks that the object calls the three
# Windows functions it is there for. Needs g++-mingw-w64-x86-64; needs no Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

object="$out/platform.o"
x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror \
    -c src/app/platform.cpp -o "$object"

imports=$(x86_64-w64-mingw32-nm "$object")
for function in GetConsoleWindow ShowWindow SetCurrentProcessExplicitAppUserModelID \
    SetConsoleOutputCP GetCommandLineW CommandLineToArgvW; do
    if ! grep -q "__imp_${function}\$" <<<"$imports"; then
        echo "platform.cpp does not call ${function} when built for Windows" >&2
        exit 1
    fi
done
echo "Windows layer: compiles and calls its Windows functions"
