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

python3 - "$linux_report" "$windows_report" <<'PY'
import re, sys, zipfile

def parts(path):
    with zipfile.ZipFile(path) as package:
        contents = {name: package.read(name) for name in package.namelist()}
    core = "docProps/core.xml"
    if core in contents:
        contents[core] = re.sub(rb"(<dcterms:(created|modified)[^>]*>)[^<]*", rb"\1",
                                contents[core])
    return contents

linux, windows = parts(sys.argv[1]), parts(sys.argv[2])
if list(linux) != list(windows):
    sys.exit(f"the reports hold different parts: {list(linux)} and {list(windows)}")
differing = [name for name in linux if linux[name] != windows[name]]
if differing:
    sys.exit("the reports differ in " + ", ".join(differing))
print(f"the Windows build's example report equals the Linux build's ({len(linux)} parts)")
PY
