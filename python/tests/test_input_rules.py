"""One set of input rules: what sweep() takes, study(), grid(), system() and
uncertainty() take alike (names, pairs, defaults, mixed pandas columns),
with the same figures, and a bad value refused in the same words."""

import copy
import decimal
import fractions
import warnings

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import INLET, assert_same_bits
from test_system import COARSE, SPLIT

CUSTOM = (4.0e-5, 1.03)  # A = c P^m, c in m^(2-3m): crosses near 262 m^2
# The inlet without the inputs that have a default.
BARE = {k: v for k, v in INLET.items() if k not in zefcalc.DEFAULTS}


# Each way of giving an input, and the integer-set case it must equal.
FORMS = [
    ("a set by name", dict(BARE, relation_set="gulf"), dict(INLET, relation_set=1)),
    ("a set by name, any case", dict(BARE, relation_set="Pacific"), dict(INLET, relation_set=2)),
    ("(c, m)", dict(BARE, relation_set=CUSTOM),
     dict(INLET, relation_set=4, prism_coef=CUSTOM[0], prism_exp=CUSTOM[1])),
    ("defaults", BARE, INLET),
    ("Decimal and Fraction", dict(BARE, manning_n=decimal.Decimal("0.03"),
                                  loss_entry=fractions.Fraction(1, 10)), INLET),
]


@pytest.mark.parametrize("label,given,plain", FORMS, ids=[f[0] for f in FORMS])
def test_every_function_takes_what_sweep_takes(label, given, plain):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        want = zefcalc.sweep(**plain)
        one = zefcalc.sweep(**given)
        row = zefcalc.study(given).iloc[0]
        frame = zefcalc.study(pd.DataFrame([given] * 2)).iloc[1]
        g = zefcalc.grid(**dict(given, manning_n=[float(given.get("manning_n", 0.03))]))
    for got in (one.cross_area, row.cross_area, frame.cross_area,
                float(g.cross_area.isel(manning_n=0))):
        assert_same_bits(got, want.cross_area, label)


def test_a_mixed_column_is_read_as_the_batch_reads_its_cells():
    # pd.read_csv gives text for every value of a column that holds a name.
    frame = pd.DataFrame([INLET] * 5)
    frame["relation_set"] = pd.Series(["0", 0, "atlantic", CUSTOM, "atlantc"], dtype=object)
    frame["manning_n"] = pd.Series(["0.03", 0.03, "", None, 0.03], dtype=object)
    out = zefcalc.study(frame)
    want = zefcalc.sweep(**INLET).cross_area
    for i in (0, 1):
        assert_same_bits(out.cross_area[i], want, f"row {i}")
    assert out.status[2] == "error: manning_n: missing"  # an empty cell is not given
    assert out.status[3] == "error: manning_n: missing"
    assert out.status[4].startswith('error: relation_set: unknown relation "atlantc" (use "atlantic"')
    # A single keyword argument as text stays a TypeError, in every function.
    for f in (zefcalc.sweep, zefcalc.grid):
        with pytest.raises(TypeError, match="manning_n: must be a number, not str"):
            f(**dict(INLET, manning_n="0.03"))


def test_a_pair_and_its_coefficients_together_are_refused_in_the_row():
    frame = pd.DataFrame([dict(INLET, prism_coef=1.0)] * 2)
    frame["relation_set"] = pd.Series([CUSTOM, 0], dtype=object)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)  # prism_coef with set 0
        out = zefcalc.study(frame)
    assert out.status[0] == ("error: relation_set: (c, m) gives prism_coef and prism_exp; "
                             "do not give them as well")
    assert out.status[1] == "ok"
    with pytest.raises(ValueError, match=r"\(c, m\) gives prism_coef"):
        zefcalc.sweep(**dict(INLET, relation_set=CUSTOM, prism_coef=1.0))


def test_grid_takes_relation_sets_as_an_axis_and_keeps_a_custom_relation():
    g = zefcalc.grid(**dict(BARE, relation_set=["atlantic", 1, CUSTOM]))
    assert list(g.relation_set.values) == ["atlantic", "1", str(CUSTOM)]
    assert_same_bits(float(g.cross_area.sel(relation_set="atlantic")),
                     zefcalc.sweep(**INLET).cross_area, "atlantic")
    fixed = zefcalc.grid(**dict(BARE, relation_set=CUSTOM, manning_n=[0.02, 0.03]))
    assert (fixed.attrs["relation_set"], fixed.attrs["prism_coef"],
            fixed.attrs["prism_exp"]) == (4, *CUSTOM)
    assert fixed.cross_area.attrs["units"] == "m^2"
    assert fixed.cross_vel.attrs["units"] == "m/s"
    english = zefcalc.grid(**dict(INLET, unit_system="English", manning_n=[0.02, 0.03]))
    assert english.cross_area.attrs["units"] == "ft^2"


def test_system_dict_takes_names_pairs_and_defaults():
    d = copy.deepcopy(SPLIT)
    del d["sea"]["period"]
    for channel, relation in zip(d["channel"][:2], ("atlantic", CUSTOM)):
        del channel["loss_exit"]
        channel["relation_set"] = relation
    plain = copy.deepcopy(SPLIT)
    plain["channel"][1].update(relation_set=4, prism_coef=CUSTOM[0], prism_exp=CUSTOM[1])
    a = zefcalc.system(d, field=False, **COARSE)
    b = zefcalc.system(plain, field=False, **COARSE)
    pd.testing.assert_frame_equal(a.equilibria, b.equilibria)
    d["channel"][0]["relation_set"] = "atlantc"
    with pytest.raises(ValueError, match="channel 'west inlet': relation_set: unknown relation"):
        zefcalc.system(d, field=False, **COARSE)


def test_uncertainty_takes_names_pairs_and_defaults():
    dist = {"manning_n": ("uniform", 0.025, 0.035)}
    a = zefcalc.uncertainty(distributions=dist, samples=16, **dict(BARE, relation_set=CUSTOM))
    b = zefcalc.uncertainty(distributions=dist, samples=16,
                            **dict(INLET, relation_set=4, prism_coef=CUSTOM[0],
                                   prism_exp=CUSTOM[1]))
    pd.testing.assert_frame_equal(a.samples, b.samples)


@pytest.mark.parametrize("given,message", [
    (dict(unit_system="metric"), 'unit_system: unknown unit system "metric" (use 0'),
    (dict(relation_set=(-1, 0.9)), "relation_set: c of (c, m) = (-1, 0.9): must be a positive"),
    (dict(relation_set=(1e-4, -2)), "relation_set: m of (c, m) = (0.0001, -2): must be a positive"),
])
def test_messages_are_in_pythons_terms(given, message):
    with pytest.raises(ValueError) as e:
        zefcalc.sweep(**dict(INLET, **given))
    assert str(e.value).startswith(message), str(e.value)
    with pytest.raises(ValueError, match='unknown unit system "metric"'):
        zefcalc.units("metric")


def test_a_bad_sample_of_a_series_is_named_by_its_position_and_label():
    period = 44712.0
    t = np.arange(0.0, 6 * period, 600.0)
    level = pd.Series(0.5 * np.sin(2 * np.pi * t / period), index=t)
    level.iloc[298] = np.nan
    case = {k: v for k, v in INLET.items() if k not in ("tide_amp", "tide_amp2")}
    with pytest.raises(ValueError, match=r"^sea_level: the Series at position 298 \(index 178800.0\)"):
        zefcalc.sweep(**case, sea_level=level, model="nonlinear")
