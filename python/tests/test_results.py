"""section() and sweep() give the C entry points' results bit for bit."""

import dataclasses
import pickle

import numpy as np
import pytest

import zefcalc
from conftest import INLET, SECTION, assert_same_bits

SECTION_CASES = {
    "typical SI": SECTION,
    "English units": dict(SECTION, unit_system=0),
    "single constituent": dict(SECTION, tide_amp2=0.0),
    "relation set 2": dict(SECTION, relation_set=2),
    "custom relation": dict(SECTION, relation_set=5, prism_coef=1e-4, prism_exp=0.9),
}

ENGLISH_INLET = dict(INLET, unit_system=0, area_scale=1000.0, bay_area=5e7,
                     tide_amp=1.5, tide_amp2=0.1, channel_length=1500.0,
                     perimeter=150.0)
SWEEP_CASES = {
    "typical SI": INLET,
    "English units": ENGLISH_INLET,
    "relation set 3": dict(INLET, relation_set=3),
    "custom relation": dict(INLET, relation_set=-1, prism_coef=3e-5, prism_exp=1.1),
    "no crossing": dict(INLET, tide_amp=0.1),
    "200 steps, no crossing": dict(INLET, area_scale=1.0),
    "200 steps, unstable crossing only": dict(INLET, tide_amp=3.0),
}


@pytest.mark.parametrize("case", SECTION_CASES.values(), ids=SECTION_CASES.keys())
def test_section_equals_zefcalib(clib, case):
    got = zefcalc.section(**case)
    want = clib.section(case)
    for name, value in want.items():
        assert_same_bits(getattr(got, name), value, name)
    assert got.time_axis[-1] == 48.0


@pytest.mark.parametrize("case", SWEEP_CASES.values(), ids=SWEEP_CASES.keys())
def test_sweep_equals_zefcalc(clib, case):
    got = zefcalc.sweep(**case)
    want = clib.sweep(case)
    assert got.steps == want["steps"]
    for name in ("sweep_area", "peak_vel", "equil_vel", "hyd_radius", "velocity",
                 "time_axis"):
        assert_same_bits(getattr(got, name), want[name], name)
    for name in ("sweep_area", "peak_vel", "equil_vel"):
        assert getattr(got, name).shape == (got.steps,)
    if want["cross_area"] == zefcalc._zefcalc.NO_CROSSING:
        assert not got.crossed
        assert got.cross_area is got.cross_vel is got.amp_ratio is None
        assert got.sea_tide is None and got.bay_tide is None
    else:
        for name in ("cross_area", "cross_vel", "amp_ratio", "sea_tide", "bay_tide"):
            assert_same_bits(getattr(got, name), want[name], name)
        # The library's crossing is the last equilibrium of the list.
        last = got.equilibria[-1]
        assert_same_bits(last.area, got.cross_area)
        assert_same_bits(last.velocity, got.cross_vel)


def test_typical_inlet_reference_figures():
    r = zefcalc.sweep(**INLET)
    assert r.steps == 87
    assert r.cross_area == 269.96729088511967
    assert r.cross_vel == 1.0792223801512422
    assert r.amp_ratio == 0.97697591891114532
    assert r.hyd_radius == 5.3993458177023932
    # Two equilibria: the unstable one at a small area, the stable one the
    # library reports.
    assert [e.kind for e in r.equilibria] == ["unstable", "stable"]
    assert r.equilibria[0].area < r.cross_area
    assert r.equilibria[1].stable and not r.equilibria[0].stable
    lo = r.equilibria[0].lower
    assert r.sweep_area[lo] < r.equilibria[0].area < r.sweep_area[lo + 1]


def test_unit_names_and_codes_agree():
    by_code = zefcalc.sweep(**dict(INLET, unit_system=0))
    assert zefcalc.sweep(**dict(INLET, unit_system="English")) == by_code
    assert zefcalc.sweep(**dict(INLET, unit_system="si")) == zefcalc.sweep(**INLET)
    assert by_code.inputs["unit_system"] == 0


def test_numpy_scalars_are_accepted():
    case = {k: (np.float64(v) if isinstance(v, float) else np.int32(v))
            for k, v in INLET.items()}
    assert zefcalc.sweep(**case) == zefcalc.sweep(**INLET)


def test_results_are_frozen_read_only_and_picklable():
    s = zefcalc.section(**SECTION)
    w = zefcalc.sweep(**INLET)
    for r in (s, w):
        with pytest.raises(dataclasses.FrozenInstanceError):
            r.amp_ratio = 0.0
        with pytest.raises(ValueError):
            r.velocity[0] = 0.0
        back = pickle.loads(pickle.dumps(r))
        assert back == r
        assert not back.velocity.flags.writeable
    assert w.velocity.dtype == np.float64 and w.velocity.shape == (zefcalc.SERIES_LENGTH,)
    assert w != zefcalc.sweep(**dict(INLET, manning_n=0.031))
    assert "cross_area=269.96729088511967" in repr(w)
