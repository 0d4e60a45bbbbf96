#!/usr/bin/env python3
"""Fails where a test that starts threads lacks the label "tsan".

    check-tsan-labels.py --ctest CTEST --build BUILD_DIR [--label tsan]

The ThreadSanitizer stage runs only the tests labelled tsan
(cmake/TsanLabel.cmake). A test starts threads when a program it runs, its
command or a file named in its arguments (the zefcalc tool that a Python test
drives), calls into std::thread (the study's thread pool, or threads of its
own) or pthread_create: the program's dynamic symbols tell, whatever the
test's sources are. Only the project's own programs count (not the Python interpreter or
valgrind that runs them); tests whose program is not built yet are listed.
"""

import argparse
import json
import os
import subprocess
import sys

THREAD_SYMBOLS = ("_ZNSt6thread15_M_start_thread", "pthread_create")


def is_elf(path: str) -> bool:
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def programs(command: list, build: str) -> list:
    """The project's programs (ELF files of the build tree) that a test's command
    runs or names, as a whole argument or after '='; the Python interpreter or
    valgrind in front of them are the machine's, not the test's."""
    out = []
    for arg in command:
        for candidate in (arg, arg.partition("=")[2]):
            if candidate and os.path.isabs(candidate) and os.path.isfile(candidate) \
                    and os.path.realpath(candidate).startswith(build + os.sep) \
                    and is_elf(candidate) and candidate not in out:
                out.append(candidate)
    return out


_starts = {}


def starts_threads(program: str) -> bool:
    if program not in _starts:
        nm = subprocess.run(["nm", "-D", "--undefined-only", program],
                            capture_output=True, text=True)
        _starts[program] = any(s in nm.stdout for s in THREAD_SYMBOLS)
    return _starts[program]


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--ctest", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--label", default="tsan")
    a = ap.parse_args()
    build = os.path.realpath(a.build)
    shown = subprocess.run([a.ctest, "--show-only=json-v1"], cwd=a.build,
                           capture_output=True, text=True, check=True)
    tests = json.loads(shown.stdout)["tests"]
    missing, not_built = [], []
    for t in tests:
        if t["name"].endswith("_NOT_BUILT"):
            not_built.append(t["name"])
            continue
        labels = next((p["value"] for p in t.get("properties", []) if p["name"] == "LABELS"), [])
        threaded = [p for p in programs(t.get("command", []), build) if starts_threads(p)]
        if threaded and a.label not in labels:
            missing.append("%s (runs %s)" % (t["name"], ", ".join(os.path.basename(p) for p in threaded)))
    for name in not_built:
        print("not built, not checked: %s" % name, file=sys.stderr)
    if missing:
        print("tests that start threads without the label %r (cmake/TsanLabel.cmake):" % a.label,
              *missing, sep="\n  ", file=sys.stderr)
        return 1
    print("%d tests checked: every one that starts threads carries the label %r"
          % (len(tests) - len(not_built), a.label))
    return 0


if __name__ == "__main__":
    sys.exit(main())
