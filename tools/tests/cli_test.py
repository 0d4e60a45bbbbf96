#!/usr/bin/env python3
"""End-to-end tests of the zefcalc program, through the built binary.

    cli_test.py --zefcalc PATH --examples DIR --golden DIR [GROUP ...]

GROUP is a test class name (Golden, BadInput, Batch, Equilibria, Output,
Plot); without one every group runs. Standard library only.
"""
import argparse
import csv
import io
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

ZEFCALC = ""
EXAMPLES = ""
GOLDEN = ""

SWEEP_KEYS = ["tideAmp", "tideAmp2", "areaScale", "bayArea", "lossEntry",
              "lossExit", "channelLength", "manningN", "period", "perimeter",
              "unitSystem", "relationSet"]
TYPICAL = {"tideAmp": "0.5", "tideAmp2": "0.05", "areaScale": "100",
           "bayArea": "5e6", "lossEntry": "0.1", "lossExit": "1.0",
           "channelLength": "500", "manningN": "0.03", "period": "44712",
           "perimeter": "50", "unitSystem": "1", "relationSet": "0"}


def run(*args, stdin=None):
    return subprocess.run([ZEFCALC, *args], input=stdin, capture_output=True,
                          text=True, timeout=120)


def example(name):
    return os.path.join(EXAMPLES, name)


def close(a, b):
    """Numbers agree to a few ulps; other values exactly."""
    if isinstance(a, float) or isinstance(b, float):
        if a is None or b is None:
            return a is b
        return math.isclose(a, b, rel_tol=1e-13, abs_tol=1e-300)
    return a == b


def assert_json_close(test, got, want, path="$"):
    test.assertEqual(type(got) is dict, type(want) is dict, path)
    if isinstance(want, dict):
        test.assertEqual(list(got.keys()), list(want.keys()), path)
        for k in want:
            assert_json_close(test, got[k], want[k], f"{path}.{k}")
    elif isinstance(want, list):
        test.assertIsInstance(got, list, path)
        test.assertEqual(len(got), len(want), path)
        for i, (g, w) in enumerate(zip(got, want)):
            assert_json_close(test, g, w, f"{path}[{i}]")
    else:
        test.assertTrue(close(got, want), f"{path}: {got!r} != {want!r}")


class TempDir(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path


class Golden(unittest.TestCase):
    """The example cases against their recorded JSON, and the reference
    figures of the typical SI inlet exactly."""

    def test_examples_match_golden_json(self):
        for name, command in [("typical_si_section", "section"),
                              ("typical_si_inlet", "sweep"),
                              ("typical_english_inlet", "sweep")]:
            with self.subTest(name):
                r = run(command, example(name + ".toml"), "--format", "json")
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(os.path.join(GOLDEN, name + ".json")) as f:
                    want = json.load(f)
                assert_json_close(self, json.loads(r.stdout), want)

    def test_typical_si_inlet_reference_figures(self):
        r = run("sweep", example("typical_si_inlet.toml"), "--format", "json")
        d = json.loads(r.stdout)
        self.assertEqual(d["steps"], 87)
        self.assertEqual(len(d["sweepArea"]), 87)
        self.assertEqual(d["crossArea"], 269.96729088511967)
        self.assertEqual(d["crossVel"], 1.0792223801512422)
        self.assertEqual(d["ampRatio"], 0.97697591891114532)
        self.assertEqual(d["hydRadius"], 5.3993458177023932)
        self.assertEqual(d["timeAxis"][-1], 48.0)

    def test_overrides_change_the_case(self):
        base = json.loads(run("section", example("typical_si_section.toml"),
                              "--format", "json").stdout)
        r = run("section", "--set", "manningN=0.025", example("typical_si_section.toml"),
                "--format", "json", "--set", "area = 350")
        self.assertEqual(r.returncode, 0, r.stderr)
        d = json.loads(r.stdout)
        self.assertEqual(d["inputs"]["manningN"], 0.025)
        self.assertEqual(d["areaOut"], 350.0)
        self.assertNotEqual(d["ampRatio"], base["ampRatio"])


class BadInput(TempDir):
    """Every kind of bad input: exit code 2 and a message that names the
    file (or option) and the key."""

    def case_file(self, name="case.toml", drop=(), extra=""):
        lines = [f"{k} = {v}" for k, v in TYPICAL.items() if k not in drop]
        return self.write(name, "# a case\n" + "\n".join(lines) + "\n" + extra)

    def expect_bad(self, args, *needles):
        r = run(*args)
        self.assertEqual(r.returncode, 2, f"{args}: {r.stdout}{r.stderr}")
        for needle in needles:
            self.assertIn(needle, r.stderr, args)
        self.assertEqual(r.stdout, "", args)
        return r.stderr

    def test_values_in_the_file(self):
        # (key, bad value, words of the message)
        table = [
            ("manningN", "-0.03", "must be a finite number not below 0"),
            ("manningN", "nan", "not below 0, got nan"),
            ("manningN", '"rough"', "not a number"),
            ("lossEntry", "-0.1", "not below 0"),
            ("lossExit", "inf", "not below 0, got inf"),
            ("tideAmp2", "-0.05", "not below 0"),
            ("tideAmp", "0", "must be a positive finite number, got 0"),
            ("tideAmp", "-0.5", "positive"),
            ("areaScale", "0.0", "positive"),
            ("areaScale", "-inf", "positive"),
            ("period", "0", "positive"),
            ("perimeter", "-50", "positive"),
            ("bayArea", "nan", "positive"),
            ("channelLength", "0", "positive"),
            ("period", "true", "not a number"),
            ("period", "[44712]", "not a number"),
            ("unitSystem", "2", "unknown unit system"),
            ("unitSystem", '"metric"', "unknown unit system"),
            ("relationSet", "1.5", "must be an integer"),
            ("relationSet", "4294967296", "32-bit integer"),
            ("relationSet", '"0"', "not a number"),
        ]
        for key, value, words in table:
            with self.subTest(key=key, value=value):
                path = self.case_file(drop=(key,), extra=f"{key} = {value}\n")
                err = self.expect_bad(["sweep", path], words)
                self.assertIn(f"{path}:13: {key}:", err)

    def test_keys(self):
        path = self.case_file(drop=("manningN",))
        self.expect_bad(["sweep", path], f"{path}: manningN: missing")
        path = self.case_file(extra="roughness = 0.03\n")
        self.expect_bad(["sweep", path], f"{path}:14: roughness: unknown key")
        path = self.case_file(extra="manning_n = 0.03\n")
        self.expect_bad(["sweep", path], "manning_n: given twice (also as manningN)")
        path = self.case_file(extra="[inlet]\nx = 1\n")
        self.expect_bad(["sweep", path], "inlet: unknown key")
        self.expect_bad(["section", example("typical_si_inlet.toml")],
                        "areaScale: not a section input", "area: missing")
        path = self.case_file(drop=("relationSet",), extra="relationSet = 7\n")
        self.expect_bad(["sweep", path], "prismCoef: missing", "prismExp: missing")
        path = self.case_file(drop=("relationSet",),
                              extra="relationSet = 7\nprismCoef = 0\nprismExp = -1\n")
        self.expect_bad(["sweep", path], f"{path}:14: prismCoef: must be a positive",
                        f"{path}:15: prismExp: must be a positive")

    def test_file_problems(self):
        missing = os.path.join(self.dir, "nope.toml")
        self.expect_bad(["sweep", missing], f"{missing}: cannot read the case file")
        path = self.case_file(extra="tideAmp = 0.6\n")
        self.expect_bad(["sweep", path], f"{path}:14:", "not valid TOML", "tideAmp")
        path = self.write("syntax.toml", "tideAmp = 0.5\nperiod = = 3\n")
        self.expect_bad(["sweep", path], f"{path}:2:", "not valid TOML")

    def test_command_line(self):
        case = example("typical_si_inlet.toml")
        self.expect_bad(["sweep", case, "--set", "manningN=abc"],
                        '--set manningN=abc: manningN: not a number: "abc"')
        self.expect_bad(["sweep", case, "--set", "period=-1"],
                        "--set period=-1: period: must be a positive")
        self.expect_bad(["sweep", case, "--set", "unitSystem=Metric"],
                        "unitSystem: unknown unit system")
        self.expect_bad(["sweep", case, "--set", "foo=1"], "--set foo=1: foo: unknown key")
        self.expect_bad(["sweep", case, "--set", "manningN"], "expected KEY=VALUE")
        self.expect_bad(["sweep", case, "--format", "xml"], "--format")
        self.expect_bad(["sweep", case, "--plot", "out.pdf"], ".png or .svg")
        self.expect_bad(["sweep"], "CASE")
        self.expect_bad([], "subcommand")
        self.expect_bad(["batch", "x.csv", "--threads", "0"], "--threads")

    def test_command_line_speaks_the_tools_words(self):
        # Once CLI11's own texts ("Value abc not in range 1 to 1024", "A
        # subcommand is required" also for an unknown one, "The following
        # argument was not expected").
        case = example("typical_si_inlet.toml")
        ok = self.write("ok.csv", ",".join(SWEEP_KEYS) + "\n")
        for args, line in [
                ([], "no subcommand given: use section, sweep, batch, calibrate, fit-relation, "
                      "uncertainty, system or evolve (zefcalc --help says "
                     "what each does)"),
                (["sweeep", case], 'unknown subcommand "sweeep" (the subcommands are section, '
                                   "sweep, batch, calibrate, fit-relation, uncertainty, system and evolve)"),
                (["--verbose"], "unknown option --verbose (zefcalc --help lists the options)"),
                (["sweep"], "sweep: no case file given (zefcalc sweep CASE.toml, or - for "
                            "standard input)"),
                (["batch"], "batch: no batch file given (zefcalc batch CASES.csv, or - for "
                            "standard input)"),
                (["sweep", case, "other.toml"], 'sweep: unexpected argument "other.toml" (it '
                                                "takes one case file)"),
                (["sweep", case, "--set", "a=1", "b=2"],
                 'sweep: unexpected argument "b=2" (it takes one case file; each KEY=VALUE '
                 "needs its --set)"),
                (["section", case, "--bogus"], "section: unknown option --bogus (zefcalc "
                                               "section --help lists the options)"),
                (["batch", ok, "--threads", "abc"],
                 '--threads: expected an integer from 1 to 1024, got "abc"'),
                (["batch", ok, "--threads", "99999999999999999999"],
                 '--threads: expected an integer from 1 to 1024, got "99999999999999999999"'),
                (["batch", ok, "--chunk", "1e3"],
                 '--chunk: expected an integer from 1 to 1048576, got "1e3"'),
                (["sweep", case, "--format", "xml"],
                 '--format: expected table, json or csv, got "xml"'),
                (["fit-relation", ok, "--confidence", "1.0"],
                 '--confidence: expected a number from 0.5 to 0.9999, got "1.0"'),
                (["sweep", case, "--set"], "--set: a value is missing (--set KEY=VALUE)"),
                (["batch", ok, "--threads"], "--threads: a value is missing (--threads N)"),
                # The other subcommands the same way.
                (["uncertainty"], "uncertainty: no case file given (zefcalc uncertainty "
                                  "CASE.toml)"),
                (["system"], "system: no system file given (zefcalc system SYSTEM.toml)"),
                (["fit-relation"], "fit-relation: no inlet table given (zefcalc fit-relation "
                                   "INLETS.csv)"),
                (["calibrate", case, "--fit", "manningN"],
                 "calibrate: --target is required (zefcalc calibrate --help lists the options)"),
                (["system", case, "--format"], "--format: a value is missing (--format FORMAT)"),
                (["system", case, "--grid", "2"], '--grid: expected an integer from 5 to 400, '
                                                  'got "2"'),
                (["uncertainty", case, "--sampling", "x"], '--sampling: expected lhs or mc, '
                                                           'got "x"'),
                (["uncertainty", case, "--threads", "0"],
                 '--threads: expected an integer from 1 to 1024, got "0"'),
                (["fit-relation", ok, "--confidence", "2"],
                 '--confidence: expected a number from 0.5 to 0.9999, got "2"'),
                (["calibrate", case, "--format", "csv"],
                 '--format: expected table or json, got "csv"')]:
            with self.subTest(args=args):
                self.assertEqual(self.expect_bad(args), "zefcalc: " + line + "\n")

    def test_version(self):
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        header = os.path.join(EXAMPLES, os.pardir, "include", "zefcalc_version.h")
        with open(header) as f:
            version = next(l.split('"')[1] for l in f if "ZEFCALC_VERSION_STRING" in l)
        self.assertEqual(r.stdout, f"zefcalc {version}\n")

    def test_case_from_standard_input(self):
        with open(example("typical_si_inlet.toml")) as f:
            text = f.read()
        r = run("sweep", "-", "--format", "json", stdin=text)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout)["crossArea"], 269.96729088511967)
        r = run("sweep", "-", stdin=text.replace("manningN = 0.03", "manningN = -1"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("zefcalc: standard input:15: manningN: must be a finite number not "
                      "below 0, got -1", r.stderr)

    def test_unit_system_names_are_accepted(self):
        for value, units in [('"English"', 0), ('"si"', 1), ("0", 0), ("1", 1)]:
            path = self.case_file(drop=("unitSystem",), extra=f"unitSystem = {value}\n")
            r = run("sweep", path, "--format", "json")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(json.loads(r.stdout)["inputs"]["unitSystem"], units)


class Batch(TempDir):
    """Batch files: every row comes back, in order, bad rows with their
    error in the status."""

    def rows(self, text):
        return list(csv.DictReader(io.StringIO(text)))

    def test_bad_rows_in_the_middle(self):
        header = ",".join(["name"] + SWEEP_KEYS)
        good = ",".join(TYPICAL[k] for k in SWEEP_KEYS)
        bad_n = good.replace(",0.03,", ",-0.03,")
        lines = [header,
                 "first," + good,
                 '"negative n, row 2",' + bad_n,
                 "short,0.5,0.05",
                 '"quoted ""name""",' + good.replace(",0.03,", ",0.025,"),
                 "english," + good.replace(",1,0", ",English,0"),
                 "last," + good]
        path = self.write("cases.csv", "\r\n".join(lines) + "\r\n")
        out = os.path.join(self.dir, "out.csv")
        r = run("batch", path, "-o", out, "--threads", "3", "--chunk", "2")
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("6 rows, 4 computed", r.stderr)
        with open(out, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([row["name"] for row in rows],
                         ["first", "negative n, row 2", "short",
                          'quoted "name"', "english", "last"])
        self.assertEqual(rows[0]["status"], "ok")
        self.assertEqual(rows[0]["steps"], "87")
        self.assertEqual(float(rows[0]["crossArea"]), 269.96729088511967)
        self.assertEqual(rows[0]["manningN"], "0.03")
        self.assertEqual(rows[1]["status"],
                         "error: manningN: must be a finite number not below 0, got -0.03")
        self.assertEqual(rows[1]["steps"], "")
        self.assertEqual(rows[1]["manningN"], "-0.03")
        self.assertEqual(rows[2]["status"],
                         "error: the row has 3 fields, the header has 13")
        self.assertEqual(rows[3]["status"], "ok")
        # SI figures read as feet: valid, but the curves do not cross.
        self.assertEqual(rows[4]["status"], "no crossing")
        self.assertEqual(rows[4]["unitSystem"], "English")
        self.assertEqual(rows[4]["crossArea"], "")
        self.assertNotEqual(rows[3]["crossArea"], rows[0]["crossArea"])
        self.assertEqual(rows[5], rows[0] | {"name": "last"})

    def test_output_may_not_replace_the_input(self):
        keys = SWEEP_KEYS
        text = ",".join(keys) + "\n" + ",".join(TYPICAL[k] for k in keys) + "\n"
        path = self.write("inplace.csv", text * 1)
        r = run("batch", path, "-o", path)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("an output may not replace a file the run reads", r.stderr)
        with open(path) as f:
            self.assertEqual(f.read(), text)

    def test_threads_and_chunks_do_not_change_the_output(self):
        header = ",".join(SWEEP_KEYS)
        lines = [header]
        for i in range(40):
            row = dict(TYPICAL, manningN=f"{0.02 + 0.001 * i:.3f}",
                       tideAmp=f"{0.2 + 0.02 * i:.2f}")
            lines.append(",".join(row[k] for k in SWEEP_KEYS))
        path = self.write("many.csv", "\n".join(lines) + "\n")
        one = run("batch", path, "--threads", "1")
        many = run("batch", path, "--threads", "8", "--chunk", "7")
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertEqual(one.stdout, many.stdout)
        self.assertEqual(len(self.rows(one.stdout)), 40)

    def test_set_supplies_and_overrides_columns(self):
        keys = [k for k in SWEEP_KEYS if k != "period"]
        path = self.write("noperiod.csv", ",".join(keys) + "\n" +
                          ",".join(TYPICAL[k] for k in keys) + "\n")
        r = run("batch", path)
        self.assertEqual(r.returncode, 2)
        self.assertIn("no column period", r.stderr)
        self.assertEqual(r.stdout, "")
        r = run("batch", path, "--set", "period=44712", "--set", "tideAmp=0.6")
        self.assertEqual(r.returncode, 0, r.stderr)
        row = self.rows(r.stdout)[0]
        self.assertEqual((row["period"], row["tideAmp"]), ("44712", "0.6"))
        self.assertEqual(row["status"], "ok")
        r = run("batch", path, "--set", "period=soon")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--set period=soon: not a number", r.stderr)

    def test_custom_relation_per_row_and_no_crossing(self):
        keys = SWEEP_KEYS + ["prismCoef", "prismExp"]
        builtin = dict(TYPICAL, prismCoef="", prismExp="")
        custom = dict(TYPICAL, relationSet="9", prismCoef="3.039e-5",
                      prismExp="1.05")
        lacking = dict(TYPICAL, relationSet="9", prismCoef="", prismExp="")
        calm = dict(builtin, tideAmp="0.05")
        text = ",".join(keys) + "\n" + "".join(
            ",".join(row[k] for k in keys) + "\n"
            for row in (builtin, custom, lacking, calm))
        r = run("batch", "-", stdin=text)
        rows = self.rows(r.stdout)
        self.assertEqual([row["status"][:8] for row in rows],
                         ["ok", "ok", "error: p", "no cross"])
        self.assertIn("prismCoef: missing", rows[2]["status"])
        self.assertEqual(rows[3]["crossArea"], "")
        self.assertNotEqual(rows[3]["steps"], "")

    def test_whole_file_problems(self):
        for text, words in [("", "no header row"),
                            ("tideAmp,colour\n", "header: no column tideAmp2 (add it, or give "
                             "it with --set tideAmp2=VALUE)"),
                            ("tideAmp,Tide_Amp2\n", 'the column "Tide_Amp2" is passed through'),
                            ("tideAmp,tide_amp\n", "column appears twice"),
                            ("area\n", "area: not a sweep input")]:
            with self.subTest(words):
                path = self.write("bad.csv", text)
                r = run("batch", path)
                self.assertEqual(r.returncode, 2)
                self.assertIn(f"{path}: ", r.stderr)
                self.assertIn(words, r.stderr)
        # A refused file leaves an earlier output alone.
        out = self.write("earlier.csv", "earlier results\n")
        r = run("batch", self.write("bad.csv", "colour\n1\n"), "-o", out)
        self.assertEqual(r.returncode, 2)
        with open(out) as f:
            self.assertEqual(f.read(), "earlier results\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["bad.csv", "earlier.csv"])
        absent = os.path.join(self.dir, "absent.csv")
        r = run("batch", absent)
        self.assertEqual(r.returncode, 2)
        self.assertIn(f"zefcalc: {absent}: cannot read the batch file: No such file or "
                      "directory", r.stderr)
        # A read that fails part way (this file opens, its first read fails).
        # The reason was lost, and a case file read as empty.
        r = run("batch", "/proc/self/mem")
        self.assertEqual(r.returncode, 2)
        self.assertIn("zefcalc: /proc/self/mem: cannot read the batch file: Input/output error",
                      r.stderr)
        r = run("sweep", "/proc/self/mem")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "zefcalc: /proc/self/mem: cannot read the case file: "
                         "Input/output error\n")

    def test_other_columns_pass_through_and_an_output_reads_back(self):
        # A column that is not an input (a site name, a note) once refused
        # the file; a batch output as input was refused for its results.
        header = ",".join(["site"] + SWEEP_KEYS + ["note"])
        good = ",".join(TYPICAL[k] for k in SWEEP_KEYS)
        path = self.write("sites.csv", "\n".join(
            [header, '"Inlet A, north",' + good + ",surveyed",
             "Inlet B," + good.replace(",0.03,", ",0.025,") + ","]) + "\n")
        first = run("batch", path)
        self.assertEqual(first.returncode, 0, first.stderr)
        rows = self.rows(first.stdout)
        self.assertEqual([(r["site"], r["note"], r["status"]) for r in rows],
                         [("Inlet A, north", "surveyed", "ok"), ("Inlet B", "", "ok")])
        again = run("batch", "-", stdin=first.stdout)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout, first.stdout)
        self.assertIn("zefcalc: 2 rows, 2 computed", first.stderr)
        one = run("batch", "-", stdin="\n".join(first.stdout.splitlines()[:2]) + "\n")
        self.assertIn("zefcalc: 1 row, 1 computed (0 without a crossing), 0 with bad input",
                      one.stderr)

    def test_warnings_are_counted_by_kind(self):
        keys = SWEEP_KEYS + ["prismCoef"]
        rows = [dict(TYPICAL, perimeter="80", prismCoef=""),
                dict(TYPICAL, perimeter="80", prismCoef="1e-4"),
                dict(TYPICAL, prismCoef=""), dict(TYPICAL, prismCoef="")]
        text = ",".join(keys) + "\n" + "".join(",".join(r[k] for k in keys) + "\n" for r in rows)
        r = run("batch", "-", stdin=text)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("zefcalc: warning: standard input: 1 row with prismCoef/prismExp and a "
                      "built-in relation set, which ignores them (the first on line 3; ", r.stderr)
        self.assertIn("zefcalc: warning: standard input: 2 rows with a perimeter too short to "
                      "hold the largest trial areas of the sweep (a half-circle of perimeter P "
                      "holds at most P^2/(2 pi)) (the first on line 4; ", r.stderr)


class Equilibria(unittest.TestCase):
    """Every crossing of the stability curves, with its kind."""

    def sweep(self, *sets):
        args = ["sweep", example("typical_si_inlet.toml"), "--format", "json"]
        for s in sets:
            args += ["--set", s]
        r = run(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return json.loads(r.stdout)

    def test_two_crossings_unstable_then_stable(self):
        d = self.sweep()
        eq = d["equilibria"]
        self.assertEqual([e["kind"] for e in eq], ["unstable", "stable"])
        self.assertAlmostEqual(eq[0]["area"], 58.35, places=2)
        self.assertAlmostEqual(eq[0]["velocity"], 1.161, places=3)
        # The last one is the library's crossing, bit for bit.
        self.assertEqual(eq[1]["area"], d["crossArea"])
        self.assertEqual(eq[1]["velocity"], d["crossVel"])
        # Each lies between the samples that bracket it, where the curves
        # change order in the direction its kind says.
        area, peak, equil = d["sweepArea"], d["peakVel"], d["equilVel"]
        for e in eq:
            i = max(j for j in range(len(area) - 1) if area[j] <= e["area"])
            self.assertLess(e["area"], area[i + 1])
            if e["kind"] == "stable":
                self.assertTrue(peak[i] > equil[i] and peak[i + 1] <= equil[i + 1])
            else:
                self.assertTrue(peak[i] < equil[i] and peak[i + 1] >= equil[i + 1])

    def test_table_lists_them(self):
        r = run("sweep", example("typical_si_inlet.toml"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Sweep: 87 steps", r.stdout)
        # The table gives the equilibria refined on the model's curve (the
        # JSON's refinedArea), not the chord between two trial areas.
        self.assertRegex(r.stdout, r"58\.22\d*\s+1\.16\d*\s+unstable")
        self.assertRegex(r.stdout,
                         r"269\.96\d*\s+1\.079\d*\s+stable  \(the library's crossing, refined\)")

    def test_reading_follows_every_equilibrium(self):
        r = run("sweep", example("four_equilibria.toml"))
        self.assertEqual(r.returncode, 0, r.stderr)
        # The reading takes the refined equilibria (10.63 and 38.3 m^2 where
        # the interpolation between steps gives 10.64 and 38.29).
        self.assertIn("Reading: an inlet smaller than 10.63 m^2 (unstable) tends to "
                      "close; one between 10.63 and 26.54 m^2 settles at 20.81 m^2 "
                      "(stable); one larger than 26.54 m^2 settles at 38.3 m^2 "
                      "(stable).", r.stdout)
        r = run("sweep", example("last_crossing_unstable.toml"))
        self.assertIn("one larger than 27.2 m^2 grows beyond the swept range", r.stdout)

    def test_no_crossing(self):
        d = self.sweep("tideAmp=0.05")
        self.assertFalse(d["crossingFound"])
        self.assertEqual(d["equilibria"], [])
        for key in ("crossArea", "crossVel", "ampRatio", "seaTide", "bayTide"):
            self.assertIsNone(d[key], key)
        self.assertEqual(len(d["sweepArea"]), d["steps"])


class Output(TempDir):
    """Formats: round-trip numbers, units, help, output files."""

    def test_csv_and_json_carry_the_same_doubles(self):
        case = example("typical_si_inlet.toml")
        d = json.loads(run("sweep", case, "--format", "json").stdout)
        text = run("sweep", case, "--format", "csv").stdout
        rows = list(csv.DictReader(io.StringIO(text)))
        self.assertEqual(len(rows), d["steps"])
        for key in ("sweepArea", "peakVel", "equilVel"):
            self.assertEqual([float(r[key]) for r in rows], d[key], key)
        case = example("typical_si_section.toml")
        d = json.loads(run("section", case, "--format", "json").stdout)
        rows = list(csv.DictReader(io.StringIO(
            run("section", case, "--format", "csv").stdout)))
        self.assertEqual(len(rows), 97)
        for key in ("timeAxis", "seaTide", "bayTide", "velocity"):
            self.assertEqual([float(r[key]) for r in rows], d[key], key)

    def test_table_heads_carry_units(self):
        si = run("section", example("typical_si_section.toml")).stdout
        self.assertIn("seaTide [m]", si)
        self.assertIn("velocity [m/s]", si)
        en = run("sweep", example("typical_english_inlet.toml")).stdout
        self.assertIn("sweepArea [ft^2]", en)
        self.assertIn("peakVel [ft/s]", en)

    def test_no_finite_answer_is_bad_input(self):
        # Inputs that each pass their check, yet leave the model without a
        # finite answer. These used to be written out with a warning and
        # exit 0, and a batch row read "no crossing" from curves of NaN;
        # they are bad input in every command now.
        frictionless = ["--set", "manningN=0", "--set", "lossEntry=0",
                        "--set", "lossExit=0"]
        section = example("typical_si_section.toml")
        inlet = example("typical_si_inlet.toml")
        for args, words in [
                (["section", section, *frictionless],
                 "manningN, lossEntry and lossExit are all 0: a channel without friction"),
                (["sweep", inlet, "--format", "json", *frictionless],
                 "manningN, lossEntry and lossExit are all 0"),
                (["sweep", inlet, "--format", "csv", "--set", "areaScale=1e308"],
                 "the model has no finite answer for these inputs: peakVel is nan at "
                 "step 1 (trial area 1e+305 m^2); far outside an inlet's range here: "
                 "areaScale = 1e+308")]:
            with self.subTest(args[0], words=words):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertIn(f"zefcalc: {args[1]}: {words}", r.stderr)
        keys = SWEEP_KEYS
        rows = [TYPICAL, dict(TYPICAL, manningN="0", lossEntry="0", lossExit="0")]
        text = ",".join(keys) + "\n" + "".join(
            ",".join(row[k] for k in keys) + "\n" for row in rows)
        r = run("batch", "-", stdin=text)
        self.assertEqual(r.returncode, 2, r.stderr)
        out = list(csv.DictReader(io.StringIO(r.stdout)))
        self.assertEqual(out[0]["status"], "ok")
        self.assertTrue(out[1]["status"].startswith(
            "error: manningN, lossEntry and lossExit are all 0"), out[1]["status"])
        self.assertEqual(out[1]["steps"], "")
        self.assertIn("1 with bad input", r.stderr)

    def test_table_explains_the_sweep(self):
        inlet = example("typical_si_inlet.toml")
        r = run("sweep", inlet)
        self.assertEqual(r.returncode, 0, r.stderr)
        for line in [
                "relationSet    0 (Jarrett 1976, all inlets, Atlantic coast: A = 3.039e-5 P^1.05)",
                "  stopped at step 87: the peak velocity (0.3277 m/s) has fallen below the "
                "stop velocity (0.33 m/s) and stopped rising",
                "    floodPeak    1.07921 m/s  (largest velocity sample at the crossing area; "
                "the library's peakVel curve holds this flood peak for each trial area)",
                "    ebbPeak      1.46627 m/s  (largest magnitude of the negative samples: "
                "the ebb out of the bay)"]:
            self.assertIn(line + "\n", r.stdout)
        r = run("sweep", inlet, "--set", "bayArea=5e8", "--set", "unitSystem=English")
        self.assertIn("Sweep: 200 steps", r.stdout)
        self.assertIn("  ran all 200 steps, to the end of the swept range (19.9 x areaScale)\n",
                      r.stdout)
        self.assertIn("(English units)", r.stdout)
        self.assertIn("A = 7.75e-6 P^1.05", r.stdout)
        d = json.loads(run("sweep", inlet, "--format", "json").stdout)
        self.assertEqual(d["stop"], {"reason": "stopVelocity", "step": 87,
                                     "stopVelocity": 0.33000001311302185})
        self.assertEqual(d["floodPeakVel"], max(d["velocity"]))
        self.assertEqual(d["ebbPeakVel"], -min(d["velocity"]))
        custom = run("sweep", inlet, "--set", "relationSet=9", "--set", "prismCoef=1e-4",
                     "--set", "prismExp=0.9").stdout
        self.assertIn("relationSet    9 (custom: A = prismCoef P^prismExp = 1e-4 P^0.9)", custom)

    def test_table_shows_no_negative_zero(self):
        path = self.write("zero.toml", open(example("typical_si_section.toml")).read()
                          .replace("tideAmp2 = 0.05", "tideAmp2 = -0.0"))
        r = run("section", path)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("  tideAmp2       0 m\n", r.stdout)
        self.assertNotRegex(r.stdout, r"(?<![\d.e])-0(\.0*)?(?![\d.])")
        self.assertEqual(json.loads(run("section", path, "--format", "json").stdout)
                         ["inputs"]["tideAmp2"], 0.0)

    def test_warnings_name_the_input_and_the_run_goes_on(self):
        section = example("typical_si_section.toml")
        r = run("section", section, "--set", "perimeter=30", "--set", "prismExp=0.9")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("zefcalc: warning: --set prismExp=0.9: prismExp: ignored: relationSet 0 "
                      "is a built-in relation (A = 3.039e-5 P^1.05); prismCoef and prismExp "
                      "are read only for a relation set outside 0..3\n", r.stderr)
        self.assertIn("zefcalc: warning: --set perimeter=30: perimeter: 30 m is below the least "
                      "wetted perimeter that can hold an area of 300 m^2 (43.42 m, a "
                      "half-circle's: sqrt(2 pi area))", r.stderr)
        # The library's fixed overtide phase decides which peak is the
        # larger; without an overtide there is nothing to say.
        self.assertIn("that phase decides the section's flood and ebb peaks",
                      run("section", section).stderr)
        self.assertEqual(run("section", section, "--set", "tideAmp2=0").stderr, "")
        r = run("sweep", example("typical_si_inlet.toml"), "--set", "perimeter=20")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("perimeter: 20 m can hold at most 63.66 m^2", r.stderr)
        self.assertIn("the trial areas of steps 8 to 87 (70.1 to 860.1 m^2) are larger", r.stderr)
        self.assertIn("so is the equilibrium at 269.3 m^2 (stable)", r.stderr)

    def test_help_and_readme_list_the_relation_sets(self):
        with open(os.path.join(EXAMPLES, os.pardir, "README.md")) as f:
            readme = f.read()
        for sub in ("section", "sweep", "batch"):
            text = run(sub, "--help").stdout
            lines = [l for l in text[text.index("Relation sets (relationSet)"):].splitlines() if l]
            self.assertEqual(len(lines), 6, sub)
            for line in lines:
                self.assertIn(line, readme, sub)

    def test_help_on_every_subcommand(self):
        for args in (["--help"], ["section", "--help"], ["sweep", "--help"],
                     ["batch", "--help"]):
            r = run(*args)
            self.assertEqual(r.returncode, 0, args)
            self.assertIn("Usage", r.stdout)

    def test_output_file(self):
        out = os.path.join(self.dir, "sweep.json")
        r = run("sweep", example("typical_si_inlet.toml"), "--format", "json",
                "-o", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "")
        with open(out) as f:
            self.assertEqual(json.load(f)["steps"], 87)
        r = run("sweep", example("typical_si_inlet.toml"), "-o",
                os.path.join(self.dir, "no", "such", "dir.txt"))
        self.assertEqual(r.returncode, 1)


class Plot(TempDir):
    """Plot files are written in the format their names ask for."""

    def test_sweep_and_section_plots(self):
        png = os.path.join(self.dir, "stability.png")
        r = run("sweep", example("typical_si_inlet.toml"), "--plot", png)
        self.assertEqual(r.returncode, 0, r.stderr)
        for path in (png, os.path.join(self.dir, "stability-tide.png")):
            with open(path, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", path)
        svg = os.path.join(self.dir, "section.svg")
        r = run("section", example("typical_si_section.toml"), "--plot", svg)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(svg) as f:
            self.assertIn("<svg", f.read())
        r = run("sweep", example("typical_si_inlet.toml"), "--plot",
                os.path.join(self.dir, "missing", "x.png"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot create a temporary file in", r.stderr)
        self.assertIn("No such file or directory", r.stderr)


def main():
    global ZEFCALC, EXAMPLES, GOLDEN
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("groups", nargs="*")
    args = parser.parse_args()
    ZEFCALC, EXAMPLES, GOLDEN = args.zefcalc, args.examples, args.golden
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
