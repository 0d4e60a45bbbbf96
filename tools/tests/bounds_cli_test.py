#!/usr/bin/env python3
"""Inputs whose work has no bound, or whose solve fails, through the built binary.

    bounds_cli_test.py --zefcalc PATH --examples DIR

Each row of the table is an input that once ran out of memory or time, or
printed a failed solve as figures with exit 0: it must now be refused up
front (exit 2, the message naming the key, nothing on standard output) or
reported as a failure (exit 1, saying what failed). The timeout only keeps
a regression from hanging the suite; no row asserts a time.

Standard library only.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""


def example(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        return f.read()


def last_replaced(text, old, new):
    i = text.rindex(old)
    return text[:i] + new + text[i + len(old):]


def two_inlets(east_area):
    return last_replaced(example("two_inlet_bay_system.toml"), "area = 300", "area = " + east_area)


# (what, the command after "zefcalc" with {file} for the input, the input's
#  text, the exit status, phrases its message must hold)
CASES = [
    ("an inlet's area of 1e200 m^2", ["system", "{file}"], lambda: two_inlets("1e200"), 2,
     ['"east inlet"', "area: 1e+200 m^2", 'basin it joins, "bay"']),
    ("an inlet's area of the largest double", ["system", "{file}"],
     lambda: two_inlets("1.7976931348623157e308"), 2, ['"east inlet"', "area: 1.79769"]),
    ("an inlet's area of 1e30 m^2", ["system", "{file}"], lambda: two_inlets("1e30"), 2,
     ['"east inlet"', "area:"]),
    ("the split bay's west inlet at 1e20 m^2", ["system", "{file}"],
     lambda: example("split_bay_system.toml").replace("\narea = 300 ", "\narea = 1e20 ", 1), 2,
     ['"west inlet"', "area:", '"west"']),
    ("a search range beyond the basin", ["system", "{file}"],
     lambda: last_replaced(example("two_inlet_bay_system.toml"), "relationSet = 0",
                           "relationSet = 0\nareaMax = 1e300"), 2,
     ['"east inlet"', "areaMax:"]),
    ("a solve without a periodic state", ["system", "{file}"],
     lambda: example("two_inlet_bay_system.toml").replace("tideAmp = 0.5", "tideAmp = 1e-300")
     .replace("tideAmp2 = 0.05", "tideAmp2 = 0"), 1,
     ["the network solve at the given areas failed", "no periodic state"]),
]


class Bounds(unittest.TestCase):
    def test_refused_before_any_work(self):
        with tempfile.TemporaryDirectory() as tmp:
            for what, command, text, status, phrases in CASES:
                with self.subTest(what):
                    path = os.path.join(tmp, "case.toml")
                    with open(path, "w") as f:
                        f.write(text())
                    args = [a.replace("{file}", path) for a in command]
                    r = subprocess.run([ZEFCALC, *args], capture_output=True, text=True,
                                       timeout=120)
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertEqual(r.stdout, "")
                    for p in phrases:
                        self.assertIn(p, r.stderr)


def main():
    global ZEFCALC, EXAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    args, rest = parser.parse_known_args()
    ZEFCALC, EXAMPLES = args.zefcalc, args.examples
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
