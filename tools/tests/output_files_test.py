#!/usr/bin/env python3
"""The files zefcalc writes: what is at the path survives as what it was,
an interrupted or failed run leaves the earlier file and no temporary, and
every failure names the file and the reason.

    output_files_test.py --zefcalc PATH --examples DIR

Standard library only. The full-file-system cases mount a small tmpfs and
are skipped (with the reason) where the test may not mount one.
"""
import argparse
import json
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

ZEFCALC = ""
EXAMPLES = ""


def run(*args, **kw):
    return subprocess.run([ZEFCALC, *args], capture_output=True, text=True,
                          timeout=120, **kw)


def sweep_args(*extra):
    return ["sweep", os.path.join(EXAMPLES, "typical_si_inlet.toml"), *extra]


class Dir(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        self.addCleanup(self._tmp.cleanup)  # last, after any unmount

    def path(self, name):
        return os.path.join(self.dir, name)

    def leftovers(self, directory=None):
        """Names in the directory that the tool did not mean to leave."""
        return [n for n in os.listdir(directory or self.dir) if n.startswith(".")]


class WhatIsThere(Dir):
    """-o onto a device, a FIFO, a symlink, a file with its own mode."""

    def test_character_device_stays_a_device(self):
        if os.geteuid() != 0:
            self.skipTest("making a device node needs root")
        node = self.path("null")
        os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        r = run(*sweep_args("-o", node))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(stat.S_ISCHR(os.lstat(node).st_mode))
        self.assertEqual(self.leftovers(), [])

    def test_fifo_is_written_through(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
        r = run(*sweep_args("--format", "json", "-o", fifo))
        got = reader.communicate(timeout=60)[0]
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertIn(b'"steps": 87', got)
        self.assertEqual(self.leftovers(), [])

    def test_dev_stdout_goes_to_the_callers_stdout(self):
        r = run(*sweep_args("--format", "json", "-o", "/dev/stdout"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('"steps": 87', r.stdout)

    def test_symlink_stays_a_link_and_its_target_is_replaced(self):
        sub = self.path("real")
        os.mkdir(sub)
        target = os.path.join(sub, "out.txt")
        with open(target, "w") as f:
            f.write("old\n")
        link = self.path("link.txt")
        os.symlink(os.path.join("real", "out.txt"), link)
        r = run(*sweep_args("-o", link))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.islink(link))
        with open(target) as f:
            self.assertIn("Inputs (SI units)", f.read())
        self.assertEqual(self.leftovers(sub), [])

    def test_mode_of_an_existing_file_is_kept(self):
        for mode in (0o600, 0o640, 0o755):
            out = self.path("out-%o.json" % mode)
            with open(out, "w") as f:
                f.write("{}")
            os.chmod(out, mode)
            r = run(*sweep_args("--format", "json", "-o", out))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), mode)

    def test_same_file_for_two_outputs_is_refused(self):
        out = self.path("d.png")
        for extra in (["-o", out, "--plot", out],
                      ["-o", self.path("d-tide.png"), "--plot", out]):
            r = run(*sweep_args(*extra))
            self.assertEqual(r.returncode, 2, extra)
            self.assertIn("same file", r.stderr)
            self.assertFalse(os.path.exists(out))

    def test_directory_without_room_for_a_temporary(self):
        # Root writes into any directory: run as nobody there.
        prefix = []
        if os.geteuid() == 0:
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            os.chmod(self.dir, 0o755)
        ro = self.path("ro")
        os.mkdir(ro)
        out = os.path.join(ro, "out.txt")
        with open(out, "w") as f:
            f.write("old\n")
        os.chmod(out, 0o666)
        os.chmod(ro, 0o555)
        try:
            r = subprocess.run(prefix + [ZEFCALC, *sweep_args("-o", out)],
                               capture_output=True, text=True, timeout=120)
        finally:
            os.chmod(ro, 0o755)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot create a temporary file in " + ro, r.stderr)
        self.assertIn("replaced as a whole", r.stderr)


class AllOrNone(Dir):
    """A run writes all of its outputs or none: a plot that cannot be drawn
    after the -o file was written leaves the earlier -o file as it was."""

    def test_a_failed_plot_takes_the_other_outputs_with_it(self):
        missing = os.path.join(self.dir, "no", "such", "dir", "p.png")
        ex = lambda name: os.path.join(EXAMPLES, name)
        cases = [
            (sweep_args("--format", "json", "-o", self.path("out"), "--plot", missing), []),
            (["section", ex("typical_si_section.toml"), "-o", self.path("out"), "--plot",
              missing], []),
            (["uncertainty", ex("typical_si_inlet.toml"), "--dist",
              "manningN=uniform:0.02,0.04", "-n", "4", "-o", self.path("out"),
              "--samples-out", self.path("samples.csv"), "--plot", missing],
             ["samples.csv"]),
            (["evolve", ex("evolving_inlet.toml"), "-o", self.path("out"), "--plot", missing],
             []),
            (["fit-relation", ex("inlet_survey.csv"), "-o", self.path("out"), "--plot",
              missing], []),
        ]
        for args, others in cases:
            with self.subTest(args[0]):
                with open(self.path("out"), "w") as f:
                    f.write("earlier\n")
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("none of its output files was written", r.stderr)
                self.assertNotIn("wrote", r.stderr)
                with open(self.path("out")) as f:
                    self.assertEqual(f.read(), "earlier\n")
                for name in others:
                    self.assertFalse(os.path.exists(self.path(name)), name)
                self.assertEqual(self.leftovers(), [])
        # The same runs with a plot that can be drawn write everything.
        r = run(*sweep_args("--format", "json", "-o", self.path("out"), "--plot",
                            self.path("p.png")))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("wrote " + self.path("p.png"), r.stderr)
        with open(self.path("out")) as f:
            self.assertEqual(json.load(f)["command"], "sweep")


class Interrupted(Dir):
    """A batch killed mid-run leaves the earlier output as it was."""

    def batch_file(self, rows):
        path = self.path("cases.csv")
        with open(path, "w") as f:
            f.write("tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,"
                    "channelLength,manningN,period,perimeter,unitSystem,relationSet\n")
            for i in range(rows):
                f.write("0.5,0.05,%d,5e6,0.1,1.0,500,0.03,44712,50,1,0\n"
                        % (50 + i % 100))
        return path

    def test_sigint_and_sigterm(self):
        cases = self.batch_file(400000)
        out = self.path("out.csv")
        earlier = b"an earlier result\n"
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with open(out, "wb") as f:
                f.write(earlier)
            p = subprocess.Popen([ZEFCALC, "batch", cases, "-o", out,
                                  "--threads", "2"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # Until the temporary exists, the run is not yet writing.
            deadline = time.time() + 30
            while not self.leftovers() and time.time() < deadline:
                time.sleep(0.01)
            self.assertTrue(self.leftovers(), "no temporary seen while running")
            p.send_signal(sig)
            _, err = p.communicate(timeout=60)
            self.assertEqual(p.returncode, 128 + sig, err)
            self.assertIn(b"interrupted by " + signal.Signals(sig).name.encode(), err)
            self.assertEqual(err.count(b"\n"), 2 if err.startswith(b"\n") else 1, err)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), earlier, sig)
            self.assertEqual(self.leftovers(), [], sig)


    def test_a_signal_to_the_process_and_its_group_is_said_once(self):
        cases = self.batch_file(400000)
        out = self.path("out.csv")
        for _ in range(5):
            p = subprocess.Popen([ZEFCALC, "batch", cases, "-o", out, "--threads", "4"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 start_new_session=True)
            deadline = time.time() + 30
            while not self.leftovers() and time.time() < deadline:
                time.sleep(0.01)
            os.kill(p.pid, signal.SIGTERM)
            os.killpg(p.pid, signal.SIGTERM)
            _, err = p.communicate(timeout=60)
            self.assertEqual(p.returncode, 128 + signal.SIGTERM, err)
            self.assertEqual(err.count(b"interrupted by"), 1, err)
            self.assertIn(b"zefcalc: interrupted by SIGTERM; unfinished output files", err)
            self.assertEqual(self.leftovers(), [])


class FullFileSystem(Dir):
    """No space left: exit 1, the reason, no 'wrote' line, no partial file."""

    def setUp(self):
        super().setUp()
        self.mnt = self.path("small")
        os.mkdir(self.mnt)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.mnt],
                           capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here: " + r.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", self.mnt], capture_output=True)
        # Fill it to the last byte.
        fd = os.open(os.path.join(self.mnt, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(fd, b"x" * 512) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(fd)

    def test_output_and_plots(self):
        cases = [
            sweep_args("--format", "json", "-o", os.path.join(self.mnt, "s.json")),
            sweep_args("--plot", os.path.join(self.mnt, "s.png")),
            sweep_args("--plot", os.path.join(self.mnt, "s.svg")),
            ["section", os.path.join(EXAMPLES, "typical_si_section.toml"),
             "--plot", os.path.join(self.mnt, "t.png")],
        ]
        for args in cases:
            r = run(*args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("No space left on device", r.stderr, args)
            self.assertNotIn("wrote", r.stderr, args)
            self.assertEqual(sorted(os.listdir(self.mnt)), ["filler"], args)

    def test_batch_names_the_output(self):
        cases = self.path("in.csv")
        with open(cases, "w") as f:
            f.write("tideAmp,tideAmp2,areaScale,bayArea,lossEntry,lossExit,channelLength,"
                    "manningN,period,perimeter,unitSystem,relationSet\n")
            for _ in range(2000):
                f.write("0.5,0.05,100,5e6,0.1,1.0,500,0.03,44712,50,1,0\n")
        out = os.path.join(self.mnt, "out.csv")
        r = run("batch", cases, "-o", out)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(out + ": cannot write: No space left on device", r.stderr)
        self.assertNotIn(cases, r.stderr)
        self.assertEqual(sorted(os.listdir(self.mnt)), ["filler"])

    def test_samples_beyond_the_space_left_are_refused_before_the_run(self):
        out = os.path.join(self.mnt, "samples.csv")
        r = run("uncertainty", os.path.join(EXAMPLES, "typical_si_inlet.toml"),
                "--dist", "manningN=lognormal:0.03,0.25", "-n", "1000", "--samples-out", out)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("--samples-out: 1000 samples would take up to", r.stderr)
        self.assertIn("--no-limit", r.stderr)
        self.assertEqual(r.stdout, "")
        self.assertEqual(sorted(os.listdir(self.mnt)), ["filler"])


def main():
    global ZEFCALC, EXAMPLES
    parser = argparse.ArgumentParser()
    parser.add_argument("--zefcalc", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()
    ZEFCALC, EXAMPLES = args.zefcalc, args.examples
    suite = unittest.TestLoader().loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
