"""The one vocabulary of figures from Python: every figure of the native
table has its reader here (an attribute of a model's section, a quantity
calibrate takes), and an old name reads the same bits as the new one with
a DeprecationWarning."""

import warnings

import pytest

import zefcalc
from conftest import SECTION


def test_every_figure_has_its_reader():
    names = [f["name"] for f in zefcalc.FIGURES]
    assert len(set(names)) == len(names)
    assert tuple(f["name"] for f in zefcalc.FIGURES if f["measurable"]) == zefcalc.QUANTITIES
    s = zefcalc.section(**SECTION, model="nonlinear", river_flow=20.0)
    q = zefcalc.quantities(**SECTION, model="nonlinear")
    for f in zefcalc.FIGURES:
        assert f["meaning"], f["name"]
        if f["reported"]:
            assert getattr(s, f["name"]) is not None, f["name"]
        else:
            assert not hasattr(s, f["name"]) or f["name"] == "amp_ratio", f["name"]
        if f["measurable"]:
            c = zefcalc.calibrate(fit="manning_n", targets={f["name"]: q[f["name"]]},
                                  model="nonlinear", **SECTION)
            assert c.achieved[f["name"]] == pytest.approx(q[f["name"]], rel=1e-8)


def test_an_old_name_reads_the_new_bits_and_warns():
    olds = [(f["old_name"], f["name"]) for f in zefcalc.FIGURES if f["old_name"]]
    assert olds == [("peak_flood_vel", "flood_peak_vel"), ("peak_ebb_vel", "ebb_peak_vel")]
    s = zefcalc.section(**SECTION, model="harmonic")
    q = zefcalc.quantities(**SECTION, model="harmonic")
    for old, new in olds:
        note = f"{old} is the old name of {new}, still read in this release; use {new}"
        with pytest.warns(DeprecationWarning, match=note):
            assert getattr(s, old) == getattr(s, new)
        with pytest.warns(DeprecationWarning, match=note):
            assert q[old] == q[new]
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            a = zefcalc.calibrate(fit="manning_n", targets={old: q[new] * 0.98},
                                  model="harmonic", **SECTION)
        assert [str(w.message) for w in said if w.category is DeprecationWarning] == [note]
        with warnings.catch_warnings():
            warnings.simplefilter("error", DeprecationWarning)
            b = zefcalc.calibrate(fit="manning_n", targets={new: q[new] * 0.98},
                                  model="harmonic", **SECTION)
            assert b.achieved[new] == a.achieved[new]
        assert a.fitted == b.fitted
        with pytest.warns(DeprecationWarning):
            assert a.achieved[old] == b.achieved[new]
