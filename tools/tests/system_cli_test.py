#!/usr/bin/env python3
"""End-to-end tests of `zefcalc system`, through the built binary.

    system_cli_test.py --zefcalc PATH --examples DIR

Standard library only. Coarse scans (--points, --grid) keep it quick.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""
COARSE = ("--points", "10", "--grid", "8")


def run(*args):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=300)


def example(name):
    return os.path.join(EXAMPLES, name)


class System(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_json_of_the_split_bay(self):
        r = run("system", example("split_bay_system.toml"), "--format", "json", *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        j = json.loads(r.stdout)
        self.assertEqual(list(j["channels"]), ["west inlet", "east inlet", "shoal"])
        self.assertEqual(j["channels"]["shoal"]["kind"], "connection")
        self.assertIsNone(j["channels"]["shoal"]["equilVel"])
        for name in ("west inlet", "east inlet"):
            c = j["channels"][name]
            self.assertGreater(c["floodPeakVel"], 0)
            self.assertGreater(c["ebbPeakVel"], 0)
            # The old names, for one release.
            self.assertEqual((c["peakFloodVel"], c["peakEbbVel"]),
                             (c["floodPeakVel"], c["ebbPeakVel"]))
            self.assertGreater(c["tidalPrism"], 0)
            self.assertGreater(c["equilVel"], 0)
        self.assertEqual(list(j["basins"]), ["west", "east"])
        kinds = [(e["kind"], all(a > 0 for a in e["areas"].values())) for e in j["equilibria"]]
        self.assertIn(("stable", True), kinds)          # the shoal keeps both open
        closed = j["equilibria"][-1]
        self.assertEqual(closed["areas"], {"west inlet": 0, "east inlet": 0})
        # Each closed inlet's law at area 0, -M / L, with the unit drift of a
        # system given none: its channel of 500 m and of 800 m.
        self.assertEqual(closed["eigenvalues"], [{"re": -1 / 500, "im": 0}, {"re": -1 / 800, "im": 0}])
        self.assertFalse(j["law"]["driftGiven"])
        # With a drift, the law in years: the rate M / L ((1 + excess)^3 - 1).
        with open(example("split_bay_system.toml")) as f:
            text = f.read()
        case = self.write("drift.toml", text + "\n[evolution]\nlittoralDrift = 1e5\n")
        d = json.loads(run("system", case, "--format", "json", *COARSE).stdout)
        self.assertEqual(d["units"]["rate"], "m^2/year")
        west = d["channels"]["west inlet"]
        self.assertAlmostEqual(west["rate"], 1e5 / 500 * ((1 + west["excess"]) ** 3 - 1), delta=1e-9)
        # A scan coarser than the default for two inlets is said to be.
        self.assertIn("--points 10 is coarser than the 24 the search takes for 2 inlets open", r.stderr)
        for e in j["equilibria"]:
            self.assertIn(e["kind"], ("stable", "unstable", "saddle"))
            self.assertEqual(len(e["eigenvalues"]), 2)

    def test_equilibria_keep_to_the_range_and_perimeters_are_warned_of(self):
        # areaMax 400 on both inlets of the split bay: the stable pair near
        # (428, 325 m^2) lies beyond it and is left out, said so; a
        # perimeter of 50 m holds at most 397.9 m^2.
        with open(example("split_bay_system.toml")) as f:
            text = f.read()
        text = text.replace('relationSet = 0', 'relationSet = 0\nareaMax = 400')
        case = self.write("narrow.toml", text)
        r = run("system", case, "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        j = json.loads(r.stdout)
        for e in j["equilibria"]:
            for name, a in e["areas"].items():
                self.assertLessEqual(a, 400, (name, e))
        self.assertIn("beyond an inlet's search range (areaMin to areaMax) and is left out",
                      r.stderr)
        for name in ("west inlet", "east inlet"):
            self.assertIn(f"warning: {case}: {name}: perimeter: 50 m can hold at most 397.9 m^2 "
                          "(a half-circle's area, perimeter^2/(2 pi)); its search range (3 to "
                          "400 m^2) reaches larger areas", r.stderr)
        wide = self.write("wide.toml", text.replace("perimeter = 50", "perimeter = 200"))
        r = run("system", wide, *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("perimeter", r.stderr)

    def test_criterion_and_table(self):
        r = run("system", example("two_inlet_bay_system.toml"), "--criterion", "max", *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("criterion: the max peak", r.stdout)
        self.assertIn("west inlet [m^2]", r.stdout)
        self.assertIn("floodPeakVel [m/s]", r.stdout)
        out = os.path.join(self.dir, "out.json")
        r = run("system", example("two_inlet_bay_system.toml"), "--format", "json", "-o", out, *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out) as f:
            j = json.load(f)
        both = [e for e in j["equilibria"] if all(a > 0 for a in e["areas"].values())]
        self.assertTrue(both)
        self.assertNotIn("stable", [e["kind"] for e in both])  # one inlet closes

    def test_flow_diagram(self):
        png = os.path.join(self.dir, "flow.png")
        r = run("system", example("split_bay_system.toml"), "--plot", png,
                "--pair", "east inlet,west inlet", *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        svg = os.path.join(self.dir, "flow.svg")
        r = run("system", example("two_inlet_bay_system.toml"), "--plot", svg, *COARSE)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(svg) as f:
            self.assertIn("<svg", f.read())

    def test_bad_input(self):
        good = open(example("split_bay_system.toml")).read()
        cases = [
            (good.replace("manningN = 0.03", "manningN = -1", 1),
             ":29: [[channel]] \"west inlet\": manningN: must be a finite number not below 0, got -1"),
            (good.replace('to = "east"\narea = 300\nperimeter = 200', 'to = "south"\narea = 300\nperimeter = 200'),
             "[[channel]] \"shoal\": to: no basin is called \"south\""),
            (good.replace('name = "west"\n', 'name = "west"\ncolour = 1\n', 1),
             "[[basin]] \"west\": colour: unknown key"),
        ]
        for text, message in cases:
            path = self.write("bad.toml", text)
            r = run("system", path)
            self.assertEqual(r.returncode, 2, message)
            self.assertIn(path + message if message.startswith(":") else message, r.stderr)
        for args, message in [
            (("--pair", "west inlet,north"), "--pair: no inlet is called \"north\""),
            (("--pair", "west inlet,west inlet"), "two different inlets"),
            (("--plot", "flow.jpg"), "the file name must end in .png or .svg"),
            (("--criterion", "spring"), "criterion"),
        ]:
            r = run("system", example("split_bay_system.toml"), *args)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(message, r.stderr)
        one = self.write("one.toml", open(example("typical_si_inlet.toml")).read())
        r = run("system", one)
        self.assertEqual(r.returncode, 2)
        self.assertIn("unknown key", r.stderr)
        r = run("system", os.path.join(self.dir, "missing.toml"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot read the system file", r.stderr)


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
