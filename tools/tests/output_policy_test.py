#!/usr/bin/env python3
"""No output of a zefcalc run may be a file the run reads or another output
of the run: every subcommand refuses such a run with exit 2 before it
computes or writes anything, and every file in the directory keeps its bytes
and its modification time (no temporary left either).

    output_policy_test.py --zefcalc PATH --examples DIR

Standard library only.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""

UNCERTAIN = ["--dist", "manningN=lognormal:0.03,0.25", "-n", "4"]
CALIBRATE = ["--fit", "manningN", "--target", "ampRatio=0.9"]
EVOLVE = ["--set", "littoralDrift=1e5", "--set", "years=1"]

# (what, arguments): each run names one file twice, as an input and an
# output or as two outputs. Paths are relative to a directory holding:
#   case.toml  the typical sweep case     sec.toml  the typical section
#   record.toml  a section whose sea tide is data/tide.csv
#   bare.toml  that section without a sea tide
#   cases.csv  a batch of one row         inlets.csv  the survey of inlets
#   sys.toml   a system of two inlets     link.toml  a symlink to case.toml
#   hard.toml  a hard link to case.toml
CASES = [
    ("section -o onto the case", ["section", "sec.toml", "-o", "sec.toml"]),
    ("section -o and --plot", ["section", "sec.toml", "--plot", "p.png", "-o", "p.png"]),
    ("section -o onto the sea-level file",
     ["section", "record.toml", "--model", "nonlinear", "-o", "data/tide.csv"]),
    ("section --set sea-level file",
     ["section", "bare.toml", "--model", "nonlinear", "--set", "seaLevelFile=data/tide.csv",
      "-o", "data/tide.csv"]),
    ("sweep -o onto the case", ["sweep", "case.toml", "-o", "case.toml"]),
    ("sweep -o through a symlink", ["sweep", "case.toml", "-o", "link.toml"]),
    ("sweep -o onto a hard link", ["sweep", "case.toml", "-o", "hard.toml"]),
    ("sweep -o spelled apart", ["sweep", "./case.toml", "-o", "data/../case.toml"]),
    ("sweep -o onto the tide plot", ["sweep", "case.toml", "--plot", "d.png", "-o", "d-tide.png"]),
    ("sweep both models", ["sweep", "case.toml", "--model", "both", "-o", "case.toml"]),
    ("batch -o onto its input", ["batch", "cases.csv", "-o", "cases.csv"]),
    ("calibrate -o onto the case", ["calibrate", "sec.toml", *CALIBRATE, "-o", "sec.toml"]),
    ("fit-relation -o onto the survey", ["fit-relation", "inlets.csv", "-o", "inlets.csv"]),
    ("fit-relation -o onto --case",
     ["fit-relation", "inlets.csv", "--format", "toml", "--case", "case.toml", "-o", "case.toml"]),
    ("fit-relation -o and --plot",
     ["fit-relation", "inlets.csv", "--plot", "f.png", "-o", "f.png"]),
    ("uncertainty --samples-out onto the case",
     ["uncertainty", "case.toml", *UNCERTAIN, "--samples-out", "case.toml"]),
    ("uncertainty -o onto the case", ["uncertainty", "case.toml", *UNCERTAIN, "-o", "case.toml"]),
    ("uncertainty -o and --samples-out",
     ["uncertainty", "case.toml", *UNCERTAIN, "-o", "s.csv", "--samples-out", "s.csv"]),
    ("uncertainty new outputs spelled apart",
     ["uncertainty", "case.toml", *UNCERTAIN, "-o", "data/../s.csv", "--samples-out", "./s.csv"]),
    ("uncertainty -o onto the Sobol plot",
     ["uncertainty", "case.toml", *UNCERTAIN, "--sobol", "--plot", "u.png", "-o", "u-sobol.png"]),
    ("uncertainty --samples-out - beside the report",
     ["uncertainty", "case.toml", *UNCERTAIN, "--samples-out", "-"]),
    ("uncertainty --samples-out - and -o -",
     ["uncertainty", "case.toml", *UNCERTAIN, "--samples-out", "-", "-o", "-"]),
    ("system -o and --plot", ["system", "sys.toml", "-o", "F.png", "--plot", "F.png"]),
    ("system -o onto the system file", ["system", "sys.toml", "-o", "sys.toml"]),
    ("evolve -o onto the case", ["evolve", "case.toml", *EVOLVE, "-o", "case.toml"]),
    ("evolve -o onto the fan chart",
     ["evolve", "case.toml", *EVOLVE, "--plot", "e.png", "-o", "e-fan.png"]),
    ("evolve -o onto the closure plot",
     ["evolve", "case.toml", *EVOLVE, "--plot", "e.svg", "-o", "e-closure.svg"]),
]


def run(args, cwd):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=120,
                          cwd=cwd)


def snapshot(root):
    """Every name under root with its bytes and modification time."""
    seen = {}
    for d, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(d, n)
            st = os.lstat(p)
            data = None
            if os.path.isfile(p) and not os.path.islink(p):
                with open(p, "rb") as f:
                    data = f.read()
            seen[os.path.relpath(p, root)] = (data, st.st_mtime_ns)
    return seen


class Refused(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        ex = lambda n: os.path.join(EXAMPLES, n)
        shutil.copy(ex("typical_si_inlet.toml"), self.path("case.toml"))
        shutil.copy(ex("typical_si_section.toml"), self.path("sec.toml"))
        shutil.copy(ex("inlet_survey.csv"), self.path("inlets.csv"))
        shutil.copy(ex("two_inlet_bay_system.toml"), self.path("sys.toml"))
        os.mkdir(self.path("data"))
        with open(self.path("data/tide.csv"), "w") as f:
            f.write("time,level\n" + "".join(
                f"{t},{0.5 * math.sin(2 * math.pi * t / 44712)!r}\n"
                for t in range(0, 5 * 44712 + 900, 900)))
        with open(self.path("sec.toml")) as f:
            section = f.read()
        section = re.sub(r"(?m)^tideAmp2? *=.*$", "", section)
        with open(self.path("bare.toml"), "w") as f:
            f.write(section)
        with open(self.path("record.toml"), "w") as f:
            f.write(section + 'seaLevelFile = "data/tide.csv"\n')
        with open(self.path("cases.csv"), "w") as f:
            f.write("tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
                    "manningN,period,perimeter,unitSystem,relationSet\n"
                    "0.5,0.05,100,5e6,0.1,1.0,500,0.03,44712,50,1,0\n")
        os.symlink("case.toml", self.path("link.toml"))
        os.link(self.path("case.toml"), self.path("hard.toml"))
        # An old time on every file: a rewrite of equal bytes shows too.
        for d, dirs, files in os.walk(self.dir):
            for n in dirs + files:
                os.utime(os.path.join(d, n), ns=(10**18, 10**18), follow_symlinks=False)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_every_clash_is_refused_and_nothing_changes(self):
        for what, args in CASES:
            with self.subTest(what):
                before = snapshot(self.dir)
                r = run(args, self.dir)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertRegex(r.stderr, r"^zefcalc: \S.* (are the same file; |both go to "
                                           r"standard output; give one of them a file)")
                self.assertEqual(r.stdout, "")
                self.assertEqual(snapshot(self.dir), before)

    def test_the_message_says_why(self):
        r = run(["sweep", "case.toml", "-o", "case.toml"], self.dir)
        self.assertEqual(r.stderr,
                         "zefcalc: -o case.toml and the case file case.toml are the same "
                         "file; an output may not replace a file the run reads (write it "
                         "to another file)\n")
        r = run(["system", "sys.toml", "-o", "F.png", "--plot", "F.png"], self.dir)
        self.assertEqual(r.stderr, "zefcalc: --plot F.png and -o F.png are the same file; "
                                   "give each output its own\n")

    def test_every_subcommand_is_in_the_table(self):
        help_text = run(["--help"], self.dir).stdout
        listed = help_text.split("Subcommands:")[-1]
        names = set(re.findall(r"(?m)^  (\S+)", listed))
        self.assertIn("sweep", names)
        self.assertEqual(names - {args[0] for _, args in CASES}, set())

    def test_samples_to_standard_output(self):
        r = run(["uncertainty", "case.toml", *UNCERTAIN, "--samples-out", "-", "-o", "rep.txt"],
                self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("index,manningN,valid,stable,"), r.stdout)
        self.assertFalse(os.path.exists(self.path("-")))
        with open(self.path("rep.txt")) as f:
            self.assertIn("Uncertainty of the stability verdict", f.read())

    def test_outputs_written_through_may_share(self):
        # A device is written through, never replaced: the rule leaves it be.
        r = run(["sweep", "case.toml", "-o", "/dev/null", "--format", "json"], self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run(["uncertainty", "case.toml", *UNCERTAIN, "-o", "/dev/null",
                 "--samples-out", "/dev/null"], self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)


def main():
    global ZEFCALC, EXAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    args, rest = parser.parse_known_args()
    ZEFCALC = os.path.abspath(args.zefcalc)
    EXAMPLES = os.path.abspath(args.examples)
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
