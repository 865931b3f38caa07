#!/usr/bin/env bash
# Opens a report with LibreOffice (headless), converts its first sheet to CSV and compares it with
# what openpyxl reads from the same file: the row count, every text cell, and the numbers and
# date-times as LibreOffice shows them (15 significant digits, the cell's date format).
# Usage: scripts/check-report-libreoffice.sh REPORT.xlsx   (needs soffice and python3-openpyxl)
set -euo pipefail

report=${1:?usage: scripts/check-report-libreoffice.sh REPORT.xlsx}
soffice=$(command -v soffice || true)
if [ -z "$soffice" ]; then
    echo "soffice not found: install LibreOffice (apt-get install libreoffice-calc) to run this check" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$report" "$work/report.xlsx"
"$soffice" --headless "-env:UserInstallation=file://$work/profile" \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$work" \
    "$work/report.xlsx" >"$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
[ -s "$work/report.csv" ] || { echo "LibreOffice wrote no CSV" >&2; cat "$work/soffice.log" >&2; exit 1; }

python3 - "$work/report.xlsx" "$work/report.csv" <<'PY'
import csv, datetime, sys
try:
    import openpyxl
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import openpyxl

def shown(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, (int, float)):
        text = "%.15G" % value
        return text.replace("E+", "E+0") if "E+" in text and len(text.split("E+")[1]) == 2 else text
    return str(value)

sheet = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
expected = [[shown(v) for v in row] for row in sheet.iter_rows(values_only=True)]
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    got = list(csv.reader(f))
problems = 0
if len(got) != len(expected):
    print("rows: LibreOffice %d, openpyxl %d" % (len(got), len(expected)))
    problems += 1
for r, (a, b) in enumerate(zip(got, expected), start=1):
    b = b + [""] * (len(a) - len(b))
    if a != b[:len(a)]:
        problems += 1
        if problems <= 10:
            print("row %d differs:\n  LibreOffice %r\n  openpyxl    %r" % (r, a, b))
print("%d rows compared, %d differ" % (len(expected), problems))
sys.exit(1 if problems else 0)
PY
