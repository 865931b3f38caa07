#!/usr/bin/env bash
# Usage: wine-qtest.sh PROGRAM [ARGUMENT...]. Runs a Qt Test program under Wine and prints its
# results. Under Wine, Qt Test's standard output does not reach a pipe, so the results are
# written to a file and printed from there. Exits with the program's status.
set -uo pipefail
results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$(dirname "$0")/wine-run.sh" "$1" -o "$results,txt" "${@:2}"
status=$?
cat "$results"
exit "$status"
