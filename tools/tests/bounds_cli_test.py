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


def section(extra, period=None):
    """The typical section with the sea tide of `extra` instead of tideAmp, tideAmp2."""
    lines = [l for l in example("typical_si_section.toml").splitlines()
             if not l.startswith("tideAmp")]
    text = "\n".join(lines) + "\n" + extra
    return text if period is None else text.replace("period = 44712", "period = " + period)


def constituents(*periods):
    return "".join("[[constituent]]\namplitude = 0.5\nperiod = %s\n" % p for p in periods)


def record(rows, step):
    return "time,level\n" + "".join("%d,%.3f\n" % (i * step, 0.5 * ((i * 7) % 13 - 6) / 6)
                                     for i in range(rows))


def inlets(n):
    text = example("two_inlet_bay_system.toml")
    inlet = text[text.index("[[channel]]"):text.rindex("[[channel]]")]
    head = text[:text.index("[[channel]]")]
    return head + "".join(inlet.replace('"west inlet"', '"inlet %d"' % k) for k in range(n))


def chain(n):
    """One inlet into the first of n basins in a row."""
    text = example("two_inlet_bay_system.toml")
    head = text[:text.index("[[basin]]")]
    inlet = text[text.index("[[channel]]"):text.rindex("[[channel]]")].replace('"bay"', '"b0"')
    basins = "".join('[[basin]]\nname = "b%d"\nbayArea = 1e6\n\n' % k for k in range(n))
    links = "".join('[[channel]]\nname = "c%d"\nfrom = "b%d"\nto = "b%d"\narea = 300\n'
                    'perimeter = 50\nchannelLength = 500\nmanningN = 0.03\nlossEntry = 0\n'
                    'lossExit = 0\n\n' % (k, k - 1, k) for k in range(1, n))
    return head + basins + inlet + links


def first_set(text, key, value):
    """The text with the first line setting `key` setting it to `value`."""
    lines = text.splitlines()
    i = next(i for i, l in enumerate(lines) if l.split("=")[0].strip() == key)
    lines[i] = "%s = %s" % (key, value)
    return "\n".join(lines) + "\n"


def system_with(key, value):
    return first_set(example("two_inlet_bay_system.toml"), key, value)


def section_with(key, value):
    return first_set(example("typical_si_section.toml"), key, value)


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
    # Values beyond the physical bounds, where the solvers' linear algebra
    # failed with "internal logic" or "singular".
    ("a system's tideAmp of 1e200 m", ["system", "{file}"], lambda: system_with("tideAmp", "1e200"),
     2, ["[sea]: tideAmp: must be at most 100 m", "Bay of Fundy"]),
    ("a system's tideAmp2 of 1e200 m", ["system", "{file}"],
     lambda: system_with("tideAmp2", "1e200"), 2, ["[sea]: tideAmp2: must be at most 100 m"]),
    ("a system's tideAmp in feet", ["system", "{file}"],
     lambda: system_with("tideAmp", "400").replace('unitSystem = "SI"', 'unitSystem = "English"'),
     2, ["tideAmp: must be at most 328.0839895013123 ft"]),
    ("a system's constituent amplitude of 1e200 m", ["system", "{file}"],
     lambda: example("two_inlet_bay_system.toml").replace(
         "period = 44712\n", "period = 44712\n\n[[sea.constituent]]\namplitude = 1e200\n"
         "period = 22356\n", 1), 2, ["amplitude: must be at most 100 m"]),
    ("a channel of 1e-300 m", ["system", "{file}"], lambda: system_with("channelLength", "1e-300"),
     2, ['"west inlet"', "channelLength: must be at least 1 m"]),
    ("a channel of 1e-10 m", ["system", "{file}"], lambda: system_with("channelLength", "1e-10"),
     2, ['"west inlet"', "channelLength: must be at least 1 m"]),
    ("a channel of 1e200 m", ["system", "{file}"], lambda: system_with("channelLength", "1e200"),
     2, ['"west inlet"', "channelLength: must be at most 40075000 m"]),
    ("a perimeter of 1e200 m", ["system", "{file}"], lambda: system_with("perimeter", "1e200"),
     2, ['"west inlet"', "perimeter: must be at most 40075000 m"]),
    ("an exit loss of 1e200", ["system", "{file}"], lambda: system_with("lossExit", "1e200"),
     2, ['"west inlet"', "lossExit: must be at most 10"]),
    ("an entrance loss of 1e200", ["system", "{file}"], lambda: system_with("lossEntry", "1e200"),
     2, ['"west inlet"', "lossEntry: must be at most 10"]),
    ("a nonlinear section's tideAmp of 1e200 m", ["section", "{file}", "--model", "nonlinear"],
     lambda: section_with("tideAmp", "1e200"), 2, ["tideAmp: must be at most 100 m"]),
    ("a nonlinear section's channel of 1e-300 m", ["section", "{file}", "--model", "nonlinear"],
     lambda: section_with("channelLength", "1e-300"), 2, ["channelLength: must be at least 1 m"]),
    ("a nonlinear section's perimeter of 1e200 m", ["section", "{file}", "--model", "nonlinear"],
     lambda: section_with("perimeter", "1e200"), 2, ["perimeter: must be at most 40075000 m"]),
    ("a nonlinear sweep's exit loss of 1e200", ["sweep", "{file}", "--model", "nonlinear"],
     lambda: section_with("lossExit", "1e200").replace("area = 300", "areaScale = 1"), 2,
     ["lossExit: must be at most 10"]),
    ("a nonlinear section's constituent amplitude of 1e200 m",
     ["section", "{file}", "--model", "nonlinear"],
     lambda: section(constituents(44712).replace("0.5", "1e200")), 2,
     ["constituent #1: amplitude: must be at most 100 m"]),
    # A nonlinear span beyond MaxMainPeriods.
    ("a duration of 1e10 s", ["section", "{file}", "--model", "nonlinear", "--set", "duration=1e10"],
     lambda: section(constituents(44712, 45570)), 2, ["duration:", "223654 main periods", "2000"]),
    ("a duration of 1e13 s", ["sweep", "{file}", "--model", "nonlinear", "--set", "duration=1e13"],
     lambda: section(constituents(44712, 45570)).replace("area = 300", "areaScale = 1"), 2,
     ["duration:", "main periods"]),
    ("a record of 800 rows with a period of 1 s", ["section", "{file}", "--model", "nonlinear"],
     lambda: section('seaLevelFile = "tide.csv"\n', period="1"), 2,
     ["seaLevelFile:", "479400 s", "period"]),
    ("a record longer than MaxRecordSamples", ["section", "{file}", "--model", "nonlinear"],
     lambda: section('seaLevelFile = "long.csv"\n'), 2,
     ["seaLevelFile:", "long.csv:527042:", "more than 527040 samples"]),
    ("a special file as the record", ["section", "{file}", "--model", "nonlinear"],
     lambda: section('seaLevelFile = "/proc/self/pagemap"\n'), 2,
     ["seaLevelFile:", "cannot read /proc/self/pagemap"]),
    # Constituent periods far below the main one.
    ("a constituent period of 1e-3 s", ["section", "{file}", "--model", "nonlinear"],
     lambda: section(constituents(44712, "1e-3")), 2,
     ["constituent #2: period:", "at least 0.01 x period = 447.12 s", "resolves every constituent"]),
    ("a constituent period of 1e-300 s", ["sweep", "{file}", "--model", "nonlinear"],
     lambda: section(constituents(44712, "1e-300")).replace("area = 300", "areaScale = 1"), 2,
     ["constituent #2: period:"]),
    ("a system's constituent period of 1e-9 s", ["system", "{file}"],
     lambda: example("two_inlet_bay_system.toml").replace(
         "period = 44712\n", "period = 44712\n\n[[sea.constituent]]\namplitude = 0.1\n"
         "period = 1e-9\n", 1), 2, ["period: must be at least 0.01 x period"]),
    # Equilibrium searches beyond MaxSearchSolves, their counts without overflow.
    ("eight inlets at the default points", ["system", "{file}"], lambda: inlets(8), 2,
     ["8 inlets would make 6060929 network solves", "--points 4 would make 390625",
      "or give --no-limit to run it (its grid about 1.067 GB)"]),
    ("twenty inlets with --no-limit", ["system", "{file}", "--no-limit"], lambda: inlets(20), 2,
     ["20 inlets", "even with --no-limit a search holds at most 17.18 GB", "fewer inlets"]),
    ("twenty inlets", ["system", "{file}"], lambda: inlets(20), 2,
     ["20 inlets", "even --points 4", "fewer inlets"]),
    ("a hundred inlets", ["system", "{file}"], lambda: inlets(100), 2, ["100 inlets would make"]),
    ("a chain of 200 basins", ["system", "{file}"], lambda: chain(200), 2,
     ["200 basins and 200 channels, 400 in all; at most 128"]),
    ("3000 inlets", ["system", "{file}"], lambda: inlets(3000), 2, ["3001 in all"]),
    # Studies of more sweeps than MaxStudySweeps, unless --no-limit.
    ("a billion samples", ["uncertainty", "{file}", "--dist", "manningN=lognormal:0.03,0.25",
                           "-n", "1000000000"],
     lambda: example("typical_si_inlet.toml"), 2, ["--samples:", "1e+09 sweeps", "--no-limit"]),
    ("Sobol indices of 3e7 samples", ["uncertainty", "{file}", "--dist",
                                      "manningN=lognormal:0.03,0.25", "--dist",
                                      "bayArea=uniform:4e6,6e6", "-n", "30000000", "--sobol"],
     lambda: example("typical_si_inlet.toml"), 2, ["--samples:", "1.2e+08 sweeps"]),
    ("six inlets at --points 40", ["system", "{file}", "--points", "40"], lambda: inlets(6), 2,
     ["--points:", "--points 40)", "--points 9 would make"]),
]


class Bounds(unittest.TestCase):
    def test_refused_before_any_work(self):
        with tempfile.TemporaryDirectory() as tmp:
            for what, command, text, status, phrases in CASES:
                with self.subTest(what):
                    path = os.path.join(tmp, "case.toml")
                    with open(path, "w") as f:
                        f.write(text())
                    with open(os.path.join(tmp, "tide.csv"), "w") as f:
                        f.write(record(800, 600))
                    if "long.csv" in what or "MaxRecordSamples" in what:
                        with open(os.path.join(tmp, "long.csv"), "w") as f:
                            f.write(record(527041, 60))
                    args = [a.replace("{file}", path) for a in command]
                    r = subprocess.run([ZEFCALC, *args], capture_output=True, text=True,
                                       timeout=120)
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertEqual(r.stdout, "")
                    for p in phrases:
                        self.assertIn(p, r.stderr)

    def test_advice_to_run_another_model_is_true(self):
        """A refusal's "(run it with --model M)" names a model that runs the
        case; a bound of the nonlinear solver advises no other model."""
        typical = os.path.join(EXAMPLES, "typical_si_inlet.toml")
        for model, sets, advised in [
                ("nonlinear", ["tideAmp=200"], None),
                ("nonlinear", ["lossExit=1e200"], None),
                ("linear", ["riverFlow=50"], "nonlinear"),
                ("linear", ["riverFlow=50", "tideAmp=200"], "keulegan"),
                ("harmonic", ["riverFlow=50"], "nonlinear")]:
            with self.subTest(model=model, sets=sets):
                options = sum((["--set", s] for s in sets), [])
                r = subprocess.run([ZEFCALC, "sweep", typical, "--model", model, *options],
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 2, r.stderr)
                if advised is None:
                    self.assertNotIn("--model", r.stderr)
                    continue
                self.assertIn("(run it with --model %s)" % advised, r.stderr)
                again = subprocess.run([ZEFCALC, "sweep", typical, "--model", advised, *options],
                                       capture_output=True, text=True, timeout=300)
                self.assertEqual(again.returncode, 0, again.stderr)


class Progress(unittest.TestCase):
    def test_a_search_shows_its_progress_on_a_terminal(self):
        import pty
        main, tty = pty.openpty()
        p = subprocess.Popen([ZEFCALC, "system", os.path.join(EXAMPLES, "two_inlet_bay_system.toml"),
                              "--points", "10"], stdout=subprocess.PIPE, stderr=tty)
        os.close(tty)
        out, _ = p.communicate(timeout=300)
        shown = b""
        while True:
            try:
                chunk = os.read(main, 65536)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        os.close(main)
        self.assertEqual(p.returncode, 0)
        self.assertIn(b"Equilibria of the inlet areas", out)
        # 10 lines with both open, one each with one open.
        last = shown.replace(b"\r\n", b"\n").split(b"\r")[-1]
        self.assertIn(b"100%  12 of 12 lines of the scan", last)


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
