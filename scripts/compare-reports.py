"""Usage: compare-reports.py LINUX_REPORT WINDOWS_REPORT. Exits 0 when the two report workbooks
hold the same parts with the same bytes, docProps/core.xml's time stamps aside; else says how
they differ and exits 1."""
import re
import sys
import zipfile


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
print(f"the Windows build's report equals the Linux build's ({len(linux)} parts)")
