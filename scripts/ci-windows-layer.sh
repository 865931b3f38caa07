#!/usr/bin/env bash
# Compiles the Windows-only layer and the report's flush and rename with the MinGW cross compiler,
# so that the code behind #ifdef _WIN32 keeps compiling on a Linux CI machine, and checks that the
# objects call the Windows functions they are there for. Needs g++-mingw-w64-x86-64; needs no Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

object="$out/platform.o"
x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror \
    -Isrc/app/include -c src/app/platform.cpp -o "$object"

imports=$(x86_64-w64-mingw32-nm "$object")
for function in GetConsoleWindow ShowWindow SetCurrentProcessExplicitAppUserModelID \
    SetConsoleOutputCP GetCommandLineW CommandLineToArgvW GetConsoleMode WriteConsoleW \
    SetConsoleCtrlHandler ShellExecuteExW; do
    if ! grep -q "__imp_${function}\$" <<<"$imports"; then
        echo "platform.cpp does not call ${function} when built for Windows" >&2
        exit 1
    fi
done
if ! grep -q "_isatty" <<<"$imports"; then
    echo "platform.cpp does not call _isatty when built for Windows" >&2
    exit 1
fi

sync_object="$out/thread_sync.o"
x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror \
    -Isrc/workbook/include -c src/workbook/thread_sync.cpp -o "$sync_object"
sync_imports=$(x86_64-w64-mingw32-nm "$sync_object")
for function in AcquireSRWLockExclusive ReleaseSRWLockExclusive SleepConditionVariableSRW \
    WakeAllConditionVariable; do
    # MinGW's headers declare some of these without dllimport.
    if ! grep -Eq " (__imp_)?${function}\$" <<<"$sync_imports"; then
        echo "thread_sync.cpp does not call ${function} when built for Windows" >&2
        exit 1
    fi
done

report_object="$out/report_file.o"
x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror \
    -Isrc/report -Isrc/report/include -Isrc/workbook/include -Isrc/analysis/include \
    -Isrc/xlsx_writer/include -c src/report/report_file.cpp -o "$report_object"
# The symbols are read whole first: grep -q stops reading early, and under pipefail nm's
# broken pipe would count as a missing call.
report_imports=$(x86_64-w64-mingw32-nm "$report_object")
for function in MoveFileExW FlushFileBuffers; do
    if ! grep -q "__imp_${function}\$" <<<"$report_imports"; then
        echo "report_file.cpp does not call ${function} when built for Windows" >&2
        exit 1
    fi
done
echo "Windows layer: compiles and calls its Windows functions"
