#!/usr/bin/python3
"""Prints what an .xlsx holds, as openpyxl (an independent reader) sees it.

Usage: inspect_xlsx.py FILE.xlsx [--tsv] [--sheet NAME]

Default output is one JSON object:
  {"sheets": [names...], "active": name of the active sheet,
   "freeze": "A2" or null, "autofilter": "A1:G3" or null,   (the sheet)
   "widths": {"A": 12.7, ...},                               (the sheet, set widths only)
   "rows": [[cell, ...], ...]}                               (the sheet, rows 1..max_row)
where the sheet is the first one, or the one named by --sheet.
with every cell {"v": value, "t": "n"|"s"|"b"|"d"|"empty", "fill": null or
{"pattern": ..., "fg": "FF90EE90", "bg": "FF90EE90"}, "fmt": number format, "bold": bool}.
A date-time value is given as ISO text ("2024-01-31T12:00:00").

--tsv prints the same as lines for callers without a JSON parser:
  sheets<TAB>name<TAB>name...
  active<TAB>name
  freeze<TAB>A2            (or "-")
  autofilter<TAB>A1:G3     (or "-")
  width<TAB>A<TAB>12.7
  cell<TAB>A1<TAB>t<TAB>json value<TAB>pattern<TAB>fg<TAB>bg<TAB>fmt<TAB>bold(0/1)
with "-" for a missing fill part. Exit status 2 when the file cannot be read.
"""

import datetime
import json
import sys

try:
    import openpyxl
except ImportError:
    # A python3 from elsewhere on PATH (pyenv) does not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    import openpyxl


def color_rgb(color):
    if color is None:
        return None
    rgb = color.rgb
    return rgb if isinstance(rgb, str) else None


def cell_info(cell):
    value = cell.value
    if value is None:
        t = "empty"
    elif isinstance(value, bool):
        t = "b"
    elif isinstance(value, (int, float)):
        t = "n"
    elif isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        t = "d"
        value = value.isoformat()
    else:
        t = "s"
        value = str(value)
    fill = None
    if cell.fill is not None and cell.fill.fill_type is not None:
        fill = {"pattern": cell.fill.fill_type,
                "fg": color_rgb(cell.fill.fgColor),
                "bg": color_rgb(cell.fill.bgColor)}
    return {"v": value, "t": t, "fill": fill, "fmt": cell.number_format,
            "bold": bool(cell.font is not None and cell.font.b)}


def inspect(path, sheet=None):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0] if sheet is None else wb[sheet]
    widths = {}
    for letter, dim in ws.column_dimensions.items():
        if dim.customWidth or dim.width:
            # A column range (min..max) shares one dimension entry.
            for idx in range(dim.min or 1, (dim.max or dim.min or 1) + 1):
                widths[openpyxl.utils.get_column_letter(idx)] = dim.width
    rows = []
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
        rows.append([dict(cell_info(c), ref=c.coordinate) for c in row])
    return {"sheets": wb.sheetnames,
            "active": wb.active.title,
            "freeze": ws.freeze_panes,
            "autofilter": ws.auto_filter.ref,
            "widths": widths,
            "rows": rows}


def print_tsv(info):
    def part(x):
        return "-" if x is None else str(x)
    print("\t".join(["sheets"] + info["sheets"]))
    print("active\t" + info["active"])
    print("freeze\t" + part(info["freeze"]))
    print("autofilter\t" + part(info["autofilter"]))
    for letter, width in sorted(info["widths"].items(), key=lambda kv: (len(kv[0]), kv[0])):
        print("width\t%s\t%s" % (letter, width))
    for row in info["rows"]:
        for c in row:
            fill = c["fill"] or {}
            print("\t".join(["cell", c["ref"], c["t"], json.dumps(c["v"], ensure_ascii=False),
                             part(fill.get("pattern")), part(fill.get("fg")),
                             part(fill.get("bg")), c["fmt"], "1" if c["bold"] else "0"]))


def main(argv):
    sys.stdout.reconfigure(encoding="utf-8")
    args = argv[2:]
    tsv = "--tsv" in args
    if tsv:
        args.remove("--tsv")
    sheet = None
    if len(args) == 2 and args[0] == "--sheet":
        sheet = args[1]
        args = []
    if len(argv) < 2 or args:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        info = inspect(argv[1], sheet)
    except Exception as exc:  # noqa: BLE001 - any read failure is one answer for the caller
        print("cannot read %s: %s" % (argv[1], exc), file=sys.stderr)
        return 2
    if tsv:
        print_tsv(info)
    else:
        rows = info["rows"]
        for row in rows:
            for c in row:
                del c["ref"]
        json.dump(info, sys.stdout, ensure_ascii=False)
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
