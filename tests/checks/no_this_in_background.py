#!/usr/bin/env python3
"""Fails when a lambda handed to the background helpers (async::run, async::latest, async::task)
as its work can reach `this`: it captures `this` or `*this`, or captures by default
(`[=]`, `[&]`), which takes `this` silently as soon as the body names a member.

Work given by name (`auto work = [...]` earlier in the file) is checked too.
Usage: no_this_in_background.py PROJECT_DIR   (ctest runs it; app/ and host/ are checked)
"""
import os
import re
import sys

# Helper name -> position of the work argument.
WORK_ARG = {"async::run": 2, "async::latest": 3, "async::task": 3}
CALL = re.compile(r"\b(async::run|async::latest|async::task)\s*\(")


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


def captures_of(lambda_text):
    m = re.match(r"\s*\[([^\]]*)\]", lambda_text)
    return None if m is None else m.group(1)


def capture_fault(captures):
    parts = [p.strip() for p in captures.split(",") if p.strip()]
    for p in parts:
        if p in ("this", "*this"):
            return "captures " + p
        if p in ("=", "&"):
            return "captures by default [" + p + "] (list what the work needs)"
    return None


def check_text(text):
    """Faults as (line, message)."""
    clean = strip_comments_and_strings(text)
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
        work = args[index].strip()
        line = clean.count("\n", 0, m.start()) + 1
        captures = captures_of(work)
        if captures is None and re.fullmatch(r"[A-Za-z_]\w*", work):
            named = re.search(r"\b" + re.escape(work) + r"\s*=\s*(\[[^\]]*\])", clean[:m.start()])
            if named:
                captures = captures_of(named.group(1))
        if captures is None:
            continue
        fault = capture_fault(captures)
        if fault:
            faults.append((line, "%s work %s" % (m.group(1), fault)))
    return faults


def self_test():
    bad = [
        "async::run(Lane::Database, this, [this] { return m_x; }, [](int) {}, e);",
        "async::run(Lane::Files, this, [=] { return m_x; }, d, e);",
        "async::latest(Lane::Database, this, key, [&, q] { return q; }, d, e);",
        "async::task(Lane::Files, this, t, [*this](TaskControl&) {}, p, d, e);",
        "auto work = [this] { return 1; };\nasync::run(Lane::Files, this, work, d, e);",
    ]
    good = [
        "async::run(Lane::Database, this, [id] { return get(id); }, [this](int v) { use(v); }, "
        "[this](const QString& m) { fail(m); });",
        "async::run(Lane::Files, this, [p = m_path] { return read(p, \"this\"); }, d, e);",
        "// async::run(Lane::Files, this, [this] {}, d, e);",
        "async::latest(Lane::Database, this, QStringLiteral(\"k\"), [q] { return f(q, [](int) {}); },"
        " [this](X x) {}, e);",
    ]
    for s in bad:
        assert check_text(s), "missed: " + s
    for s in good:
        assert not check_text(s), "false alarm: " + s


def main(dirs):
    self_test()
    faults = 0
    for root_dir in dirs:
        for root, _, files in os.walk(root_dir):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for line, message in check_text(text):
                    print("%s:%d: %s" % (path, line, message))
                    faults += 1
    if faults:
        print("%d background lambda(s) can reach `this`; copy what the work needs instead." % faults)
        return 1
    print("no background lambda captures this")
    return 0


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    sys.exit(main([os.path.join(root, "app"), os.path.join(root, "host")]))
