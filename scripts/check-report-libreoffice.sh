#!/usr/bin/env bash
# Opens a report with LibreOffice (headless), converts each of its sheets to CSV and compares it
# with what openpyxl reads from the same sheet: the sheets' names, the row count, every text
# cell, and the numbers and date-times as LibreOffice shows them (15 significant digits, the
# cell's date format).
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
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false,-1' \
    --outdir "$work" "$work/report.xlsx" >"$work/soffice.log" 2>&1 ||
    { cat "$work/soffice.log" >&2; exit 1; }

# Every sheet becomes report-<sheet>.csv.
python3 - "$work/report.xlsx" "$work" <<'PY'
import csv, datetime, os, sys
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

workbook = openpyxl.load_workbook(sys.argv[1], read_only=True)
converted = sorted(f[len("report-"):-len(".csv")] for f in os.listdir(sys.argv[2])
                   if f.startswith("report-") and f.endswith(".csv"))
problems = 0
if converted != sorted(workbook.sheetnames):
    print("sheets: LibreOffice %r, openpyxl %r" % (converted, workbook.sheetnames))
    problems += 1
for name in workbook.sheetnames:
    path = os.path.join(sys.argv[2], "report-%s.csv" % name)
    if not os.path.exists(path):
        continue
    expected = [[shown(v) for v in row] for row in workbook[name].iter_rows(values_only=True)]
    with open(path, newline="", encoding="utf-8") as f:
        got = list(csv.reader(f))
    differ = 0
    if len(got) != len(expected):
        print("%s: rows: LibreOffice %d, openpyxl %d" % (name, len(got), len(expected)))
        differ += 1
    for r, (a, b) in enumerate(zip(got, expected), start=1):
        b = b + [""] * (len(a) - len(b))
        if a != b[:len(a)]:
            differ += 1
            if differ <= 10:
                print("%s: row %d differs:\n  LibreOffice %r\n  openpyxl    %r" % (name, r, a, b))
    print("%s: %d rows compared, %d differ" % (name, len(expected), differ))
    problems += differ
sys.exit(1 if problems else 0)
PY
