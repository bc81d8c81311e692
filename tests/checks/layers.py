#!/usr/bin/env python3
"""Checks the layer rules the compiler cannot see.

The data library does not link Qt Widgets, so `#include <QWidget>` in a repository already fails
to compile; this catches the rest: Qt UI modules named with their folder (<QtWidgets/QWidget>),
data files including the app's own UI headers, core including feature code other than records,
features reaching into each other's screens or into the shell, and the launcher (host/ outside
host/module/) including app code beyond the palette.
The folders of each layer are read from app/CMakeLists.txt, the one place that defines them.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
app = root / "app"
cmake = (app / "CMakeLists.txt").read_text()
ui_rule = re.compile(re.search(r'set\(TAVRIN_UI_FOLDERS "([^"]+)"\)', cmake).group(1))
data_rule = re.compile(re.search(r'set\(TAVRIN_DATA_FOLDERS "([^"]+)"\)', cmake).group(1))


def in_ui(rel):
    return bool(ui_rule.search(rel)) and not data_rule.search(rel)


qt_ui_module = re.compile(r'#\s*include\s*<(QtWidgets|QtPrintSupport|QtPdfWidgets|QtMultimediaWidgets|QtMultimedia)/')
local_include = re.compile(r'#\s*include\s*"([^"]+)"')
feature_of = re.compile(r"^features/([^/]+)/")

problems = []
for path in sorted(app.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    rel = path.relative_to(app).as_posix()
    is_ui = in_ui(rel)
    own_feature = feature_of.match(rel)
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"app/{rel}:{number}"
        if not is_ui and qt_ui_module.search(line):
            problems.append(f"{where}: a data file includes a Qt UI module: {line.strip()}")
        m = local_include.search(line)
        if not m:
            continue
        target = m.group(1)
        if "/" not in target:  # the file's own header
            continue
        if not is_ui and in_ui(target):
            problems.append(f"{where}: a data file includes a UI header: {target}")
        if rel.startswith("core/") and target.startswith("features/") and "/models/" not in target:
            problems.append(f"{where}: core includes feature code other than records: {target}")
        if own_feature and target.startswith("shell/"):
            problems.append(f"{where}: a feature includes the shell: {target}")
        other = feature_of.match(target)
        if own_feature and other and other.group(1) != own_feature.group(1) and "/screens/" in target:
            problems.append(f"{where}: a feature includes another feature's screen: {target}")

# The launcher links Qt Widgets alone so that its window comes up at once: outside host/module/
# it may include the header-only palette and nothing else of the app.
host = root / "host"
for path in sorted(host.rglob("*")):
    rel = path.relative_to(host).as_posix()
    if path.suffix not in (".h", ".cpp") or rel.startswith("module/"):
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = local_include.search(line)
        if m and "/" in m.group(1) and not m.group(1).startswith(("core/theme/palette/", "win32/")):
            problems.append(f"host/{rel}:{number}: the launcher includes app code: {m.group(1)}")

for p in problems:
    print(p)
print(f"layers: {len(problems)} problem(s)")
sys.exit(1 if problems else 0)
