#!/usr/bin/env python3
"""clang-tidy over the project's translation units, its result kept per unit.

    clang-tidy-cached.py BUILD_DIR FILE_REGEX CACHE_DIR JOBS [EXTRA_ARG...]

Runs clang-tidy (the checks of .clang-tidy) on every entry of
BUILD_DIR/compile_commands.json whose file matches FILE_REGEX, as
run-clang-tidy does, but skips a unit whose clean result is already in
CACHE_DIR. A unit's key is the hash of:
  - its preprocessed source with comments kept (clang -E -C with the unit's
    own flags), so a change to any header it includes, or to a NOLINT
    comment, analyses it again;
  - its compile flags and its path, both relative to the clone and the build
    tree, so that a clone in another folder finds the same keys;
  - clang-tidy's version, every .clang-tidy of the clone and EXTRA_ARGs.
Only clean results are kept: a unit with findings is analysed on every run.
Prints the findings and exits 1 if there are any.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

SKIP_DIRS = {".git", "build", "node_modules"}


def clang_tidy_configs(src: Path) -> bytes:
    """Every .clang-tidy of the clone, with its path below the clone."""
    out = []
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        if ".clang-tidy" in files:
            path = Path(root) / ".clang-tidy"
            out.append(str(path.relative_to(src)).encode() + b"\0" + path.read_bytes())
    return b"\0".join(out)


def unit_args(entry: dict) -> list:
    args = entry.get("arguments") or shlex.split(entry["command"])
    # A compiler launcher (ccache) in front of the compiler.
    while args and os.path.basename(args[0]) == "ccache":
        args = args[1:]
    return args


def preprocess_args(args: list, is_c: bool) -> list:
    """The unit's command as clang's preprocessor, comments kept, to stdout."""
    out = ["clang" if is_c else "clang++"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-Werror"):
            continue
        out.append(a)
    return out + ["-E", "-C", "-Wno-unknown-warning-option", "-o", "-"]


def main() -> int:
    build, regex, cache, jobs = Path(sys.argv[1]).resolve(), sys.argv[2], Path(sys.argv[3]), int(sys.argv[4])
    extra = sys.argv[5:]
    src = Path(__file__).resolve().parents[2]
    cache.mkdir(parents=True, exist_ok=True)
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True).stdout
    common = hashlib.sha256(version + b"\0" + clang_tidy_configs(src) + b"\0" + "\0".join(extra).encode()).digest()

    # The clone and the build tree, longest first, as placeholders.
    places = sorted({(str(build), b"@BUILD@"), (str(build.resolve()), b"@BUILD@"),
                     (str(src), b"@SRC@"), (os.path.realpath(src), b"@SRC@")},
                    key=lambda p: -len(p[0]))

    def normalise(data: bytes) -> bytes:
        for path, mark in places:
            data = data.replace(path.encode(), mark)
        return data

    file_re = re.compile(regex)
    units = [e for e in json.load(open(build / "compile_commands.json"))
             if file_re.search(e["file"])]

    def key(entry: dict) -> str:
        args = unit_args(entry)
        is_c = entry["file"].endswith(".c")
        pp = subprocess.run(preprocess_args(args, is_c), cwd=entry["directory"],
                            capture_output=True)
        if pp.returncode != 0:
            # Not preprocessable: no key, clang-tidy runs and reports it.
            return ""
        h = hashlib.sha256(common)
        h.update(normalise("\0".join(args + [entry["file"], entry["directory"]]).encode()))
        h.update(normalise(pp.stdout))
        return h.hexdigest()

    def analyse(entry: dict):
        k = key(entry)
        mark = cache / k[:2] / k if k else None
        if mark is not None and mark.exists():
            return entry["file"], True, None
        run = subprocess.run(["clang-tidy", "-p", str(build), "-quiet"]
                             + ["-extra-arg=" + a for a in extra] + [entry["file"]],
                             capture_output=True, text=True)
        if run.returncode == 0:
            if mark is not None:
                mark.parent.mkdir(exist_ok=True)
                mark.write_text(entry["file"] + "\n")
            return entry["file"], False, None
        return entry["file"], False, run.stdout + run.stderr

    hits, findings = 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, hit, output in pool.map(analyse, units):
            hits += hit
            if output is not None:
                findings.append((name, output))
    print("clang-tidy: %d translation units, %d clean results from the cache, %d analysed, %d with findings"
          % (len(units), hits, len(units) - hits, len(findings)), file=sys.stderr)
    for name, output in findings:
        lines = [l for l in output.splitlines() if re.search(r"(warning|error):", l)]
        print("\n".join(lines) if lines else output.strip(), file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
