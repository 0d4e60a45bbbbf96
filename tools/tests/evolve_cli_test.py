#!/usr/bin/env python3
"""End-to-end tests of `zefcalc evolve`, through the built binary.

    evolve_cli_test.py --zefcalc PATH --examples DIR

Standard library only.
"""
import argparse
import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""


def run(*args, stdin=None):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=300,
                          input=stdin)


def example(name):
    return os.path.join(EXAMPLES, name)


class Evolve(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def test_json_csv_and_table_of_the_example(self):
        r = run("evolve", example("evolving_inlet.toml"), "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        j = json.loads(r.stdout)
        self.assertEqual(j["time"], [float(k) for k in range(21)])
        self.assertEqual(j["area"][0], 100)
        stable = j["equilibria"][-1]
        self.assertEqual(stable["kind"], "stable")
        self.assertAlmostEqual(stable["area"], 270, delta=1)
        self.assertAlmostEqual(j["area"][10], stable["area"] - 100, delta=1e-3)
        self.assertAlmostEqual(j["area"][-1], stable["area"], delta=1e-3)
        self.assertIsNone(j["closureYear"])
        self.assertEqual(j["events"], [{"year": 10.0, "volume": 5e4}])
        c = run("evolve", example("evolving_inlet.toml"), "--format", "csv")
        rows = list(csv.DictReader(io.StringIO(c.stdout)))
        self.assertEqual([float(r["area"]) for r in rows], j["area"])
        self.assertEqual([float(r["peakVel"]) for r in rows], j["peakVel"])
        t = run("evolve", example("evolving_inlet.toml"))
        self.assertEqual(t.returncode, 0, t.stderr)
        self.assertIn("recovers with e-folding time 0.4887 years", t.stdout)

    def test_storms_from_the_command_line_and_standard_input(self):
        with open(example("evolving_inlet.toml")) as f:
            text = f.read()
        args = ("evolve", "-", "--format", "json", "--set", "stormRate=0.5", "--set",
                "stormVolume=lognormal:6e4,0.5", "--set", "histories=30", "--set", "years=12", "--set", "outputStep=2")
        one = run(*args, "--threads", "1", stdin=text)
        many = run(*args, "--threads", "3", stdin=text)
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertEqual(one.stdout, many.stdout)
        mc = json.loads(one.stdout)["monteCarlo"]
        self.assertEqual(mc["histories"], 30)
        self.assertEqual(len(mc["q05"]), 7)
        self.assertTrue(all(0 <= p <= 1 for p in mc["probabilityClosed"]))

    def test_plots_of_the_history_and_the_storms(self):
        plot = os.path.join(self.dir, "area.png")
        r = run("evolve", example("evolving_inlet.toml"), "--plot", plot, "--set", "stormRate=0.3",
                "--set", "stormVolume=lognormal:3e4,0.8", "--set", "histories=20")
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in ("area.png", "area-fan.png", "area-closure.png"):
            with open(os.path.join(self.dir, name), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", name)
        r = run("evolve", example("evolving_inlet.toml"), "--plot", plot,
                "-o", os.path.join(self.dir, "area-fan.png"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("are the same file", r.stderr)

    def test_bad_input_and_outputs_that_would_overwrite_the_case(self):
        case = os.path.join(self.dir, "case.toml")
        with open(example("evolving_inlet.toml")) as f, open(case, "w") as g:
            g.write(f.read())
        r = run("evolve", case, "-o", case)
        self.assertEqual(r.returncode, 2)
        self.assertIn("are the same file", r.stderr)
        with open(example("evolving_inlet.toml")) as f, open(case) as g:
            self.assertEqual(f.read(), g.read())
        r = run("evolve", case, "--set", "littoralDrift=-5")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "zefcalc: " + case + ": [evolution]: littoralDrift: must be "
                         "a positive finite number, got -5\n")
        r = run("evolve", case, "--set", "startArea=1e-9", "--set", "dredgeToArea=1e-10")
        self.assertEqual(r.returncode, 2)
        self.assertIn("dredgeToArea: must be above closedArea", r.stderr)

    def test_no_evolution_on_a_sweep_that_cannot_show_the_curves(self):
        # Two samples, 10 and 1010 m^2, both below the equilibrium velocity:
        # the stable 270 m^2 between them is not seen, so nothing settles.
        r = run("evolve", example("evolving_inlet.toml"), "--set", "areaScale=10000")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertEqual(r.stdout, "")
        self.assertIn("the sweep of the case cannot carry an evolution: the samples cannot show "
                      "the curve", r.stderr)
        self.assertIn("(e.g. --set areaScale=100)", r.stderr)

    def test_what_the_run_says_of_its_law_events_storms_and_outputs(self):
        case = example("evolving_inlet.toml")
        # The equilibria of the dredged law, not of the undisturbed one.
        j = json.loads(run("evolve", case, "--format", "json", "--set", "years=40",
                           "--set", "dredgeVolumePerYear=2e4").stdout)
        self.assertAlmostEqual(j["equilibria"][-1]["area"], 291.656, delta=1e-3)
        self.assertIsNone(j["equilibria"][-1]["sweepArea"])
        self.assertAlmostEqual(j["area"][-1], 291.656, delta=1e-3)
        # Under trends: the equilibria by year and the year the stable one goes.
        r = run("evolve", case, "--format", "json", "--set", "years=50", "--set",
                "tideAmpTrend=-0.005", "--set", "bayAreaTrend=-5e4", "--set",
                "channelLengthTrend=5")
        j = json.loads(r.stdout)
        self.assertGreater(j["stableLostYear"], 21)
        self.assertLess(j["stableLostYear"], 22)
        self.assertEqual(len(j["equilibriaThroughTime"]), 51)  # outputStep 1
        t = run("evolve", case, "--set", "years=50", "--set", "tideAmpTrend=-0.005",
                "--set", "bayAreaTrend=-5e4", "--set", "channelLengthTrend=5").stdout
        self.assertIn("L 500 m (750 m by the last year)", t)
        self.assertIn("the stable equilibrium is lost in year 21.9", t)
        # An event after closure is said, not dropped silently.
        with open(case) as f:
            text = f.read().split("[[event]]")[0]
        text += "[[event]]\nyear = 2\ntoArea = 30\n[[event]]\nyear = 5\ntoArea = 200\n"
        r = run("evolve", "-", "--format", "json", stdin=text)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("comes after the inlet closed in year 2.167", r.stderr)
        self.assertEqual(len(json.loads(r.stdout)["notes"]), 1)
        # Storms: a cap on those expected per history; a volume without a rate.
        r = run("evolve", case, "--set", "stormRate=1e9", "--set",
                "stormVolume=lognormal:3e4,0.8", "--set", "histories=10")
        self.assertEqual(r.returncode, 2)
        self.assertIn("[evolution]: stormRate: 1e+09 per year gives 2e+10 storms expected", r.stderr)
        r = run("evolve", case, "--set", "stormVolume=lognormal:3e4,0.8")
        self.assertEqual(r.returncode, 0)
        self.assertIn("stormVolume: is not used without a positive stormRate", r.stderr)
        # The closure probability's standard error, and times formed as k step.
        r = run("evolve", case, "--format", "csv", "--set", "stormRate=0.3", "--set",
                "stormVolume=lognormal:3e4,0.8", "--set", "histories=50", "--set",
                "outputStep=0.1", "--set", "years=12")
        rows = list(csv.DictReader(io.StringIO(r.stdout)))
        self.assertEqual([r["time"] for r in rows], ["0"] + ["%g" % (k / 10) for k in range(1, 121)])
        for row in rows:
            p = float(row["probabilityClosed"])
            self.assertAlmostEqual(float(row["probabilityClosedError"]),
                                   (p * (1 - p) / 50) ** 0.5, delta=1e-15)
        # A plot that cannot be written leaves no output either.
        out = os.path.join(self.dir, "out.txt")
        r = run("evolve", case, "-o", out, "--plot", os.path.join(self.dir, "no", "p.png"))
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(out))

    def test_a_system_of_inlets_through_time(self):
        with open(example("two_inlet_bay_system.toml")) as f:
            text = f.read()
        text += ('\n[evolution]\nlittoralDrift = 1e5\nyears = 12\noutputStep = 2\n'
                 '[[event]]\nchannel = "east inlet"\nyear = 8\ntoArea = 300\n')
        case = os.path.join(self.dir, "bay.toml")
        with open(case, "w") as f:
            f.write(text)
        r = run("evolve", case, "--format", "json")
        self.assertEqual(r.returncode, 0, r.stderr)
        j = json.loads(r.stdout)
        self.assertEqual(j["study"], "systemEvolution")
        self.assertEqual(j["time"], [0, 2, 4, 6, 8, 10, 12])
        # One basin: the shorter west inlet takes the bay, the east one closes
        # (van de Kreeke's two inlets), and the event after that is said.
        self.assertIsNone(j["closureYear"]["west inlet"])
        self.assertLess(j["closureYear"]["east inlet"], 8)
        self.assertEqual(j["area"]["east inlet"][-1], 0)
        west = [e for e in j["equilibria"] if e["kind"] == "stable" and e["areas"]["east inlet"] == 0
                and e["areas"]["west inlet"] > 0][0]
        self.assertAlmostEqual(j["area"]["west inlet"][-1], west["areas"]["west inlet"], delta=2)
        self.assertEqual(len(j["notes"]), 1)
        self.assertIn("in east inlet comes after that inlet closed", r.stderr)
        c = run("evolve", case, "--format", "csv")
        self.assertEqual(c.stdout.splitlines()[0], "time,west inlet,east inlet")
        r = run("evolve", case, "--set", "years=3")
        self.assertEqual(r.returncode, 2)
        # Storms at every inlet: the shares closed by year, the same for
        # any number of threads.
        stormy = text.replace("outputStep = 2\n", 'outputStep = 2\nstormRate = 0.5\n'
                              'stormVolume = "uniform:1e8,1e8"\nhistories = 6\n')
        one = run("evolve", "-", "--format", "json", "--threads", "1", stdin=stormy)
        many = run("evolve", "-", "--format", "json", "--threads", "3", stdin=stormy)
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertEqual(one.stdout, many.stdout)
        mc = json.loads(one.stdout)["monteCarlo"]
        self.assertEqual(len(mc["probabilityAllButOneClosed"]), 7)
        for name in ("west inlet", "east inlet"):
            p = mc["probabilityClosed"][name]
            self.assertTrue(all(0 <= a <= b <= 1 for a, b in zip(p, p[1:])), p)
        bad = text.replace('channel = "east inlet"', 'channel = "north inlet"')
        r = run("evolve", "-", stdin=bad)
        self.assertEqual(r.returncode, 2)
        self.assertIn("event #1: channel: must name an inlet of the system", r.stderr)

    def test_a_dredged_system_reports_no_undredged_equilibria(self):
        with open(example("two_inlet_bay_system.toml")) as f:
            text = f.read()
        base = text + '\n[evolution]\nlittoralDrift = 1e5\nyears = 12\noutputStep = 2\n'
        dredged = base + '[[event]]\nchannel = "east inlet"\ndredgeVolumePerYear = 2e4\n'
        r = run("evolve", "-", stdin=dredged)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("east inlet: 20000 m^3/year", r.stdout)
        self.assertIn("Equilibria of the dredged system", r.stdout)
        j = json.loads(run("evolve", "-", "--format", "json", stdin=dredged).stdout)
        plain = json.loads(run("evolve", "-", "--format", "json", stdin=base).stdout)
        self.assertNotIn("dredging", plain)
        east = j["dredging"]["east inlet"]
        self.assertEqual(east["volumePerYear"], 2e4)
        self.assertAlmostEqual(east["volumeDredged"], 2e4 * j["closureYear"]["east inlet"], delta=1e-6)
        self.assertEqual(list(j["dredging"]), ["east inlet"])
        # The west inlet alone is not dredged: its stable state is the same;
        # the east one alone, dredged, stands larger than undredged.
        def alone(doc, name, other):
            return [e["areas"][name] for e in doc["equilibria"] if e["kind"] == "stable"
                    and e["areas"][other] == 0 and e["areas"][name] > 0]
        self.assertEqual(alone(j, "west inlet", "east inlet"), alone(plain, "west inlet", "east inlet"))
        self.assertNotEqual(j["equilibria"], plain["equilibria"])
        self.assertGreater(j["area"]["east inlet"][1], plain["area"]["east inlet"][1])
        # The flow diagram is the undredged law's: not drawn for the run.
        png = os.path.join(self.dir, "d.png")
        r = run("evolve", "-", "--plot", png, stdin=dredged)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["d.png"])
        for extra, message in [
                ('[[event]]\nchannel = "east inlet"\nyear = 2\ndredgeVolumePerYear = 2e4\n',
                 "give it with the channel alone"),
                ('[[event]]\nchannel = "east inlet"\ndredgeVolumePerYear = -1\n',
                 "dredgeVolumePerYear: must be a positive finite number"),
                ('[[event]]\nchannel = "east inlet"\ndredgeVolumePerYear = 1\n'
                 '[[event]]\nchannel = "east inlet"\ndredgeVolumePerYear = 2\n', "given twice")]:
            r = run("evolve", "-", stdin=base + extra)
            self.assertEqual(r.returncode, 2, extra)
            self.assertIn(message, r.stderr)
        r = run("evolve", "-", stdin=base.replace("years = 12\n", "years = 12\ndredgeVolumePerYear = 1\n"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("is given per inlet for a system", r.stderr)

    def test_a_system_dredged_back_to_an_area(self):
        with open(example("two_inlet_bay_system.toml")) as f:
            text = f.read()
        base = text + '\n[evolution]\nlittoralDrift = 1e5\nyears = 12\noutputStep = 2\n'
        # Undredged the east inlet closes; kept at 300 m^2 it stays open,
        # the volume that takes counted by year in each form.
        dredged = base + '[[event]]\nchannel = "east inlet"\ndredgeToArea = 300\n'
        r = run("evolve", "-", stdin=dredged)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("east inlet: kept at or above 300 m^2, ", r.stdout)
        j = json.loads(run("evolve", "-", "--format", "json", stdin=dredged).stdout)
        self.assertIsNone(j["closureYear"]["east inlet"])
        self.assertEqual(j["area"]["east inlet"], [300] * 7)
        east = j["dredging"]["east inlet"]
        self.assertEqual(east["toArea"], 300)
        volumes = j["volumeDredged"]["east inlet"]
        self.assertEqual(list(j["volumeDredged"]), ["east inlet"])
        self.assertEqual(volumes[0], 0)
        self.assertEqual(volumes[-1], east["volumeDredged"])
        self.assertTrue(all(a < b for a, b in zip(volumes, volumes[1:])), volumes)
        rows = run("evolve", "-", "--format", "csv", stdin=dredged).stdout.splitlines()
        self.assertEqual(rows[0], "time,west inlet,east inlet,volumeDredged(east inlet)")
        self.assertEqual(float(rows[-1].split(",")[-1]), volumes[-1])
        # Its plot draws the level kept (no flow diagram: the law is another).
        png = os.path.join(self.dir, "d.png")
        r = run("evolve", "-", "--plot", png, stdin=dredged)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["d.png"])
        for extra, message in [
                ('[[event]]\nchannel = "east inlet"\ndredgeToArea = 1\n',
                 "dredgeToArea: must be above the inlet's closed area (3)"),
                ('[[event]]\nchannel = "east inlet"\ndredgeToArea = 300\ndredgeVolumePerYear = 1\n',
                 "give one rule in an event, dredgeToArea or dredgeVolumePerYear, not both"),
                ('[[event]]\nchannel = "east inlet"\ndredgeToArea = 300\n'
                 '[[event]]\nchannel = "east inlet"\ndredgeVolumePerYear = 2\n', "given twice"),
                ('[[event]]\nchannel = "east inlet"\nyear = 1\ndredgeToArea = 300\n',
                 "give it with the channel alone")]:
            r = run("evolve", "-", stdin=base + extra)
            self.assertEqual(r.returncode, 2, extra)
            self.assertIn(message, r.stderr)
        r = run("evolve", "-", stdin=base.replace("years = 12\n", "years = 12\ndredgeToArea = 300\n"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("dredgeToArea: is given per inlet for a system", r.stderr)

    def test_a_system_under_trends(self):
        with open(example("two_inlet_bay_system.toml")) as f:
            text = f.read()
        base = text + '\n[evolution]\nlittoralDrift = 1e5\nyears = 30\noutputStep = 3\n'
        trends = base.replace("years = 30\n", "years = 30\ntideAmpTrend = -0.01\n") + (
            '[[event]]\nchannel = "east inlet"\nchannelLengthTrend = 20\n'
            '[[event]]\nbasin = "bay"\nbayAreaTrend = -1e4\n')
        # The table, and the plots beside it: the flow diagram is the law as
        # given, not drawn under trends.
        png = os.path.join(self.dir, "t.png")
        r = run("evolve", "-", "--plot", png, stdin=trends)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["t.png"])
        self.assertIn("Equilibria through time", r.stdout)
        self.assertIn("(year 0) holds to the horizon", r.stdout)
        self.assertIn("(year 0) is lost in year ", r.stdout)
        j = json.loads(run("evolve", "-", "--format", "json", stdin=trends).stdout)
        self.assertEqual(j["trends"]["bayAreaTrend"], {"bay": -1e4})
        self.assertEqual([y["year"] for y in j["equilibriaThroughTime"]], j["time"])
        self.assertEqual(j["equilibriaThroughTime"][0]["equilibria"], j["equilibria"])
        self.assertEqual(sorted(x["year"] is None for x in j["stableLost"]), [False, True])
        plain = json.loads(run("evolve", "-", "--format", "json", stdin=base).stdout)
        self.assertNotIn("equilibriaThroughTime", plain)
        self.assertNotIn("stableLost", plain)
        for extra, message in [
                ('[[event]]\nbasin = "lagoon"\nbayAreaTrend = 1\n',
                 "basin: must name a basin of the system"),
                ('[[event]]\nbasin = "bay"\n', "bayAreaTrend: is missing"),
                ('[[event]]\nbasin = "bay"\nbayAreaTrend = 1\nyear = 2\n',
                 "takes the basin and bayAreaTrend alone"),
                ('[[event]]\nbasin = "bay"\nbayAreaTrend = -1e6\n',
                 "takes the basin's surface to -2e+07 by the last year"),
                ('[[event]]\nchannel = "east inlet"\nchannelLengthTrend = -100\n',
                 "takes the channel's length to"),
                ('[[event]]\nchannel = "east inlet"\nbayAreaTrend = 1\n', "is a basin's"),
                ('[[event]]\nchannel = "east inlet"\nchannelLengthTrend = 1\n'
                 '[[event]]\nchannel = "east inlet"\nchannelLengthTrend = 2\n', "given twice")]:
            r = run("evolve", "-", stdin=base + extra)
            self.assertEqual(r.returncode, 2, extra)
            self.assertIn(message, r.stderr)
        for key, message in [("tideAmpTrend = -1", "tideAmpTrend: takes tideAmp to -29.5"),
                             ("bayAreaTrend = 1", "is given per basin for a system"),
                             ("channelLengthTrend = 1", "is given per inlet for a system")]:
            r = run("evolve", "-", stdin=base.replace("years = 30\n", "years = 30\n" + key + "\n"))
            self.assertEqual(r.returncode, 2, key)
            self.assertIn(message, r.stderr)

    def test_plots_of_a_system_all_or_none(self):
        with open(example("two_inlet_bay_system.toml")) as f:
            text = f.read()
        text += ('\n[evolution]\nlittoralDrift = 1e5\nyears = 6\noutputStep = 2\n'
                 'stormRate = 0.5\nstormVolume = "uniform:1e4,1e4"\nhistories = 4\n')
        case = os.path.join(self.dir, "bay.toml")
        with open(case, "w") as f:
            f.write(text)
        png = lambda n: os.path.join(self.dir, n)
        # (the plot named, the files the run writes): two inlets take a flow
        # diagram, and storms a fan chart per inlet and the closure plot.
        for name, stdin, files in [
                ("a.png", None, ["a.png", "a-flow.png", "a-fan-1.png", "a-fan-2.png", "a-closure.png"]),
                ("b.svg", text.replace("stormRate = 0.5\n", ""), ["b.svg", "b-flow.svg"])]:
            r = run("evolve", "-" if stdin else case, "--plot", png(name), "-o", png(name + ".txt"),
                    stdin=stdin)
            self.assertEqual(r.returncode, 0, r.stderr)
            for f in files:
                self.assertIn("wrote " + png(f), r.stderr)
                with open(png(f), "rb") as fh:
                    head = fh.read(8)
                self.assertTrue(head.startswith(b"\x89PNG") or head.startswith(b"<?xml"), f)
            self.assertEqual(sorted(x for x in os.listdir(self.dir) if x.startswith(name[0]) and x != "bay.toml"),
                             sorted(files + [name + ".txt"]))
        # Drawing leaves the figures the same bits.
        plain = run("evolve", case, "--format", "json")
        drawn = run("evolve", case, "--format", "json", "--plot", png("e.png"))
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        self.assertEqual(plain.stdout, drawn.stdout)
        # A sibling plot name that is the -o file is refused before the run.
        r = run("evolve", case, "--plot", png("c.png"), "-o", png("c-closure.png"))
        self.assertEqual(r.returncode, 2)
        self.assertFalse(os.path.exists(png("c.png")))
        # A plot that cannot be written leaves none of the outputs.
        r = run("evolve", case, "-o", png("d.txt"), "--plot", os.path.join(self.dir, "no", "d.png"))
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(png("d.txt")))


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--zefcalc", required=True)
    p.add_argument("--examples", required=True)
    a, rest = p.parse_known_args()
    ZEFCALC, EXAMPLES = a.zefcalc, a.examples
    unittest.main(argv=[sys.argv[0], *rest])
