#!/usr/bin/env python3
"""Malformed inputs for the zefcalc command-line tool.

Every case, batch file or option below is wrong in some way. Each must end
with exit code 2 and a message on standard error that names the file (or the
option), within the time limit: never a crash, a sanitizer report, an
uncaught exception or a hang. The files are made at run time in a scratch
directory, the 10 MB lines among them.

    malformed_test.py --zefcalc PATH --examples DIR [--timeout S] GROUP...
    GROUP: case, batch, options (default: all)
"""

import argparse
import os
import subprocess
import sys
import tempfile

MB10 = 10 * 1000 * 1000
CRASH_MARKS = ("Sanitizer", "runtime error:", "terminate called", "Segmentation fault",
               "core dumped", "Assertion", "std::bad_alloc")
LONG_MESSAGE = 64 * 1024  # a huge value must not be echoed in full

BATCH_HEADER = ("tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
                "manningN,period,perimeter,unitSystem,relationSet")
BATCH_ROW = "0.5,0.05,100,5e6,0.1,1.0,500,0.03,44712,50,SI,0"


def replace_key(text, key, line):
    """The case file with the line of `key` replaced by `line` (appended when absent)."""
    out, done = [], False
    for old in text.split(b"\n"):
        name = old.split(b"=", 1)[0].strip()
        if name == key.encode():
            if not done:
                out.append(line.encode() if isinstance(line, str) else line)
                done = True
            continue
        out.append(old)
    if not done:
        out.append(line.encode() if isinstance(line, str) else line)
    return b"\n".join(out) + b"\n"


def cut_after(text, marker):
    """The file truncated right after the first occurrence of marker."""
    i = text.index(marker)
    return text[: i + len(marker)]


def case_files(base, mode):
    """(name, bytes) of malformed case files, for `zefcalc <mode>`."""
    size_key = "areaScale" if mode == "sweep" else "area"
    other_key = "area" if mode == "sweep" else "areaScale"
    yield "empty", b""
    yield "only-a-comment", b"# no keys at all\n"
    yield "truncated-after-equals", cut_after(base, b"tideAmp =")
    yield "truncated-in-string", cut_after(base, b'unitSystem = "S')
    yield "truncated-in-key", cut_after(base, b"channelLen")
    yield "binary-bytes", bytes(range(256)) * 64
    yield "nul-bytes", base.replace(b"\n", b"\0\n", 3)
    yield "invalid-utf8", replace_key(base, "unitSystem", b'unitSystem = "\xff\xfeSI"')
    yield "utf16", base.decode("utf-8").encode("utf-16")
    yield "long-line-key", base + b"k" * MB10 + b" = 1\n"
    yield "long-line-number", replace_key(base, "tideAmp", b"tideAmp = 0." + b"0" * MB10 + b"5")
    yield "long-line-string", replace_key(base, "unitSystem", b'unitSystem = "' + b"S" * MB10 + b'"')
    yield "long-line-garbage", b"x" * MB10
    yield "long-line-no-newline", base + b"# " + b"c" * MB10 + b"\ntideAmp = 0.5"
    yield "deep-nesting", base + b"nest = " + b"[" * 100000 + b"\n"
    yield "duplicate-key", base + b"tideAmp = 0.5\n"
    yield "duplicate-key-other-spelling", base + b"tide_amp = 0.5\n"
    yield "overflow-int64", replace_key(base, "relationSet", "relationSet = 99999999999999999999")
    yield "overflow-int32", replace_key(base, "relationSet", "relationSet = 4294967296")
    yield "overflow-int32-negative", replace_key(base, "relationSet", "relationSet = -2147483649")
    yield "overflow-hex", replace_key(base, "relationSet", "relationSet = 0xFFFFFFFFFF")
    yield "overflow-float", replace_key(base, "tideAmp2", "tideAmp2 = 1e999")
    yield "underflow-float", replace_key(base, "tideAmp", "tideAmp = 1e-400")
    yield "no-finite-answer", replace_key(replace_key(replace_key(
        base, "manningN", "manningN = 0"), "lossEntry", "lossEntry = 0"), "lossExit", "lossExit = 0")
    yield "nan", replace_key(base, "tideAmp", "tideAmp = nan")
    yield "infinity", replace_key(base, "perimeter", "perimeter = inf")
    yield "negative", replace_key(base, "manningN", "manningN = -0.03")
    yield "zero-period", replace_key(base, "period", "period = 0")
    yield "wrong-type-string", replace_key(base, "tideAmp", 'tideAmp = "half a metre"')
    yield "wrong-type-bool", replace_key(base, "tideAmp", "tideAmp = true")
    yield "wrong-type-array", replace_key(base, "tideAmp", "tideAmp = [0.5, 0.05]")
    yield "wrong-type-inline-table", replace_key(base, "tideAmp", "tideAmp = { value = 0.5 }")
    yield "wrong-type-table", replace_key(base, "tideAmp", "") + b"[tideAmp]\nvalue = 0.5\n"
    yield "wrong-type-date", replace_key(base, "period", "period = 1979-05-27")
    yield "fractional-relation-set", replace_key(base, "relationSet", "relationSet = 0.5")
    yield "unknown-unit-name", replace_key(base, "unitSystem", 'unitSystem = "furlongs"')
    yield "unknown-unit-number", replace_key(base, "unitSystem", "unitSystem = 3")
    yield "unknown-unit-negative", replace_key(base, "unitSystem", "unitSystem = -1")
    yield "unit-wrong-type", replace_key(base, "unitSystem", "unitSystem = true")
    yield "unknown-key", base + b"tidalAmp = 0.5\n"
    # The other mode's area key in place of the own one (beside it, a file
    # serves both a section and a sweep).
    yield "other-mode-key", replace_key(base, size_key, other_key + " = 300")
    yield "missing-key", replace_key(base, size_key, "")
    yield "custom-relation-without-coefficients", replace_key(base, "relationSet", "relationSet = 7")


def batch_files():
    """(name, bytes) of malformed batch files."""
    head, row = BATCH_HEADER.encode(), BATCH_ROW.encode()
    yield "empty", b""
    yield "blank-lines-only", b"\n\n\r\n"
    yield "header-only-truncated", head[:40]
    yield "truncated-row", head + b"\n" + row[:17]
    yield "too-many-fields", head + b"\n" + row + b",1,2\n"
    yield "binary-bytes", bytes(range(256)) * 64
    yield "nul-in-field", head + b"\n" + row.replace(b"0.05", b"0.0\x005") + b"\n"
    yield "binary-row", head + b"\n" + bytes(range(1, 256)) + b"\n"
    yield "long-line-number", head + b"\n" + b"9" * MB10 + row[row.index(b","):] + b"\n"
    yield "long-line-header", b"h" * MB10 + b"\n" + row + b"\n"
    yield "long-line-quoted", head + b'\n"' + b"q" * MB10 + b'"' + row[row.index(b","):] + b"\n"
    yield "unclosed-quote", head + b'\n"0.5,0.05,100\n'
    yield "text-after-quote", head + b'\n"0.5"x' + row[row.index(b","):] + b"\n"
    yield "duplicate-column", head + b",tideAmp\n" + row + b",0.5\n"
    yield "duplicate-column-other-spelling", head + b",tide_amp\n" + row + b",0.5\n"
    # A column that is no input name is passed through; one that looks like
    # a missing input is named in the message.
    yield "lookalike-column", head.replace(b"tideAmp,", b"Tide_Amp,", 1) + b"\n" + row + b"\n"
    yield "no-finite-answer", head + b"\n" + row.replace(b"0.1,1.0,500,0.03", b"0,0,500,0") + b"\n"
    yield "missing-column", head.replace(b",manningN", b"") + b"\n" + row.replace(b",0.03", b"") + b"\n"
    yield "overflow-float", head + b"\n" + row.replace(b"5e6", b"1e999") + b"\n"
    yield "overflow-int32", head + b"\n" + row[: row.rindex(b",")] + b",4294967296\n"
    yield "overflow-int64", head + b"\n" + row[: row.rindex(b",")] + b",99999999999999999999\n"
    yield "wrong-type", head + b"\n" + row.replace(b"0.03", b"rough") + b"\n"
    yield "unknown-unit", head + b"\n" + row.replace(b"SI", b"furlongs") + b"\n"
    yield "nan", head + b"\n" + row.replace(b"44712", b"nan") + b"\n"
    yield "one-bad-row-among-good", head + b"\n" + row + b"\n" + row.replace(b"100", b"-100") + b"\n" + row + b"\n"


def option_cases(example, ok_batch):
    """(name, argv) of malformed command lines."""
    yield "no-subcommand", []
    yield "unknown-subcommand", ["bogus"]
    yield "no-case-file", ["sweep"]
    yield "unknown-option", ["sweep", example, "--bogus"]
    yield "set-not-a-number", ["sweep", example, "--set", "tideAmp=abc"]
    yield "set-empty-value", ["sweep", example, "--set", "tideAmp="]
    yield "set-no-equals", ["sweep", example, "--set", "tideAmp"]
    yield "set-empty-key", ["sweep", example, "--set", "=5"]
    yield "set-unknown-key", ["sweep", example, "--set", "tidalAmp=1"]
    yield "set-overflow", ["sweep", example, "--set", "relationSet=1e400"]
    yield "set-long-value", ["sweep", example, "--set", "tideAmp=" + "7" * 100000]
    yield "bad-format", ["sweep", example, "--format", "xml"]
    yield "missing-case-file", ["sweep", "/nonexistent/case.toml"]
    yield "case-file-is-a-directory", ["sweep", os.path.dirname(example)], ["directory"]
    yield "batch-file-is-a-directory", ["batch", os.path.dirname(example)], ["directory"]
    yield "missing-batch-file", ["batch", "/nonexistent/cases.csv"]
    yield "bad-thread-count", ["batch", ok_batch, "--threads", "-1"]
    yield "huge-thread-count", ["batch", ok_batch, "--threads", "99999999999999999999"]


class Runner:
    def __init__(self, zefcalc, timeout, scratch):
        self.zefcalc = zefcalc
        self.timeout = timeout
        self.scratch = scratch
        self.failures = []
        self.notes = []
        self.count = 0

    def expect_bad_input(self, label, argv, names):
        """Runs zefcalc argv; exit 2 and a message naming one of `names`."""
        self.count += 1
        out_path = os.path.join(self.scratch, "stdout")
        with open(out_path, "wb") as out:
            try:
                proc = subprocess.run([self.zefcalc] + argv, stdin=subprocess.DEVNULL,
                                      stdout=out, stderr=subprocess.PIPE,
                                      timeout=self.timeout)
            except subprocess.TimeoutExpired:
                self.failures.append("%s: no answer within %s s (hang?)" % (label, self.timeout))
                return
        err = proc.stderr.decode("utf-8", "replace")
        problems = []
        if proc.returncode < 0:
            problems.append("killed by signal %d" % -proc.returncode)
        elif proc.returncode != 2:
            problems.append("exit code %d, expected 2" % proc.returncode)
        marks = [m for m in CRASH_MARKS if m in err]
        if marks:
            problems.append("crash report on stderr (%s)" % ", ".join(marks))
        if not err.strip():
            problems.append("no message on stderr")
        elif names and not any(n in err for n in names):
            problems.append("the message names none of %s" % ", ".join(names))
        if problems:
            self.failures.append("%s: %s\n    stderr: %s" % (label, "; ".join(problems),
                                                         err[:600].replace("\n", "\n            ")))
        if len(err) > LONG_MESSAGE:
            self.failures.append("%s: a %d-byte message" % (label, len(err)))

    def write(self, name, data):
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zefcalc", required=True)
    ap.add_argument("--examples", required=True)
    ap.add_argument("--timeout", type=float,
                    default=float(os.environ.get("ZEFCALC_CLI_TIMEOUT", "120")))
    ap.add_argument("groups", nargs="*", default=["case", "batch", "options"])
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="zefcalc-malformed-") as scratch:
        run = Runner(args.zefcalc, args.timeout, scratch)
        if "case" in args.groups:
            for mode, example in (("sweep", "typical_si_inlet.toml"),
                                  ("section", "typical_si_section.toml")):
                with open(os.path.join(args.examples, example), "rb") as f:
                    base = f.read()
                for name, data in case_files(base, mode):
                    path = run.write("%s-%s.toml" % (mode, name), data)
                    run.expect_bad_input("%s %s" % (mode, name), [mode, path],
                                         [os.path.basename(path)])
                    os.remove(path)
        if "batch" in args.groups:
            for name, data in batch_files():
                path = run.write("batch-%s.csv" % name, data)
                run.expect_bad_input("batch " + name,
                                     ["batch", path, "-o", os.path.join(scratch, "out.csv")],
                                     [os.path.basename(path), "bad input"])
                os.remove(path)
        if "options" in args.groups:
            example = os.path.join(args.examples, "typical_si_inlet.toml")
            ok_batch = run.write("ok.csv", (BATCH_HEADER + "\n" + BATCH_ROW + "\n").encode())
            for name, argv, *names in option_cases(example, ok_batch):
                run.expect_bad_input("options " + name, argv, names[0] if names else [])

    for note in run.notes:
        print("note: " + note)
    if run.failures:
        print("%d of %d malformed inputs mishandled:" % (len(run.failures), run.count))
        for f in run.failures:
            print("  " + f)
        return 1
    print("%d malformed inputs, each refused with exit code 2 and a message" % run.count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
