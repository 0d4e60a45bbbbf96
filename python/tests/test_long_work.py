"""Long work behaves: study, grid, uncertainty and evolve report progress
(a callback, or tqdm where installed), give the same bits however they are
blocked, and stop at Ctrl-C well before their end."""

import signal
import sys
import threading
import types
import warnings
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import INLET

EVOLVING = Path(__file__).resolve().parents[2] / "examples" / "evolving_inlet.toml"
STORMS = dict(storm_rate=0.3, storm_volume="lognormal:3e4,0.8")


@pytest.fixture(autouse=True)
def _quiet():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        yield


def _cases(n):
    return dict(INLET, manning_n=np.linspace(0.02, 0.04, n))


def _recorder():
    calls = []
    return calls, lambda done, total: calls.append((done, total))


def test_progress_reaches_the_total_and_blocks_do_not_change_the_bits():
    calls, progress = _recorder()
    many = zefcalc.study(_cases(300), progress=progress)
    dones = [d for d, _ in calls]
    assert dones == sorted(dones) and calls[-1] == (300, 300)
    pd.testing.assert_frame_equal(many, zefcalc.study(_cases(300), chunk_size=7, progress=False))

    calls, progress = _recorder()
    dist = {"manning_n": ("uniform", 0.02, 0.04)}
    u = zefcalc.uncertainty(distributions=dist, samples=200, progress=progress, **INLET)
    assert calls[-1] == (200, 200)
    v = zefcalc.uncertainty(distributions=dist, samples=200, chunk_size=13, **INLET)
    pd.testing.assert_frame_equal(u.samples, v.samples)

    calls, progress = _recorder()
    zefcalc.grid(**dict(INLET, manning_n=[0.02, 0.03], bay_area=[4e6, 5e6]), progress=progress)
    assert calls[-1] == (4, 4)

    calls, progress = _recorder()
    case = zefcalc.read_case(EVOLVING)
    e = zefcalc.evolve(**dict(case, **STORMS, histories=300), progress=progress)
    assert calls[-1] == (300, 300)
    f = zefcalc.evolve(**dict(case, **STORMS, histories=300), progress=False)
    pd.testing.assert_frame_equal(e.monte_carlo, f.monte_carlo)


def test_tqdm_draws_the_bar_where_installed(monkeypatch):
    updates = []

    class Bar:
        def __init__(self, total, **kw):
            updates.append(("total", total))

        def update(self, n):
            updates.append(("update", n))

        def close(self):
            updates.append(("close", None))

    auto = types.ModuleType("tqdm.auto")
    auto.tqdm = Bar
    monkeypatch.setitem(sys.modules, "tqdm", types.ModuleType("tqdm"))
    monkeypatch.setitem(sys.modules, "tqdm.auto", auto)
    zefcalc.study(_cases(40))
    assert updates[0] == ("total", 40) and updates[-1] == ("close", None)
    assert sum(n for kind, n in updates if kind == "update") == 40


def test_progress_true_without_tqdm_says_what_to_install(monkeypatch):
    monkeypatch.setitem(sys.modules, "tqdm", None)
    monkeypatch.setitem(sys.modules, "tqdm.auto", None)
    with pytest.raises(ImportError, match="python3-tqdm"):
        zefcalc.study(_cases(4), progress=True)
    with pytest.raises(TypeError, match="progress"):
        zefcalc.study(_cases(4), progress="yes")
    zefcalc.study(_cases(4))  # the default draws nothing without tqdm


def _interrupted(run, total):
    """Runs ``run(progress)`` with SIGINT sent once the first progress is
    reported; returns the last progress seen before KeyboardInterrupt."""
    seen = []
    timer = None

    def progress(done, n):
        nonlocal timer
        seen.append(done)
        if timer is None:
            timer = threading.Timer(0.05, signal.raise_signal, (signal.SIGINT,))
            timer.start()

    with pytest.raises(KeyboardInterrupt):
        run(progress)
    timer.join()
    return seen[-1]


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_ctrl_c_stops_long_work_before_its_end():
    # A nonlinear study long enough that every block is a small part of it.
    rows = 4000
    done = _interrupted(lambda p: zefcalc.study(_cases(rows), model="nonlinear", progress=p),
                        rows)
    assert done < rows / 4
    case = dict(zefcalc.read_case(EVOLVING), **STORMS, histories=20000)
    done = _interrupted(lambda p: zefcalc.evolve(**case, progress=p), 20000)
    assert done < 20000 / 4
