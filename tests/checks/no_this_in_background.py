#!/usr/bin/env python3
"""Fails when work handed to the background helpers (async::run, async::latest, async::task and
KervoDialog::submit) can reach the interface thread's objects from a lane thread:
  - it captures `this` or `*this`, under its own name or another (`[self = this]`);
  - it captures by default (`[=]`, `[&]`), which takes `this` silently as soon as the body
    names a member, or anything by reference (`[&x]`), which dangles once the caller returns;
  - it captures a widget pointer (a local, a member or a QPointer of a widget type);
  - it is `std::bind(..., this, ...)`.
Work given by name (`auto work = [...]` or `= std::bind(...)` earlier in the file) is checked too.
Widget types are Qt's (QWidget, QLabel, ... by name) and every class of app/ derived from one.
Usage: no_this_in_background.py PROJECT_DIR   (ctest runs it; app/ and host/ are checked)
"""
import os
import re
import sys

# Helper name -> position of the work argument (KervoDialog::submit runs its work on the database lane).
WORK_ARG = {"async::run": 2, "async::latest": 3, "async::task": 3, "submit": 1}
CALL = re.compile(r"\b(async::run|async::latest|async::task|submit)\s*\(")


def strip_comments_and_strings(text):
    """Blanks comments and string/char literals, keeping offsets and newlines."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == "R" and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            for k in range(i + 1, end):
                if out[k] != "\n":
                    out[k] = " "
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def split_args(text, start):
    """Top-level arguments of the call whose '(' is at text[start - 1]."""
    depth, args, cur_start, i = 0, [], start, start
    pairs = {"(": ")", "[": "]", "{": "}"}
    closers = set(pairs.values())
    while i < len(text):
        c = text[i]
        if c in pairs:
            depth += 1
        elif c in closers:
            if depth == 0:
                args.append(text[cur_start:i])
                return args
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[cur_start:i])
            cur_start = i + 1
        i += 1
    return args


def captures_of(work_text):
    m = re.match(r"\s*\[([^\]]*)\]", work_text)
    return None if m is None else m.group(1)


# Qt's widget classes by their names' endings; the project's own are found by derivation.
QT_WIDGET = re.compile(r"^Q\w*(?:Widget|Label|Button|Edit|Box|View|Dialog|Frame|Area|Bar|Menu|Slider|"
                       r"Splitter|Window|Wizard|Dial|Display)$")
DERIVES = re.compile(r"\bclass\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{")


def widget_types(texts):
    """Every widget class name: Qt's by name, then the project's classes derived from one."""
    bases = {}
    for text in texts:
        for m in DERIVES.finditer(text):
            bases.setdefault(m.group(1), set()).update(re.findall(r"\b(?:public|protected|private)\s+([\w:]+)",
                                                                    m.group(2)))
    known = {name for names in bases.values() for name in names if QT_WIDGET.match(name)}
    known |= {name for name in bases if QT_WIDGET.match(name)}
    grew = True
    while grew:
        grew = False
        for name, parents in bases.items():
            if name not in known and any(p.split("::")[-1] in known for p in parents):
                known.add(name)
                grew = True
    return known


def declared_widget(name, before, header, widgets):
    """Whether `name`, as last declared before the call (else as a member in the header), is a
    pointer to a widget or a QPointer of one."""
    decl = re.compile(r"\b([A-Za-z_]\w*)\s*(?:<\s*(?:const\s+)?([\w:]+)\s*>)?\s*(\*\s*)?(?:const\s+)?\b"
                      + re.escape(name) + r"\s*([=;{(,)])")
    last = None
    for last in decl.finditer(before):
        pass
    if last is None or last.group(1) in ("return", "else", "case", "throw", "delete"):
        last = None
        for last in decl.finditer(header):
            pass
        if last is None:
            return False
    kind, inner, star = last.group(1), last.group(2), last.group(3)
    if kind == "auto" and last.group(4) == "=":
        created = re.match(r"\s*new\s+([\w:]+)", before[last.end():] if last.string is before else "")
        return bool(created) and is_widget_type(created.group(1), widgets)
    if kind == "QPointer":
        return bool(inner) and is_widget_type(inner, widgets)
    return bool(star) and is_widget_type(kind, widgets)


def is_widget_type(name, widgets):
    name = name.split("::")[-1]
    return name in widgets or bool(QT_WIDGET.match(name))


def capture_fault(captures, is_widget):
    for part in (p.strip() for p in split_args(captures + ")", 0)):
        if not part:
            continue
        if part in ("this", "*this"):
            return "captures " + part
        if part == "=":
            return "captures by default [=] (list what the work needs)"
        if part.startswith("&"):
            return "captures by reference [%s] (copy what the work needs)" % part
        name, _, init = (x.strip() for x in part.partition("="))
        if init and re.search(r"\bthis\b", init):
            return "captures this as `%s`" % name
        source = init or name
        if re.fullmatch(r"[A-Za-z_]\w*", source) and is_widget(source):
            return "captures the widget pointer `%s`" % source
    return None


def work_fault(work, clean, before, is_widget):
    """Why `work` (an argument's text) may reach the interface thread, or None."""
    if re.match(r"\s*std::bind\s*\(", work):
        return "is std::bind(..., this)" if re.search(r"\bthis\b", work) else None
    captures = captures_of(work)
    if captures is None and re.fullmatch(r"[A-Za-z_]\w*", work):
        named = None
        for named in re.finditer(r"\b" + re.escape(work) + r"\s*=\s*(\[[^\]]*\]|std::bind\s*\()", before):
            pass
        if named is None:
            return None
        if named.group(1).startswith("std::bind"):
            args = split_args(clean, named.end())
            return "is std::bind(..., this)" if any(re.search(r"\bthis\b", a) for a in args) else None
        captures = captures_of(named.group(1))
    if captures is None:
        return None
    return capture_fault(captures, is_widget)


def check_text(text, widgets=frozenset(), header=""):
    """Faults as (line, message). `header` is the file's own header (its members' types)."""
    clean = strip_comments_and_strings(text)
    header = strip_comments_and_strings(header)
    faults = []
    for m in CALL.finditer(clean):
        # Skip the helpers' own declarations.
        before = clean[max(0, m.start() - 40):m.start()]
        if re.search(r"\b(void|auto)\s+$", before):
            continue
        args = split_args(clean, m.end())
        index = WORK_ARG[m.group(1)]
        if len(args) <= index:
            continue
        before = clean[:m.start()]
        fault = work_fault(args[index].strip(), clean, before,
                           lambda name: declared_widget(name, before, header, widgets))
        if fault:
            line = clean.count("\n", 0, m.start()) + 1
            faults.append((line, "%s work %s" % (m.group(1), fault)))
    return faults


def sources(dirs):
    for root_dir in dirs:
        for root, _, files in os.walk(root_dir):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(root, name)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main(dirs):
    paths = list(sources(dirs))
    texts = {path: read(path) for path in paths}
    widgets = widget_types(strip_comments_and_strings(t) for t in texts.values())
    faults = 0
    for path in paths:
        header = texts.get(os.path.splitext(path)[0] + ".h", "") if path.endswith(".cpp") else ""
        for line, message in check_text(texts[path], widgets, header):
            print("%s:%d: %s" % (path, line, message))
            faults += 1
    if faults:
        print("%d background work(s) can reach the interface thread; copy what the work needs instead." % faults)
        return 1
    print("no background work captures this, a widget or a reference")
    return 0


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    sys.exit(main([os.path.join(root, "app"), os.path.join(root, "host")]))
