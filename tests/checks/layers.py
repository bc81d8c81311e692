#!/usr/bin/env python3
"""Checks the layer rules the compiler cannot see.

The data library does not link Qt Widgets, so `#include <QWidget>` in a repository already fails
to compile; this catches the rest: Qt UI modules named with their folder (<QtWidgets/QWidget>),
data files including the app's own UI headers, core including feature code other than records or
the shell, features reaching into each other's screens, widgets or dialogs or into the shell,
features depending on each other in a circle (products -> profit_sharing -> products), app
headers included as system headers (<core/...>) or by a relative climb ("../x.h"), and the
launcher (host/ outside host/module/) including app code beyond the palette.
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
angle_include = re.compile(r'#\s*include\s*<([^>]+)>')
app_roots = {p.name for p in app.iterdir()} if app.is_dir() else set()
feature_of = re.compile(r"^features/([^/]+)/")

problems = []
# Feature -> feature it includes -> the first place it does so: checked for circles at the end.
depends = {}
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
        angle = angle_include.search(line)
        if angle and angle.group(1).split("/")[0] in app_roots:
            problems.append(f"{where}: an app header included as a system header: <{angle.group(1)}>")
        m = local_include.search(line)
        if not m:
            continue
        target = m.group(1)
        if target.startswith("../") or "/../" in target:
            problems.append(f"{where}: a relative climb in an include (name it from app/): {target}")
            continue
        if "/" not in target:  # the file's own header
            continue
        if not is_ui and in_ui(target):
            problems.append(f"{where}: a data file includes a UI header: {target}")
        if rel.startswith("core/") and target.startswith("features/") and "/models/" not in target:
            problems.append(f"{where}: core includes feature code other than records: {target}")
        if rel.startswith("core/") and target.startswith("shell/"):
            problems.append(f"{where}: core includes the shell: {target}")
        if own_feature and target.startswith("shell/"):
            problems.append(f"{where}: a feature includes the shell: {target}")
        other = feature_of.match(target)
        if own_feature and other and other.group(1) != own_feature.group(1):
            depends.setdefault(own_feature.group(1), {}).setdefault(other.group(1), where)
        ui_part = re.search(r"/(screens|widgets|dialogs)/", target)
        if own_feature and other and other.group(1) != own_feature.group(1) and ui_part:
            problems.append(f"{where}: a feature includes another feature's {ui_part.group(1)} "
                            f"(reach it through a hook the shell installs): {target}")



def circles(graph):
    """Each group of features that reach one another (a strongly connected part, Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in graph.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


for group in circles(depends):
    edges = [f"{a} -> {b} ({depends[a][b]})" for a in group for b in sorted(depends[a]) if b in group]
    problems.append("features depend on each other in a circle: " + "; ".join(edges))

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
