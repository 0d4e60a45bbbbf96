"""Shared fixtures: typical inputs and the shared library called through
ctypes, the reference every result of the module must equal bit for bit."""

import ctypes
import os
from pathlib import Path

import numpy as np
import pytest

import zefcalc

N = zefcalc.SERIES_LENGTH
M = zefcalc.MAX_SWEEP_STEPS

# The typical SI section and inlet.
SECTION = dict(tide_amp=0.5, tide_amp2=0.05, area=300.0, bay_area=5e6,
               loss_entry=0.1, loss_exit=1.0, channel_length=500.0,
               manning_n=0.03, period=44712.0, perimeter=60.0,
               unit_system=1, relation_set=0)
INLET = dict(SECTION, perimeter=50.0)
del INLET["area"]
INLET["area_scale"] = 100.0

# The order of the scalar inputs among each entry point's arguments.
_SECTION_ARGS = ("tide_amp", "tide_amp2", "area", "bay_area", "loss_entry",
                 "loss_exit", "channel_length", "manning_n")


def _find_library():
    env = os.environ.get("ZEFCALC_LIBRARY")
    if env:
        return Path(env)
    # <build>/python/zefcalc/__init__.py -> <build>/api/libZefCalc.so
    guess = Path(zefcalc.__file__).resolve().parents[2] / "api" / "libZefCalc.so"
    return guess if guess.exists() else None


class CLibrary:
    """ZefCalib and ZefCalc of libZefCalc.so, every argument by address."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(str(path))
        self.lib.ZefCalib.restype = None
        self.lib.ZefCalc.restype = None

    @staticmethod
    def _d(v):
        return ctypes.c_double(v)

    @staticmethod
    def _ptr(a):
        return a.ctypes.data_as(ctypes.POINTER(ctypes.c_double))

    def section(self, c):
        d = {k: self._d(c[k]) for k in _SECTION_ARGS}
        hyd, amp, ve, area_out = (ctypes.c_double() for _ in range(4))
        sea, bay, t, vel = (np.zeros(N) for _ in range(4))
        r = ctypes.byref
        self.lib.ZefCalib(
            *(r(d[k]) for k in _SECTION_ARGS), r(hyd), r(self._d(c["period"])),
            r(ctypes.c_int32(c["unit_system"])), r(ctypes.c_int32(c["relation_set"])),
            self._ptr(sea), self._ptr(bay), self._ptr(t), r(self._d(c["perimeter"])),
            r(amp), self._ptr(vel), r(ve), r(area_out),
            r(self._d(c.get("prism_coef", 0.0))), r(self._d(c.get("prism_exp", 1.0))))
        return dict(hyd_radius=hyd.value, amp_ratio=amp.value, equil_vel=ve.value,
                    area=area_out.value, sea_tide=sea, bay_tide=bay, time_axis=t,
                    velocity=vel)

    def sweep(self, c):
        names = ("tide_amp", "tide_amp2", "area_scale", "bay_area", "loss_entry",
                 "loss_exit", "channel_length", "manning_n")
        d = {k: self._d(c[k]) for k in names}
        hyd, amp, cv, ca = (ctypes.c_double() for _ in range(4))
        # Marked so that the entries the call writes can be counted.
        area, peak, ve = (np.full(M, -1.0) for _ in range(3))
        sea, bay, t, vel = (np.zeros(N) for _ in range(4))
        r = ctypes.byref
        self.lib.ZefCalc(
            *(r(d[k]) for k in names), r(hyd), r(self._d(c["period"])),
            r(ctypes.c_int32(c["unit_system"])), r(ctypes.c_int32(c["relation_set"])),
            self._ptr(area), self._ptr(peak), self._ptr(ve), self._ptr(sea),
            self._ptr(bay), self._ptr(t), r(self._d(c["perimeter"])), r(amp),
            self._ptr(vel), r(cv), r(ca),
            r(self._d(c.get("prism_coef", 0.0))), r(self._d(c.get("prism_exp", 1.0))))
        steps = int(np.count_nonzero(area != -1.0))
        return dict(steps=steps, sweep_area=area[:steps], peak_vel=peak[:steps],
                    equil_vel=ve[:steps], hyd_radius=hyd.value, amp_ratio=amp.value,
                    cross_vel=cv.value, cross_area=ca.value, sea_tide=sea,
                    bay_tide=bay, time_axis=t, velocity=vel)


@pytest.fixture(scope="session")
def clib():
    path = _find_library()
    if path is None:
        pytest.skip("libZefCalc.so not found (set ZEFCALC_LIBRARY)")
    assert path.exists(), f"ZEFCALC_LIBRARY={path} does not exist"
    return CLibrary(path)


def bits(x):
    """The IEEE bit patterns of a float or an array, for exact comparison."""
    return np.asarray(x, dtype=np.float64).view(np.uint64)


def assert_same_bits(actual, expected, what=""):
    assert actual is not None, what
    np.testing.assert_array_equal(bits(actual), bits(expected), err_msg=what)


def _find_reference():
    env = os.environ.get("ZEFCALC_NL_REFERENCE")
    if env:
        return Path(env)
    # <build>/python/zefcalc/__init__.py -> <build>/tools/tests/zefcalc_nl_reference
    guess = (Path(zefcalc.__file__).resolve().parents[2] / "tools" / "tests"
             / "zefcalc_nl_reference")
    return guess if guess.exists() else None


@pytest.fixture(scope="session")
def nl_reference():
    """The nonlinear model's section called directly (a program of the
    build): its figures by the names of the model's record."""
    import json
    import subprocess

    path = _find_reference()
    if path is None:
        pytest.skip("zefcalc_nl_reference not found (set ZEFCALC_NL_REFERENCE)")
    assert path.exists(), f"ZEFCALC_NL_REFERENCE={path} does not exist"

    def run(**case):
        names = dict(tide_amp="tideAmp", tide_amp2="tideAmp2", area="area",
                     bay_area="bayArea", loss_entry="lossEntry", loss_exit="lossExit",
                     channel_length="channelLength", manning_n="manningN",
                     period="period", perimeter="perimeter", unit_system="unitSystem",
                     relation_set="relationSet", river_flow="riverFlow")
        args = [f"{names[k]}={v!r}" for k, v in case.items()]
        out = subprocess.run([str(path), *args], capture_output=True, text=True, check=True)
        return json.loads(out.stdout)
    return run


@pytest.fixture(scope="session")
def tool_json():
    """The zefcalc tool of the build (ZEFCALC_TOOL, else beside the
    module): its JSON output of a command."""
    import json
    import subprocess

    env = os.environ.get("ZEFCALC_TOOL")
    path = Path(env) if env else (Path(zefcalc.__file__).resolve().parents[2] / "tools"
                                  / "zefcalc" / "zefcalc")
    if not path.exists():
        pytest.skip("the zefcalc tool not found (set ZEFCALC_TOOL)")

    def run(*args):
        out = subprocess.run([str(path), *map(str, args), "--format", "json"],
                             capture_output=True, text=True, check=True)
        return json.loads(out.stdout)
    return run
