#!/usr/bin/env python3
"""One reading behind every front end: for each case of a table, the sweep's
verdict, its notes and its warnings as `zefcalc sweep` prints them, as its
JSON holds them, as a batch row, the uncertainty study's case itself and an
evolution give them, as calibrate gives them for the calibrated case's sweep
(a case file with its area beside its areaScale, fitted to its own section;
Python's calibrate() with area and area_scale), as `zefcalc system` reads a system file of the single inlet (for the
nonlinear model, which the system solves), and as Python's sweep(), study()
and uncertainty() return them, are the same.

    reading_everywhere_test.py --zefcalc PATH --examples DIR [--python-path DIR]

With --python-path (the built package's directory) the Python front end is
read by Debian's Python too; without it that column is skipped, saying so.
"""

import argparse
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""
PYTHON_PATH = ""
PYTHON = "/usr/bin/python3"

# (name, case file, --set overrides, model): a verdict with the library's
# overtide note; a thin sweep (2 samples); a pair hidden between samples; an
# unstable last crossing, with a stable equilibrium at a jump of the peak
# curve; a river where the larger peak reads otherwise.
CASES = [
    ("typical", "typical_si_inlet.toml", [], "linear"),
    ("thin", "typical_si_inlet.toml", ["areaScale=10000"], "linear"),
    ("hidden pair", "typical_si_inlet.toml",
     ["relationSet=3", "manningN=0.1129", "areaScale=300"], "linear"),
    ("unstable last crossing", "last_crossing_unstable.toml", [], "linear"),
    ("river", "typical_si_inlet.toml", ["riverFlow=50"], "nonlinear"),
    ("nonlinear", "typical_si_inlet.toml", [], "nonlinear"),
]

# The area of each case's section, for calibrate (any area the model solves
# there: the fit returns the case's own manningN).
SECTION_AREA = {"typical_si_inlet.toml": 300.0, "last_crossing_unstable.toml": 25.0}

SUGGESTION = re.compile(r"\. Sweep again with a smaller area_?[sS]cale \(e\.g\. "
                        r"(?:--set areaScale|area_scale)=([0-9.e+]+)\)$")


def run(*args):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True, timeout=600)


def split_suggestion(verdict):
    """The verdict without the areaScale it suggests, and that areaScale."""
    m = SUGGESTION.search(verdict)
    return (verdict[:m.start()], float(m.group(1))) if m else (verdict, None)


def tool_spelling(text):
    """Python's spelling of keys and models put back into the tool's."""
    text = text.replace('model="harmonic" and model="nonlinear"', "--model harmonic,nonlinear")
    return re.sub(r"\b([a-z]+)_([a-z0-9])", lambda m: m.group(1) + m.group(2).upper(), text)


def toml_value(v):
    return '"%s"' % v if isinstance(v, str) else repr(v)


def case_file(inputs, area, path):
    """A case file of the inputs that serves a section (area) and a sweep."""
    with open(path, "w") as f:
        for k, v in inputs.items():
            f.write("%s = %s\n" % (k, toml_value(v)))
        f.write("area = %r\n" % area)


def one_inlet_system(inputs, path):
    """The system file of the single inlet of the inputs (SI or feet)."""
    sea = {k: inputs[k] for k in ("tideAmp", "tideAmp2", "period")}
    sea["unitSystem"] = "SI" if inputs["unitSystem"] == 1 else "English"
    basin = {"name": "bay", "bayArea": inputs["bayArea"]}
    if inputs.get("riverFlow"):
        basin["riverFlow"] = inputs["riverFlow"]
    channel = {"name": "inlet", "from": "sea", "to": "bay", "area": 10 * inputs["areaScale"]}
    for k in ("perimeter", "channelLength", "manningN", "lossEntry", "lossExit", "relationSet"):
        channel[k] = inputs[k]
    with open(path, "w") as f:
        for head, table in (("[sea]", sea), ("[[basin]]", basin), ("[[channel]]", channel)):
            f.write(head + "\n" + "".join("%s = %s\n" % (k, toml_value(v))
                                          for k, v in table.items()) + "\n")


def case_inputs(path, sets, model):
    """The case's inputs as the tool reads them (its JSON), for a table row."""
    r = run("sweep", path, *sum((["--set", s] for s in sets), []), "--model", model,
            "--format", "json")
    return json.loads(r.stdout)["inputs"]


class ReadingEverywhere(unittest.TestCase):
    def front_ends(self, path, sets, model):
        """What each front end says: {front end: (verdict, suggested scale, notes)}."""
        options = sum((["--set", s] for s in sets), []) + ["--model", model]
        out = {}
        table = run("sweep", path, *options)
        self.assertEqual(table.returncode, 0, table.stderr)
        lines = table.stdout.splitlines()
        verdict = next(l for l in lines if l.startswith("Reading: "))[len("Reading: "):-1]
        i = lines.index(next(l for l in lines if l.startswith("Reading: ")))
        notes = []
        for line in lines[i + 1:]:
            if not line.startswith("  Note: "):
                break
            notes.append(line[len("  Note: "):-1])
        river = [l[len("River: "):-1] for l in lines if l.startswith("River: ")]
        out["sweep"] = (*split_suggestion(verdict), river + notes)
        self.tool_warnings = sorted(l for l in table.stderr.splitlines() if "warning:" in l)
        prefix = f"zefcalc: warning: {path}: "
        said = {"sweep": [l[len(prefix):] for l in table.stderr.splitlines()
                          if l.startswith(prefix)]}

        j = json.loads(run("sweep", path, *options, "--format", "json").stdout)["reading"]
        core, scale = split_suggestion(j["verdict"])
        out["sweep json"] = (core, scale, ([j["river"]] if j["river"] else []) + j["notes"])
        self.assertEqual(j["checkedAreaScale"], scale)
        self.reading_warnings = j["warnings"]
        self.assertEqual(j["resolved"], scale is None and not core.endswith("no verdict"))

        # A batch row: the verdict without a smaller areaScale looked for,
        # and no second criterion (a row is one sweep).
        inputs = case_inputs(path, sets, model)
        with tempfile.TemporaryDirectory() as d:
            rows = os.path.join(d, "rows.csv")
            with open(rows, "w", newline="") as f:
                w = csv.writer(f)
                w.writerow(list(inputs))
                w.writerow([inputs[k] for k in inputs])
            b = run("batch", rows, "--model", model)
            self.assertEqual(b.returncode, 0, b.stderr)
        row = list(csv.DictReader(io.StringIO(b.stdout)))[0]
        out["batch"] = (row["reading"], None, None)

        u = run("uncertainty", path, *options, "--dist", "lossExit=uniform:1,1", "-n", "1",
                "--format", "json")
        self.assertEqual(u.returncode, 0, u.stderr)
        det = json.loads(u.stdout)["deterministic"]
        out["uncertainty"] = (*split_suggestion(det["reading"]),
                              ([det["river"]] if det["river"] else []) + det["notes"])
        self.assertEqual(det["warnings"], j["warnings"])
        said["uncertainty"] = [l[len(prefix):] for l in u.stderr.splitlines()
                               if l.startswith(prefix)]

        # An evolution runs between the equilibria of the same sweep, and
        # refuses one that carries no verdict (not run with a river, whose
        # nonlinear history takes half a minute).
        if "riverFlow" not in inputs:
            with tempfile.TemporaryDirectory() as d:
                evolving = os.path.join(d, "evolving.toml")
                with open(path) as f, open(evolving, "w") as g:
                    g.write(f.read() + "\n[evolution]\nlittoralDrift = 1e4\nyears = 1\n"
                            "startArea = %r\n" % SECTION_AREA[os.path.basename(path)])
                e = run("evolve", evolving, *options, "--format", "json")
            self.assertEqual(e.returncode, 0 if j["resolved"] else 2, e.stderr)
            evolve_prefix = f"zefcalc: warning: {evolving}: "
            said["evolve"] = [l[len(evolve_prefix):] for l in e.stderr.splitlines()
                              if l.startswith(evolve_prefix)]
            if not j["resolved"]:
                self.assertIn(core, e.stderr)

        # calibrate: the calibrated case's sweep, the case fitted to its own
        # section's amplitude ratio (so that the fit is the case again).
        area = SECTION_AREA.get(os.path.basename(path))
        if model == "linear" and area is not None:
            with tempfile.TemporaryDirectory() as d:
                both = os.path.join(d, "both.toml")
                case_file(inputs, area, both)
                sec = run("section", both, "--model", model, "--format", "json")
                self.assertEqual(sec.returncode, 0, sec.stderr)
                amp = json.loads(sec.stdout)["ampRatio"]
                c = run("calibrate", both, "--model", model, "--fit", "manningN",
                        "--target", "ampRatio=%r" % amp, "--format", "json")
                self.assertEqual(c.returncode, 0, c.stderr)
                cal = json.loads(c.stdout)["reading"]
                core_c, scale_c = split_suggestion(cal["verdict"])
                out["calibrate"] = (core_c, scale_c,
                                    ([cal["river"]] if cal["river"] else []) + cal["notes"])
                self.assertEqual(cal["warnings"], j["warnings"])
                cal_prefix = f"zefcalc: warning: {both}: the calibrated case's sweep: "
                said["calibrate"] = [l[len(cal_prefix):] for l in c.stderr.splitlines()
                                     if l.startswith(cal_prefix)]

        # system: a system file of the single inlet, for the model it solves
        # (its perimeter's warning names its own search range, not the
        # sweep's trial areas).
        if model == "nonlinear" and not sets:
            with tempfile.TemporaryDirectory() as d:
                system = os.path.join(d, "system.toml")
                one_inlet_system(inputs, system)
                y = run("system", system, "--format", "json")
            self.assertEqual(y.returncode, 0, y.stderr)
            read = json.loads(y.stdout)["reading"]
            out["system"] = (read["verdict"], read["checkedAreaScale"], None)

        if PYTHON_PATH:
            script = (
                "import json, sys, warnings\n"
                "warnings.simplefilter('ignore')\n"
                "import pandas as pd, zefcalc\n"
                "v = json.loads(sys.argv[1])\n"
                "with warnings.catch_warnings(record=True) as said:\n"
                "    warnings.simplefilter('always')\n"
                "    s = zefcalc.sweep(model=sys.argv[2], **v)\n"
                "t = zefcalc.study(pd.DataFrame({k: [x] for k, x in v.items()}), "
                "model=sys.argv[2])\n"
                "with warnings.catch_warnings(record=True) as told:\n"
                "    warnings.simplefilter('always')\n"
                "    u = zefcalc.uncertainty(model=sys.argv[2], samples=1, "
                "distributions={'loss_exit': 'uniform:1,1'}, **v)\n"
                "refused = None\n"
                "with warnings.catch_warnings(record=True) as evolved:\n"
                "    warnings.simplefilter('always')\n"
                "    if sys.argv[3]:\n"
                "        try:\n"
                "            zefcalc.evolve(model=sys.argv[2], littoral_drift=1e4, years=1,"
                " start_area=float(sys.argv[3]), **v)\n"
                "            refused = ''\n"
                "        except ValueError as e:\n"
                "            refused = str(e)\n"
                "calibrated = None\n"
                "with warnings.catch_warnings(record=True) as fitted:\n"
                "    warnings.simplefilter('always')\n"
                "    if sys.argv[4]:\n"
                "        area = float(sys.argv[4])\n"
                "        w = {k: x for k, x in v.items() if k != 'area_scale'}\n"
                "        amp = zefcalc.section(model=sys.argv[2], area=area, **w).amp_ratio\n"
                "        c = zefcalc.calibrate(fit='manning_n', targets={'amp_ratio': amp},"
                " model=sys.argv[2], area=area, **v)\n"
                "        calibrated = [c.reading, c.reading_checked_area_scale,"
                " list(c.reading_notes), c.reading_resolved]\n"
                "print(json.dumps([s.reading, list(s.notes), t.reading[0],"
                " [str(w.message) for w in said], "
                "u.deterministic_reading, u.deterministic_resolved, "
                "u.deterministic_checked_area_scale, list(u.deterministic_notes),"
                " [str(w.message) for w in told], refused,"
                " [str(w.message) for w in evolved], calibrated,"
                " [str(w.message) for w in fitted]]))\n")
            snake = {re.sub(r"([A-Z])", lambda m: "_" + m.group(1).lower(), k): x
                     for k, x in inputs.items()}
            env = dict(os.environ, PYTHONPATH=PYTHON_PATH)
            start = "" if "riverFlow" in inputs else repr(SECTION_AREA[os.path.basename(path)])
            # Python's calibrate beside the tool's, on the same section.
            fit_area = repr(area) if model == "linear" and area is not None else ""
            p = subprocess.run([PYTHON, "-c", script, json.dumps(snake), model, start, fit_area],
                               capture_output=True, text=True, timeout=600, env=env)
            self.assertEqual(p.returncode, 0, p.stderr)
            (reading, notes, row_reading, python_warnings, case_reading, case_resolved,
             case_scale, case_notes, case_warnings, evolve_refused,
             evolve_warnings, calibrated, fit_warnings) = json.loads(p.stdout)
            if fit_area:
                cal_reading, cal_scale, cal_notes, cal_resolved = calibrated
                core_c, scale_c = split_suggestion(cal_reading)
                out["python calibrate"] = (tool_spelling(core_c), scale_c,
                                           [tool_spelling(n) for n in cal_notes])
                self.assertEqual(cal_scale, scale_c)
                self.assertEqual(cal_resolved, j["resolved"])
                fit_prefix = "the calibrated case's sweep: "
                said["python calibrate"] = [tool_spelling(w[len(fit_prefix):])
                                            for w in fit_warnings if w.startswith(fit_prefix)]
            # An evolution refused raises, its warnings untold.
            if evolve_refused is not None:
                self.assertEqual(evolve_refused == "", j["resolved"], evolve_refused)
                if j["resolved"]:
                    said["python evolve"] = [tool_spelling(w) for w in evolve_warnings]
                else:
                    self.assertIn("cannot carry an evolution", evolve_refused)
            said["python sweep"] = [tool_spelling(w) for w in python_warnings]
            core, scale = split_suggestion(reading)
            out["python sweep"] = (tool_spelling(core), scale, [tool_spelling(n) for n in notes])
            out["python study"] = (tool_spelling(row_reading), None, None)
            core, scale = split_suggestion(case_reading)
            out["python uncertainty"] = (tool_spelling(core), scale,
                                         [tool_spelling(n) for n in case_notes])
            said["python uncertainty"] = [tool_spelling(w) for w in case_warnings]
            self.assertEqual(case_scale, scale)
            self.assertEqual(case_resolved, j["resolved"])
        # The reading's warnings, each shown once by every front end that
        # shows warnings (beside the case's own), in the reading's order.
        self.shown_by = set(said)
        for front, lines in said.items():
            shown = [w for w in lines if w in self.reading_warnings]
            self.assertEqual(shown, self.reading_warnings, f"{path} {sets}: {front}")
        return out

    def test_every_front_end_reads_alike(self):
        if not PYTHON_PATH:
            print("reading_everywhere_test: no --python-path, the Python front end not read",
                  file=sys.stderr)
        for name, case, sets, model in CASES:
            with self.subTest(name):
                said = self.front_ends(os.path.join(EXAMPLES, case), sets, model)
                verdict, scale, notes = said["sweep"]
                self.assertTrue(verdict, name)
                for front, (v, s, n) in said.items():
                    self.assertEqual(v, verdict, f"{name}: {front}")
                    # The front ends that look for a smaller areaScale agree
                    # on it; a batch row does not look for one.
                    if front not in ("batch", "python study"):
                        self.assertEqual(s, scale, f"{name}: {front}")
                    if n is not None:
                        self.assertEqual(n, notes, f"{name}: {front}")
                # What each case is there to show.
                if name == "typical":
                    self.assertIn("settles at 270 m^2 (stable)", verdict)
                    self.assertEqual(len(notes), 1)
                    self.assertIn("fixed 184 degrees", notes[0])
                elif name in ("thin", "hidden pair"):
                    self.assertTrue(verdict.endswith("; no verdict"), verdict)
                    self.assertIsNotNone(scale)
                elif name == "unstable last crossing":
                    # The stable equilibrium is a jump of the library's peak
                    # curve, not a crossing: every front end says so.
                    self.assertIn("settles at 24.16 m^2 (stable)", verdict)
                    self.assertEqual(len(notes), 2)
                    self.assertIn("jumps across the equilibrium velocity at 24.16 m^2", notes[0])
                    self.assertIn("held at the jump", notes[0])
                    self.assertIn("fixed 184 degrees", notes[1])
                elif name == "river":
                    self.assertEqual(len(notes), 2)
                    self.assertIn("cannot carry the river", notes[0])
                    self.assertIn("criterion max", notes[1])
                elif name == "nonlinear":
                    self.assertIn("settles at 381.2 m^2 (stable)", verdict)
                # The front ends each case is there for besides the sweep's.
                wanted = {"batch", "uncertainty"}
                wanted |= {"calibrate"} if model == "linear" else set()
                wanted |= {"python calibrate"} if model == "linear" and PYTHON_PATH else set()
                wanted |= {"system"} if name == "nonlinear" else set()
                wanted |= {"evolve"} if name != "river" else set()
                self.assertLessEqual(wanted, set(said) | set(self.shown_by), name)
                # The typical inlet's trial areas outgrow its perimeter.
                if name in ("typical", "thin"):
                    self.assertEqual(len(self.reading_warnings), 1, name)
                    self.assertTrue(self.reading_warnings[0].startswith("perimeter: 50 m"))
                # The sweep's warnings on standard error name the case file
                # once each, the same for its JSON.
                options = sum((["--set", s] for s in sets), []) + ["--model", model]
                j = run("sweep", os.path.join(EXAMPLES, case), *options, "--format", "json")
                self.assertEqual(
                    sorted(l for l in j.stderr.splitlines() if "warning:" in l),
                    self.tool_warnings, name)


def main():
    global ZEFCALC, EXAMPLES, PYTHON_PATH
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--python-path", default="")
    args, rest = parser.parse_known_args()
    ZEFCALC, EXAMPLES = args.zefcalc, args.examples
    if args.python_path and os.path.isdir(os.path.join(args.python_path, "zefcalc")) \
            and os.path.exists(PYTHON):
        PYTHON_PATH = args.python_path
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
