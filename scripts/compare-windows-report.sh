#!/usr/bin/env bash
# Writes the example report with the Linux build and with the Windows build (under Wine) and
# checks that they hold the same parts with the same bytes, docProps/core.xml's time stamps
# aside.
set -euo pipefail
cd "$(dirname "$0")/.."

linux=build/release/src/cli/yov-analyze
windows=build/windows/src/cli/yov-analyze.exe
for program in "$linux" "$windows"; do
    if [ ! -x "$program" ]; then
        echo "compare-windows-report: $program is not built" >&2
        exit 1
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
inputs=(examples/inventory.xlsx --stock examples/stock_pile.xlsx)
linux_report=$("$linux" "${inputs[@]}" --out "$out/linux" | tail -n 1)
# The last line is the report's Windows path; the report is the one file in the folder.
scripts/wine-run.sh "$windows" "${inputs[@]}" --out "$out/windows" >/dev/null
windows_report=$(find "$out/windows" -name 'YOV_*_PalletView.xlsx')

python3 scripts/compare-reports.py "$linux_report" "$windows_report"
