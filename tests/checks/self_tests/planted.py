"""Runs a check over a small planted source tree: the self-tests' shared part.

Each self-test plants a clean tree (which must pass) and then each fault alone on top of it
(each must fail, naming the planted file and line), so a check that stops seeing a fault fails.
"""
import pathlib
import subprocess
import sys
import tempfile

CHECKS = pathlib.Path(__file__).resolve().parents[1]
PROJECT = CHECKS.parents[1]


def run(check, files):
    """Writes `files` ({relative path: text}) into a fresh tree, runs checks/<check>.py over
    it and returns (exit code, output)."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, text in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        for folder in ("app", "host"):
            (root / folder).mkdir(exist_ok=True)
        done = subprocess.run([sys.executable, str(CHECKS / (check + ".py")), str(root)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def expect(check, clean, faults):
    """`clean`: the tree that must pass; `faults`: (name, {path: text}, expected words) each
    planted alone over `clean`, which must fail with the words in its output. Exits 1 with a
    list of what went wrong."""
    problems = []
    code, out = run(check, clean)
    if code != 0:
        problems.append("the clean tree fails:\n" + out)
    for name, planted, words in faults:
        code, out = run(check, {**clean, **planted})
        if code == 0:
            problems.append(f"missed: {name}\n{out}")
        elif not all(w in out for w in words):
            problems.append(f"{name}: the report does not say {words}:\n{out}")
    for p in problems:
        print(p)
    print(f"{check} self-test: {len(faults)} planted fault(s), {len(problems)} problem(s)")
    sys.exit(1 if problems else 0)
