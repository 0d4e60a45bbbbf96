"""Every registered model from Python: its results carry its name and every
figure it reports, its sweep is its own, and the package's list of models
is the registry's, whose refusal of an unknown name lists them too."""

import pytest

import zefcalc
from conftest import INLET, SECTION


def test_the_list_is_the_registrys():
    with pytest.raises(ValueError) as e:
        zefcalc.section(**SECTION, model="no such model")
    said = str(e.value).split("(use ", 1)[1].split(")", 1)[0]
    assert [n.strip() for n in said.replace(" or ", ", ").split(",")] == list(zefcalc.MODELS)
    assert [m["name"] for m in zefcalc.models()] == list(zefcalc.MODELS)
    for m in zefcalc.models():
        assert m["description"] and m["cost"] in ("instant", "iterative")
        assert m["name"] in zefcalc.section.__doc__, m["name"]


@pytest.mark.parametrize("model", zefcalc.MODELS)
def test_a_result_carries_its_model_and_figures(model):
    figures = next(m["figures"] for m in zefcalc.models() if m["name"] == model)
    s = zefcalc.section(**SECTION, model=model)
    assert s.model == model
    further = [f for f in figures if f not in ("flood_peak_vel", "ebb_peak_vel")]
    if further:
        assert isinstance(s, zefcalc.NonlinearSection)
        for f in figures:
            assert getattr(s, f) is not None, f
    w = zefcalc.sweep(**INLET, model=model)
    assert w.model == model
    if further:
        assert isinstance(w, zefcalc.NonlinearSweep) and w.crossing is not None
        assert w.crossing.model == model
        assert w.peak_ebb_vel is not None


def test_the_harmonic_models_section_is_its_own():
    linear = zefcalc.sweep(**INLET)
    harmonic = zefcalc.sweep(**INLET, model="harmonic")
    assert harmonic.model == "harmonic" and harmonic.cross_area != linear.cross_area
    s = zefcalc.section(**SECTION, model="harmonic")
    assert s.range_ratio == pytest.approx(s.bay_range / s.sea_range, rel=1e-15)
    assert s.keulegan_k is None and s.converged is None
