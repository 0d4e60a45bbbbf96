"""Inputs are refused as the command-line tool refuses them, with a
ValueError that names the Python argument."""

import re

import numpy as np
import pytest

import zefcalc
from conftest import INLET, SECTION

BAD = [
    # (changes, argument named, words of the reason)
    (dict(tide_amp=0.0), "tide_amp", "positive"),
    (dict(tide_amp2=-0.01), "tide_amp2", "not below 0"),
    (dict(bay_area=float("nan")), "bay_area", "positive"),
    (dict(loss_exit=float("inf")), "loss_exit", "finite"),
    (dict(manning_n=-0.03), "manning_n", "not below 0"),
    (dict(channel_length=-500.0), "channel_length", "positive"),
    (dict(period=0), "period", "positive"),
    (dict(perimeter=0.0), "perimeter", "positive"),
    (dict(unit_system=2), "unit_system", "unknown unit system"),
    (dict(unit_system="metric"), "unit_system", "unknown unit system"),
    (dict(relation_set=1.5), "relation_set", "integer"),
    (dict(relation_set=2**40), "relation_set", "32-bit"),
    (dict(relation_set=-2**70), "relation_set", "32-bit"),
    (dict(bay_area=10**400), "bay_area", "got inf"),
    (dict(relation_set=7), "prism_coef", "missing"),
    (dict(relation_set=7, prism_coef=1e-4, prism_exp=0.0), "prism_exp", "positive"),
    (dict(manning_n=None), "manning_n", "missing"),
    (dict(manning_n=np.array([0.02, 0.03])), "manning_n", "one number"),
]


@pytest.mark.parametrize("entry", ["section", "sweep"])
@pytest.mark.parametrize("changes,name,reason", BAD, ids=[b[1] + ":" + b[2] for b in BAD])
def test_bad_input_raises_value_error_naming_it(entry, changes, name, reason):
    base = SECTION if entry == "section" else INLET
    with pytest.raises(ValueError) as err:
        getattr(zefcalc, entry)(**dict(base, **changes))
    msg = str(err.value)
    assert msg.startswith(name + ": "), msg
    assert reason in msg
    # The message speaks Python: no camelCase input name is left in it.
    assert not re.search(r"\b(tideAmp2?|areaScale|bayArea|lossE\w+|channelLength|"
                         r"manningN|unitSystem|relationSet|prism(Coef|Exp))\b", msg), msg


@pytest.mark.parametrize("entry", ["section", "sweep"])
def test_no_finite_answer_raises_value_error(entry):
    # Each input passes its check, but without friction or losses the model
    # has no finite answer; this used to come back as NaN without a word.
    base = SECTION if entry == "section" else INLET
    with pytest.raises(ValueError, match=r"^manning_n, loss_entry and loss_exit are all 0: "):
        getattr(zefcalc, entry)(**dict(base, manning_n=0.0, loss_entry=0.0, loss_exit=0))
    assert getattr(zefcalc, entry)(**dict(base, manning_n=0.0)) is not None


def test_every_problem_is_reported():
    with pytest.raises(ValueError) as err:
        zefcalc.sweep(**dict(INLET, manning_n=-1.0, perimeter=0.0))
    assert "manning_n:" in str(err.value) and "perimeter:" in str(err.value)


def test_custom_relation_values_are_ignored_for_a_built_in_relation():
    with pytest.warns(zefcalc.InputWarning,
                      match=r"^prism_coef, prism_exp: ignored: relation_set 0 is a built-in"):
        ignored = zefcalc.sweep(**dict(INLET, prism_coef=-1.0, prism_exp=0.0))
    assert zefcalc.sweep(**INLET) == ignored


def test_perimeter_too_short_for_the_area_warns():
    with pytest.warns(zefcalc.InputWarning, match=r"^perimeter: 30 m is below the least wetted"):
        zefcalc.section(**dict(SECTION, perimeter=30.0))
    with pytest.warns(zefcalc.InputWarning, match=r"so is the equilibrium at 269\.3 m\^2"):
        zefcalc.sweep(**dict(INLET, perimeter=20.0))
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zefcalc.section(**dict(SECTION, tide_amp2=0.0))  # 60 m holds 300 m^2 (no overtide to warn of)


def test_wrong_keyword_is_a_type_error():
    with pytest.raises(TypeError):
        zefcalc.sweep(**dict(INLET, area=300.0))
    with pytest.raises(TypeError):
        zefcalc.section(**INLET)


def test_units():
    assert zefcalc.units("SI") == {"length": "m", "area": "m^2", "velocity": "m/s"}
    assert zefcalc.units(0)["velocity"] == "ft/s"
    with pytest.raises(ValueError, match="unit_system"):
        zefcalc.units(2)
