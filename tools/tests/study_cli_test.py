#!/usr/bin/env python3
"""End-to-end tests of zefcalc calibrate, fit-relation and uncertainty,
through the built binary.

    study_cli_test.py --zefcalc PATH --examples DIR [GROUP ...]

GROUP is a test class name (Calibrate, FitRelation, Uncertainty, Conventions); without
one every group runs. Standard library only.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""

# Both area keys: the file serves a section and a sweep.
INLET = """unitSystem = "SI"
relationSet = 0
tideAmp = 0.5
tideAmp2 = 0.05
period = 44712
area = 300
areaScale = 100
perimeter = 50
channelLength = 500
manningN = 0.03
lossEntry = 0.1
lossExit = 1.0
bayArea = 5e6
"""


def run(*args):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=300)


def example(name):
    return os.path.join(EXAMPLES, name)


class TempDir(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def json(self, *args):
        r = run(*args, "--format", "json")
        self.assertEqual(r.returncode, 0, f"{args}: {r.stderr}")
        return json.loads(r.stdout)

    def expect_bad(self, args, needle):
        r = run(*args)
        self.assertEqual(r.returncode, 2, f"{args}: {r.stdout}{r.stderr}")
        self.assertIn(needle, r.stderr, args)


def peak(values):
    return max(values)


class Calibrate(TempDir):
    def test_the_written_case_reproduces_the_target(self):
        # (fitted input, target, how the section shows the quantity)
        table = [
            ("manningN", "ampRatio=0.78", lambda d: d["ampRatio"]),
            ("frictionScale", "peakVel=0.9", lambda d: peak(d["velocity"])),
            ("channelLength", "ampRatio=0.9\u00b10.01", lambda d: d["ampRatio"]),
        ]
        for fit, target, shown in table:
            with self.subTest(fit):
                out = self.path(fit + ".toml")
                r = run("calibrate", example("typical_si_section.toml"), "--fit", fit,
                        "--target", target, "-o", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Fitted inputs", r.stdout)
                value = float(target.split("=")[1].split("\u00b1")[0])
                got = shown(self.json("section", out))
                self.assertLessEqual(abs(got - value), 1e-10 * value)

    def test_the_nonlinear_model_is_calibrated_to_its_own_figures(self):
        # The written case, run by the nonlinear model's section, meets the
        # target in that model's figure (not the linear model's).
        for fit, target, key in [("manningN", "ampRatio=0.8", "ampRatio"),
                                 ("frictionScale", "ebbPeakVel=0.9", "ebbPeakVel")]:
            with self.subTest(target):
                out = self.path(fit + "-nl.toml")
                r = run("calibrate", example("typical_si_section.toml"), "--fit", fit,
                        "--target", target, "--model", "nonlinear", "-o", out)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("nonlinear model", r.stdout)
                value = float(target.split("=")[1])
                got = self.json("section", out, "--model", "nonlinear")[key]
                self.assertLessEqual(abs(got - value), 1e-8 * value)
                linear = self.json("section", out)
                self.assertNotEqual(linear["ampRatio"] if key == "ampRatio" else
                                    linear["ebbPeakVel"], got)

    def test_an_old_name_is_read_as_the_new_and_said_once(self):
        # peakFloodVel and peakEbbVel, the quantities' names before
        # floodPeakVel and ebbPeakVel, for one more release.
        case = example("typical_si_section.toml")
        for old, now in [("peakFloodVel", "floodPeakVel"), ("peakEbbVel", "ebbPeakVel")]:
            with self.subTest(old):
                given = ["calibrate", case, "--fit", "manningN", "--model", "harmonic",
                         "--format", "json", "--target"]
                a = run(*given, old + "=0.9+-0.05")
                b = run(*given, now + "=0.9+-0.05")
                self.assertEqual((a.returncode, b.returncode), (0, 0), a.stderr + b.stderr)
                self.assertEqual(a.stdout, b.stdout)
                note = (f"note: --target {old} is the old name of {now}, still read in "
                        f"this release; use {now}")
                self.assertEqual(a.stderr.count(note), 1, a.stderr)
                self.assertNotIn("old name", b.stderr)

    def test_a_case_for_both_runs_serves_every_subcommand(self):
        case = self.write("inlet.toml", INLET)
        out = self.path("calibrated.toml")
        d = self.json("calibrate", case, "--fit", "manningN", "--fit", "channelLength",
                      "--target", "ampRatio=0.95+-0.005", "--target", "lagHighWater=40+-1",
                      "-o", out)
        self.assertEqual(list(d)[:5], ["command", "model", "fitted", "achieved", "targets"])
        self.assertEqual(d["method"], "levenberg-marquardt")
        self.assertEqual(set(d["standardErrors"]), {"manningN", "channelLength"})
        self.assertLess(abs(d["residual"]["ampRatio"]), 1e-9)
        self.assertLess(abs(d["residual"]["lagHighWater"]), 1e-7)
        for args in (["section", out], ["sweep", out],
                     ["uncertainty", out, "--dist", "lossExit=uniform:0.9,1.1", "-n", "20"]):
            r = run(*args)
            self.assertEqual(r.returncode, 0, f"{args}: {r.stderr}")
        sweep = self.json("sweep", out)
        self.assertEqual(sweep["inputs"]["manningN"], d["fitted"]["manningN"])
        self.assertEqual(sweep["inputs"]["areaScale"], 100.0)

    def test_refusals(self):
        section = example("typical_si_section.toml")
        table = [
            (["--fit", "manningN", "--target", "ampRatio=1.2"],
             "ampRatio 1.2 is out of reach: manningN from 0 to 0.2 gives 0.4055 to 1.008"),
            (["--fit", "bayArea", "--target", "ampRatio=0.9"], "--fit bayArea: not an input"),
            (["--fit", "manningN", "--target", "ampRatio"], "expected QUANTITY=VALUE"),
            (["--fit", "manningN", "--target", "speed=1"], "unknown quantity \"speed\""),
            (["--fit", "manningN", "--fit", "lossExit", "--target", "ampRatio=0.9"],
             "at least as many targets as inputs"),
            (["--fit", "manningN", "--target", "ampRatio=0.9", "--model", "quadratic"],
             "unknown model \"quadratic\" (use linear, harmonic, nonlinear or keulegan)"),
            (["--fit", "manningN", "--target", "ampRatio=0.9", "--set", "riverFlow=5"],
             "riverFlow: needs the nonlinear model"),
        ]
        for extra, needle in table:
            with self.subTest(needle):
                self.expect_bad(["calibrate", section, *extra], needle)
        # A sweep-only case has no section to calibrate.
        self.expect_bad(["calibrate", example("typical_si_inlet.toml"), "--fit", "manningN",
                         "--target", "ampRatio=0.9"], "area: missing")


    def test_a_fit_that_misses_its_targets_is_refused(self):
        # One input cannot meet two targets 35 and 40 standard deviations
        # away: exit 2 and no file, unless --allow-misfit.
        section = example("typical_si_section.toml")
        out = self.path("fitted.toml")
        args = ["calibrate", section, "--fit", "manningN", "--target", "ampRatio=0.5+-0.01",
                "--target", "lagHighWater=10+-1", "-o", out]
        r = run(*args)
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertEqual(r.stdout, "")
        self.assertIn("the least-squares fit misses\n  ampRatio: achieved 0.8468 against "
                      "0.5 +- 0.01 (34.68 standard deviations off)", r.stderr)
        self.assertIn("give --allow-misfit", r.stderr)
        self.assertFalse(os.path.exists(out))
        r = run(*args, "--allow-misfit")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Misfit: lagHighWater: achieved 49.51 against 10 +- 1", r.stdout)
        self.assertTrue(os.path.exists(out))
        # Without an uncertainty a target is met to 1e-6 relative: two
        # figures of one true inlet (manningN 0.05) are, from another start.
        truth = self.json("section", section, "--set", "manningN=0.05")
        d = self.json("calibrate", section, "--fit", "manningN",
                      "--target", f"ampRatio={truth['ampRatio']!r}",
                      "--target", f"peakVel={max(truth['velocity'])!r}")
        self.assertAlmostEqual(d["fitted"]["manningN"], 0.05, delta=1e-8)
        self.assertEqual(d["misfits"], [])


class FitRelation(TempDir):
    def survey(self, name, coef, exp, scatter=()):
        lines = ["name,prism,area"]
        for i in range(12):
            prism = 10 ** (6 + 3 * i / 11)
            noise = math.exp(scatter[i % len(scatter)]) if scatter else 1.0
            lines.append(f"i{i},{prism!r},{coef * prism ** exp * noise!r}")
        return self.write(name, "\n".join(lines) + "\n")

    def test_the_library_relation_comes_back(self):
        # Inlets on the library's built-in SI relation 0 (c and 1/m as the
        # library holds them): the fitted custom relation gives the same
        # sweep to the digits of the fit.
        c, m = 3.0389999665203504e-05, 1.0 / 0.9523810148239136
        inlets = self.survey("inlets.csv", c, m)
        d = self.json("fit-relation", inlets)
        self.assertAlmostEqual(d["prismExp"], m, delta=1e-12)
        self.assertAlmostEqual(d["prismCoef"], c, delta=1e-11 * c)
        self.assertEqual(list(d["interval"]), ["confidence", "prismCoef", "prismExp"])
        self.assertAlmostEqual(d["r2"], 1.0, delta=1e-12)
        case = self.write("inlet.toml", INLET)
        out = self.path("fitted.toml")
        r = run("fit-relation", inlets, "--format", "toml", "--case", case, "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        fitted, builtin = self.json("sweep", out), self.json("sweep", case)
        self.assertEqual(fitted["inputs"]["relationSet"], 4)
        self.assertAlmostEqual(fitted["crossArea"], builtin["crossArea"],
                               delta=1e-8 * builtin["crossArea"])

    def test_noisy_survey_intervals_and_plot(self):
        inlets = self.survey("noisy.csv", 1e-4, 0.9, scatter=(0.2, -0.1, 0.05, -0.25, 0.15, 0.0))
        plot = self.path("fit.png")
        r = run("fit-relation", inlets, "--plot", plot)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("prismExp = ", r.stdout)
        with open(plot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        d = self.json("fit-relation", inlets, "--confidence", "0.99")
        lo, hi = d["interval"]["prismExp"]
        self.assertLess(lo, 0.9)
        self.assertGreater(hi, 0.9)
        self.assertLess(d["interval"]["prismCoef"][0], 1e-4)
        self.assertGreater(d["interval"]["prismCoef"][1], 1e-4)

    def test_refusals(self):
        self.expect_bad(["fit-relation", self.write("a.csv", "area,prism\n1,2\n3,4\n")],
                        "at least 3 inlets")
        self.expect_bad(["fit-relation", self.write("b.csv", "area,prism\n1,2\n0,4\n5,6\n")],
                        "b.csv:3: area: must be a positive number")
        self.expect_bad(["fit-relation", self.path("none.csv")], "cannot read the inlet table")
        self.expect_bad(["fit-relation", self.survey("c.csv", 1e-4, 0.9), "--units", "cubits"],
                        "unknown unit system")


class Uncertainty(TempDir):
    DISTS = ["--dist", "manningN=lognormal:0.03,0.25", "--dist", "lossExit=uniform:0.8,1.2"]

    def test_zero_width_is_the_sweep(self):
        sweep = self.json("sweep", example("typical_si_inlet.toml"))
        d = self.json("uncertainty", example("typical_si_inlet.toml"), "--dist",
                      "manningN=uniform:0.03,0.03", "-n", "50")
        # Read as the sweep is read: the refined stable area.
        refined = sweep["equilibria"][-1]["refinedArea"]
        self.assertEqual(d["probabilityStable"], 1.0)
        self.assertEqual(d["unresolved"], 0)
        self.assertEqual(set(d["stableArea"].values()), {refined})
        self.assertEqual(d["deterministic"]["area"], refined)
        self.assertEqual(list(d["stableArea"]), ["q05", "q25", "q50", "q75", "q95"])

    def test_a_stable_equilibrium_below_an_unstable_last_crossing_counts(self):
        # The sweep reads: inlets of 20.8 to 27.2 m^2 settle at 24.16 m^2
        # (where the peak curve jumps across the equilibrium velocity),
        # while the last crossing (the library's) is unstable.
        case = example("last_crossing_unstable.toml")
        sweep = self.json("sweep", case)
        stable = [e for e in sweep["equilibria"] if e["kind"] == "stable"]
        self.assertEqual(len(stable), 1)
        self.assertEqual(sweep["equilibria"][-1]["kind"], "unstable")
        d = self.json("uncertainty", case, "--dist", "manningN=uniform:0.03,0.03", "-n", "20")
        self.assertEqual(d["probabilityStable"], 1.0)
        self.assertEqual(d["stableSamples"], 20)
        self.assertEqual(d["probabilityLastCrossingStable"], 0.0)
        self.assertEqual(d["unconverged"], 0)
        self.assertTrue(stable[0]["jump"])
        self.assertEqual(d["stableArea"]["q50"], stable[0]["refinedArea"])
        r = run("uncertainty", case, "--dist", "manningN=uniform:0.03,0.03", "-n", "20")
        self.assertIn("Probability of a stable equilibrium      1  (20 of 20 samples)", r.stdout)
        self.assertIn("Probability the last crossing is stable  0  (0 of 20 samples)", r.stdout)

    def test_samples_are_read_as_the_sweep_reads_them(self):
        # At areaScale 3000 and 1e5 the sweep of the typical inlet gives no
        # verdict; once the study reported "no stable area" at 3000 and a
        # median stable area of 2821 m^2 at 1e5 (the true one is 270).
        case = example("typical_si_inlet.toml")
        for scale in ("3000", "1e5"):
            d = self.json("uncertainty", case, "--set", f"areaScale={scale}", "--dist",
                          "manningN=lognormal:0.03,0.1", "-n", "50")
            self.assertEqual(d["unresolved"], 50, scale)
            self.assertEqual(d["stableSamples"], 0, scale)
            self.assertIsNone(d["probabilityStable"], scale)
            self.assertIsNone(d["stableArea"]["q50"], scale)
            self.assertFalse(d["deterministic"]["resolved"], scale)
            self.assertIn("no verdict", d["deterministic"]["reading"])
            r = run("uncertainty", case, "--set", f"areaScale={scale}", "--dist",
                    "manningN=lognormal:0.03,0.1", "-n", "50")
            self.assertIn("50 whose sweep's samples cannot show the curves left out", r.stdout)
            self.assertIn("The case itself: the samples cannot show the curve", r.stdout)
            self.assertNotIn("no stable area", r.stdout)

    def test_criterion(self):
        # By the larger peak, the linear model's overtide phase decides the
        # stable area (398.9 m^2, against 270 by the flood peak): warned.
        case = example("typical_si_inlet.toml")
        sweep = self.json("sweep", case, "--criterion", "max")
        r = run("uncertainty", case, "--criterion", "max", "--dist",
                "manningN=uniform:0.03,0.03", "-n", "10", "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        d = json.loads(r.stdout)
        self.assertEqual(d["criterion"], "max")
        stable = [e for e in sweep["equilibria"] if e["kind"] == "stable"][-1]
        self.assertEqual(d["deterministic"]["area"], stable.get("refinedArea", stable["area"]))
        self.assertIn("fixed 184 degrees", r.stderr)
        self.expect_bad(["uncertainty", case, "--criterion", "mean", "--dist",
                         "manningN=uniform:0.03,0.03"], "criterion")

    def test_same_bits_for_threads_and_chunks_and_every_sample(self):
        outs = []
        for extra in (["--threads", "1"], ["--threads", "4", "--chunk", "7"]):
            samples = self.path(f"s{len(outs)}.csv")
            r = run("uncertainty", example("typical_si_inlet.toml"), *self.DISTS, "-n", "120",
                    "--sobol", "--bootstrap", "20", "--seed", "9", "--format", "json",
                    "--samples-out", samples, *extra)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(samples, newline="") as f:
                outs.append((r.stdout, f.read()))
        self.assertEqual(outs[0], outs[1])
        d = json.loads(outs[0][0])
        self.assertEqual(set(d["sobol"]), {"manningN", "lossExit"})
        self.assertEqual(list(d["sobol"]["manningN"]),
                         ["first", "total", "firstInterval", "totalInterval"])
        rows = outs[0][1].splitlines()
        self.assertEqual(rows[0], "index,manningN,lossExit,valid,stable,stableArea,stableVelocity,"
                                  "lastCrossingStable,converged,resolved")
        self.assertEqual(len(rows), 121)

    def test_a_fitted_relation_is_drawn_jointly_and_its_sobol_index_names_the_pair(self):
        fit = self.json("fit-relation", example("inlet_survey.csv"))
        custom = ["--set", "relationSet=4", "--set", f"prismCoef={fit['prismCoef']!r}",
                  "--set", f"prismExp={fit['prismExp']!r}"]
        samples = self.path("joint.csv")
        d = self.json("uncertainty", example("typical_si_inlet.toml"), *custom, "--dist",
                      f"prismCoef,prismExp=fit:{example('inlet_survey.csv')}", "--dist",
                      "manningN=lognormal:0.03,0.1", "-n", "200", "--sobol", "--bootstrap",
                      "20", "--samples-out", samples)
        self.assertEqual(list(d["sobol"]), ["prismCoef,prismExp", "manningN"])
        with open(samples, newline="") as f:
            rows = [line.split(",") for line in f.read().splitlines()[1:]]
        lnc = [math.log(float(r[1])) for r in rows]
        m = [float(r[2]) for r in rows]
        mc, mm = sum(lnc) / len(lnc), sum(m) / len(m)
        cov = sum((a - mc) * (b - mm) for a, b in zip(lnc, m))
        corr = cov / math.sqrt(sum((a - mc) ** 2 for a in lnc) * sum((b - mm) ** 2 for b in m))
        self.assertLess(corr, -0.98)  # the survey's fit: -0.995
        for dist, needle in [
            ("prismCoef,prismExp=fit:/nonexistent.csv", "cannot read the survey"),
            ("manningN,prismExp=fit:x.csv", "name prismCoef,prismExp"),
            ("ln(manningN),lossExit=mvnormal:0,1;1,2,2,1", "positive definite"),
        ]:
            with self.subTest(needle):
                self.expect_bad(["uncertainty", example("typical_si_inlet.toml"), *custom,
                                 "--dist", dist], needle)

    def test_plots_and_refusals(self):
        plot = self.path("u.png")
        r = run("uncertainty", example("typical_si_inlet.toml"), *self.DISTS, "-n", "200",
                "--sobol", "--bootstrap", "20", "--plot", plot)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Probability of a stable equilibrium", r.stdout)
        for p in (plot, self.path("u-sobol.png")):
            with open(p, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        case = example("typical_si_inlet.toml")
        for args, needle in [
            (["--dist", "manningN=gauss:1,2"], "unknown distribution"),
            (["--dist", "area=uniform:1,2"], "is not an input a sweep can vary"),
            (["--dist", "manningN=uniform:0.02,0.04", "--model", "quadratic"],
             "unknown model"),
            (["--dist", "manningN=uniform:0.02,0.04", "--set", "riverFlow=5"],
             "riverFlow: needs the nonlinear model"),
            # A river drawn per sample would be dropped by the linear model.
            (["--dist", "riverFlow=uniform:0,50"],
             "riverFlow: a distribution over it needs the nonlinear model"),
            (["--dist", "manningN=uniform:0.02,0.04", "--samples-out", plot, "--plot", plot],
             "are the same file"),
        ]:
            with self.subTest(needle):
                self.expect_bad(["uncertainty", case, *args], needle)


class Conventions(TempDir):
    OVERTIDE = "warning: {}: the library's linear model lags the bay's overtide (tideAmp2) by a fixed 184 degrees"
    FEET = "the library's section uses the friction constant 8 of metres where its sweep uses 3.6"

    def test_said_once_where_the_convention_decides_and_nowhere_else(self):
        inlet, section = example("typical_si_inlet.toml"), example("typical_si_section.toml")
        feet = self.write("feet.toml", INLET.replace('"SI"', '"English"'))
        no_overtide = self.write("plain.toml", INLET.replace("tideAmp2 = 0.05", "tideAmp2 = 0"))
        # (arguments, the case named, overtide warnings, feet warnings)
        table = [
            (["sweep", inlet], inlet, 0, 0),
            (["sweep", inlet, "--criterion", "ebb"], inlet, 1, 0),
            (["sweep", inlet, "--criterion", "max", "--model", "linear,harmonic,nonlinear"],
             inlet, 1, 0),
            (["sweep", inlet, "--criterion", "ebb", "--model", "harmonic"], inlet, 0, 0),
            (["sweep", no_overtide, "--criterion", "ebb"], no_overtide, 0, 0),
            # The phase decides the section's flood and ebb peaks.
            (["section", section], section, 1, 0),
            (["section", feet], feet, 1, 1),
            (["section", feet, "--model", "harmonic"], feet, 0, 0),
            (["sweep", feet], feet, 0, 0),
            (["calibrate", section, "--fit", "manningN", "--target", "ampRatio=0.9"],
             section, 0, 0),
            (["calibrate", section, "--fit", "manningN", "--target", "lagHighWater=40"],
             section, 1, 0),
            # peakVel, the largest sample, is the flood peak.
            (["calibrate", section, "--fit", "manningN", "--target", "peakVel=0.9"],
             section, 1, 0),
            (["evolve", example("evolving_inlet.toml"), "--criterion", "ebb"],
             example("evolving_inlet.toml"), 1, 0),
            # By the flood peak the reading's note names the phase.
            (["evolve", example("evolving_inlet.toml")], example("evolving_inlet.toml"), 1, 0),
            (["uncertainty", inlet, "--criterion", "ebb", "--dist",
              "manningN=uniform:0.03,0.03", "-n", "4"], inlet, 1, 0),
            (["calibrate", section, "--fit", "manningN", "--target", "lagHighWater=12",
              "--model", "nonlinear"], section, 0, 0),
        ]
        for args, case, overtide, in_feet in table:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.count(self.OVERTIDE.format(case)), overtide, r.stderr)
                self.assertEqual(r.stderr.count(self.FEET), in_feet, r.stderr)
                if overtide:
                    # A warning names both models; a reading's note lists them.
                    self.assertTrue(
                        "compare --model harmonic (the same linearisation, the overtide at its "
                        "own phase) and --model nonlinear" in r.stderr or
                        "compare --model harmonic,nonlinear" in r.stderr, r.stderr)


    def test_a_batch_by_the_ebb_or_larger_peak_says_so_for_its_rows(self):
        rows = self.write("rows.csv", "tideAmp,tideAmp2,bayArea,lossEntry,lossExit,channelLength,"
                          "manningN,period,perimeter,unitSystem,relationSet,areaScale\n"
                          "0.5,0.05,5e6,0.1,1,500,0.03,44712,120,1,0,100\n"
                          "0.5,0,5e6,0.1,1,500,0.03,44712,120,1,0,100\n")
        said = "1 row run by the library's linear model with an overtide (tideAmp2)"
        for criterion, count in (("flood", 0), ("ebb", 1), ("max", 1)):
            with self.subTest(criterion):
                r = run("batch", rows, "--criterion", criterion)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.count(said), count, r.stderr)
        r = run("batch", rows, "--criterion", "max", "--model", "harmonic")
        self.assertNotIn("overtide", r.stderr)

def main():
    global ZEFCALC, EXAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("groups", nargs="*")
    args = parser.parse_args()
    ZEFCALC, EXAMPLES = args.zefcalc, args.examples
    loader = unittest.TestLoader()
    module = sys.modules[__name__]
    if args.groups:
        suite = unittest.TestSuite(
            loader.loadTestsFromTestCase(getattr(module, g)) for g in args.groups)
    else:
        suite = loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
