#!/usr/bin/env python3
"""The zefcalc program with its two models, through the built binary.

    models_test.py --zefcalc PATH --reference PATH --examples DIR

The nonlinear section is the nonlinear model's own (the reference program
calls it directly), --model both puts the two side by side, --criterion
chooses the velocity of the equilibria, and the inputs that only the
nonlinear model takes are bad input for the linear one. Standard library
only.
"""
import argparse
import csv
import io
import json
import math
import os
import subprocess
import sys
import unittest

from cli_test import TempDir  # a temporary directory per test, and files in it

ZEFCALC = ""
REFERENCE = ""
EXAMPLES = ""

# The typical SI section, as the reference program takes it.
SECTION = ["tideAmp=0.5", "tideAmp2=0.05", "period=44712", "area=300", "perimeter=60",
           "channelLength=500", "manningN=0.03", "lossEntry=0.1", "lossExit=1",
           "bayArea=5e6", "unitSystem=1", "relationSet=0"]


def run(*args):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=300)


def example(name):
    return os.path.join(EXAMPLES, name)


def reference(*sets):
    r = subprocess.run([REFERENCE, *SECTION, *sets], capture_output=True, text=True,
                       timeout=300, check=True)
    return json.loads(r.stdout)


class Models(TempDir):
    def json_of(self, *args):
        r = run(*args, "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def assert_carries(self, got, want):
        """Every figure of the model's own record, to the bit."""
        for key, value in want.items():
            if key == "riverFlow" and value == 0.0:
                self.assertNotIn(key, got)  # listed where the case has one
                continue
            name = "areaOut" if key == "area" else key
            self.assertEqual(got[name], value, name)

    def test_nonlinear_section_is_the_models_own(self):
        case = example("typical_si_section.toml")
        plain = self.json_of("section", case, "--model", "nonlinear")
        self.assertEqual(plain["model"], "nonlinear")
        self.assertNotIn("riverFlow", plain)
        self.assert_carries(plain, reference())
        self.assertEqual(plain["timeAxis"], [0.5 * j for j in range(97)])

        # A river case: the same, and the river flows out through the inlet
        # (continuity: area x mean velocity = -riverFlow) over a raised bay.
        river = self.json_of("section", case, "--model", "nonlinear", "--set", "riverFlow=50")
        self.assert_carries(river, reference("riverFlow=50"))
        self.assertEqual(river["inputs"]["riverFlow"], 50.0)
        self.assertTrue(river["converged"])
        self.assertTrue(math.isclose(300.0 * river["meanVelocity"], -50.0, rel_tol=1e-8))
        self.assertGreater(river["meanBayLevel"], plain["meanBayLevel"])

        # The same tide as two [[constituent]] tables: the same figures.
        with open(case) as f:
            text = "".join(line for line in f if not line.startswith("tideAmp"))
        tables = self.write("tables.toml", text + "\n[[constituent]]\namplitude = 0.5\n"
                            "period = 44712\n[[constituent]]\namplitude = 0.05\n"
                            "period = 22356\n")
        by_tables = self.json_of("section", tables, "--model", "nonlinear")
        self.assertEqual(by_tables["inputs"]["constituent"],
                         [{"amplitude": 0.5, "period": 44712.0, "phase": 0.0},
                          {"amplitude": 0.05, "period": 22356.0, "phase": 0.0}])
        self.assert_carries(by_tables, reference())
        self.assertNotIn("periodic", by_tables)

        # Constituents of unrelated periods repeat after no main period: the
        # figures are of the periods after a spin-up, and the table and JSON
        # say so instead of claiming a periodic state, for every model that
        # takes such a sea.
        unrelated = self.write("unrelated.toml", text + "\nduration = 178848\n[[constituent]]\n"
                               "amplitude = 0.5\nperiod = 44712\n[[constituent]]\n"
                               "amplitude = 0.05\nperiod = 43082\n")
        for model in ("nonlinear", "keulegan"):
            spun = self.json_of("section", unrelated, "--model", model)
            self.assertIs(spun["periodic"], False, model)
            table = run("section", unrelated, "--model", model)
            self.assertEqual(table.returncode, 0, table.stderr)
            self.assertIn("the sea does not repeat", table.stdout, model)
            self.assertNotIn("periodic state found", table.stdout, model)

    def test_both_models_side_by_side(self):
        case = example("typical_si_inlet.toml")
        both = self.json_of("sweep", case, "--model", "both")
        self.assertEqual(list(both), ["linear", "nonlinear"])
        # The linear half is the library's sweep as it stands alone.
        self.assertEqual(both["linear"], self.json_of("sweep", case))
        nl = both["nonlinear"]
        self.assertEqual((nl["model"], nl["criterion"]), ("nonlinear", "flood"))
        self.assertEqual(len(nl["peakEbbVel"]), nl["steps"])
        self.assertEqual(nl["sweepArea"][:87], both["linear"]["sweepArea"])
        self.assertEqual(nl["timeAxis"], both["linear"]["timeAxis"])
        self.assertEqual([e["kind"] for e in nl["equilibria"]], ["unstable", "stable"])
        self.assertEqual(nl["crossing"]["ampRatio"], nl["ampRatio"])
        self.assertTrue(nl["converged"])

        table = run("sweep", case, "--model", "both")
        self.assertEqual(table.returncode, 0, table.stderr)
        for needle in ("Sweeps of the linear and nonlinear models by the flood peak",
                       "linear    87 steps", f"nonlinear {nl['steps']} steps",
                       "Reading (linear): ", "Reading (nonlinear): ",
                       "tidalPrism [m^3]", "difference"):
            self.assertIn(needle, table.stdout)
        rows = list(csv.DictReader(io.StringIO(run("sweep", case, "--model", "both",
                                                   "--format", "csv").stdout)))
        self.assertEqual(list(rows[0]), ["step", "sweepArea", "peakVel.linear",
                                         "peakVel.nonlinear", "peakEbbVel.nonlinear",
                                         "equilVel", "converged.nonlinear",
                                         "carriesRiver.nonlinear"])
        self.assertEqual({r["carriesRiver.nonlinear"] for r in rows}, {"1"})
        self.assertEqual(len(rows), nl["steps"])
        self.assertEqual(rows[-1]["peakVel.linear"], "")  # past the linear sweep's end

        section = self.json_of("section", example("typical_si_section.toml"), "--model", "both")
        self.assertEqual(list(section), ["linear", "nonlinear"])
        self.assertNotIn("model", section["linear"])
        self.assert_carries(section["nonlinear"], reference())

    def test_criterion(self):
        case = example("typical_si_inlet.toml")
        flood = self.json_of("sweep", case)
        ebb = self.json_of("sweep", case, "--criterion", "ebb")
        self.assertNotIn("criterion", flood)
        self.assertEqual(ebb["criterion"], "ebb")
        self.assertEqual(ebb["peakVel"], flood["peakVel"])
        self.assertNotEqual(ebb["crossArea"], flood["crossArea"])
        # Each equilibrium lies between the steps where the ebb curve and the
        # equilibrium velocity change order.
        area, peak, equil = ebb["sweepArea"], ebb["peakEbbVel"], ebb["equilVel"]
        for e in ebb["equilibria"]:
            i = max(j for j in range(len(area) - 1) if area[j] <= e["area"])
            self.assertLess(e["area"], area[i + 1])
            self.assertLess((peak[i] - equil[i]) * (peak[i + 1] - equil[i + 1]), 0.0)
        r = run("sweep", case, "--criterion", "neap")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--criterion", r.stderr)

    def test_inputs_only_the_nonlinear_model_takes(self):
        section = example("typical_si_section.toml")
        with open(section) as f:
            text = "".join(line for line in f if not line.startswith("tideAmp"))
        os.mkdir(os.path.join(self.dir, "data"))
        period = 44712.0
        samples = "".join(
            f"{t},{0.5 * math.sin(2 * math.pi * t / period)!r}\n"
            for t in range(0, int(5 * period) + 900, 900))
        self.write("data/tide.csv", "time,level\n" + samples)
        record = self.write("record.toml", text + 'seaLevelFile = "data/tide.csv"\n')
        tables = self.write("tables.toml",
                            text + "[[constituent]]\namplitude = 0.5\nperiod = 44712\n")
        for args, key in [(["section", section, "--set", "riverFlow=10"], "riverFlow"),
                          (["section", record], "seaLevelFile"),
                          (["section", tables], "constituent"),
                          (["section", tables, "--model", "both"], "constituent")]:
            with self.subTest(key=key, args=args[2:]):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertIn(f": {key}: needs the nonlinear model", r.stderr)
                self.assertIn("--model nonlinear", r.stderr)
        # --dist obeys the case's rules as --set does: a tide amplitude is
        # not read with a record or tables, a duration only with tables.
        inlet = example("typical_si_inlet.toml")
        with open(inlet) as f:
            sweep_text = "".join(line for line in f if not line.startswith("tideAmp"))
        sweeps = {"record": self.write("record_sweep.toml",
                                       sweep_text + 'seaLevelFile = "data/tide.csv"\n'),
                  "tables": self.write("tables_sweep.toml", sweep_text +
                                       "[[constituent]]\namplitude = 0.5\nperiod = 44712\n"),
                  "plain": inlet}
        for which, key, value in [("record", "tideAmp", "0.5"), ("tables", "tideAmp2", "0.05"),
                                  ("plain", "duration", "100000"),
                                  ("record", "duration", "100000")]:
            with self.subTest(which=which, key=key):
                common = [sweeps[which], "--model", "nonlinear"]
                by_set = run("sweep", *common, "--set", f"{key}={value}")
                self.assertEqual(by_set.returncode, 2, by_set.stderr)
                by_dist = run("uncertainty", *common, "-n", "2", "--dist",
                              f"{key}=uniform:{value},{float(value) * 1.1}")
                self.assertEqual(by_dist.returncode, 2, by_dist.stderr)
                self.assertEqual(by_dist.stdout, "")
                said = by_set.stderr.split(f"{key}: ", 1)[1].split("\n")[0]
                self.assertIn(f"{key}: {said}", by_dist.stderr)
        # The record read beside its case file, from any working directory.
        r = run("section", record, "--model", "nonlinear", "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout)["inputs"]["seaLevelFile"], "data/tide.csv")

    def test_model_lists(self):
        case = example("typical_si_inlet.toml")
        # both is linear,nonlinear: the same bytes; a list keeps its order.
        for command, path in [("section", example("typical_si_section.toml")),
                              ("sweep", case)]:
            for fmt in ("table", "json", "csv"):
                both = run(command, path, "--model", "both", "--format", fmt)
                self.assertEqual(both.returncode, 0, both.stderr)
                listed = run(command, path, "--model", "linear,nonlinear", "--format", fmt)
                self.assertEqual(listed.stdout, both.stdout, (command, fmt))
        swapped = self.json_of("sweep", case, "--model", "nonlinear, linear")
        self.assertEqual(list(swapped), ["nonlinear", "linear"])
        # What a list may not be, and the commands that run one model.
        one = ["--fit", "manningN", "--target", "ampRatio=0.9"]
        dist = ["--dist", "manningN=uniform:0.02,0.04", "-n", "2"]
        for args, message in [
                (["sweep", case, "--model", "linear,"], "no model named"),
                (["sweep", case, "--model", "linear,both"], 'model "linear" listed twice'),
                (["sweep", case, "--model", "quadratic"], 'unknown model "quadratic" (use '),
                (["batch", case, "--model", "both"],
                 'batch runs one model at a time, got "both" (run it once for each)'),
                (["calibrate", example("typical_si_section.toml"), *one,
                  "--model", "linear,nonlinear"],
                 'calibrate runs one model at a time, got "linear,nonlinear"'),
                (["uncertainty", case, *dist, "--model", "both"],
                 'uncertainty runs one model at a time, got "both"')]:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("zefcalc: --model: " + message, r.stderr)
                self.assertEqual(r.stdout, "")

    def test_plots_of_both_models(self):
        path = os.path.join(self.dir, "both.png")
        r = run("sweep", example("typical_si_inlet.toml"), "--model", "both", "--plot", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        for p in (path, os.path.join(self.dir, "both-tide.png")):
            with open(p, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", p)

    def test_batch_chooses_the_model(self):
        head = ("model,tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
                "manningN,period,perimeter,unitSystem,relationSet\n")
        inlet = ",0.5,0.05,100,5e6,0.1,1,500,0.03,44712,50,SI,0\n"
        cases = self.write("cases.csv", head + "nonlinear" + inlet + "linear" + inlet)
        r = run("batch", cases)
        self.assertEqual(r.returncode, 0, r.stderr)
        rows = list(csv.DictReader(io.StringIO(r.stdout)))
        nl = self.json_of("sweep", example("typical_si_inlet.toml"), "--model", "nonlinear")
        self.assertEqual(float(rows[0]["crossArea"]), nl["crossArea"])
        self.assertEqual(rows[1]["crossArea"], "269.96729088511967")
        r = run("batch", cases, "--model", "linear")
        self.assertEqual(r.returncode, 2)
        self.assertIn("give it or --model, not both", r.stderr)
        one = self.write("one.csv", head.split(",", 1)[1] + inlet[1:])
        r = run("batch", one, "--model", "nonlinear", "--criterion", "ebb")
        self.assertEqual(r.returncode, 0, r.stderr)
        ebb = self.json_of("sweep", example("typical_si_inlet.toml"), "--model", "nonlinear",
                           "--criterion", "ebb")
        self.assertEqual(float(next(csv.DictReader(io.StringIO(r.stdout)))["crossArea"]),
                         ebb["crossArea"])


def registered_models():
    """The registry's models, as its refusal of an unknown name lists them
    ("unknown model "?" (use linear, harmonic, nonlinear or keulegan)")."""
    r = run("section", example("typical_si_section.toml"), "--model", "?")
    said = r.stderr.split("(use ", 1)[1].split(")", 1)[0]
    return [n.strip() for n in said.replace(" or ", ", ").split(",")]


class EveryFrontEndOffersEveryModel(unittest.TestCase):
    """A model registered is offered by every command that takes --model,
    and runs there: none keeps a list of its own."""

    def test_help_and_runs(self):
        names = registered_models()
        self.assertGreaterEqual(len(names), 3, names)
        for command in ("section", "sweep", "batch", "calibrate", "uncertainty", "evolve"):
            r = run(command, "--help")
            self.assertEqual(r.returncode, 0, r.stderr)
            model_help = r.stdout.split("--model", 1)[1]
            for name in names:
                self.assertIn(name, model_help, f"{command} --help forgets {name}")
        for name in names:
            r = run("section", example("typical_si_section.toml"), "--model", name,
                    "--format", "json")
            self.assertEqual(r.returncode, 0, r.stderr)
            # The default's document is the library's, which names no model.
            self.assertEqual(json.loads(r.stdout).get("model", names[0]), name)


def main():
    global ZEFCALC, REFERENCE, EXAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    ZEFCALC, REFERENCE, EXAMPLES = args.zefcalc, args.reference, args.examples
    loader = unittest.TestLoader()
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(Models),
                                loader.loadTestsFromTestCase(EveryFrontEndOffersEveryModel)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
