"""zefcalc.system: a system of inlets from a dict or a file, its equilibria
as a DataFrame, the flow field as arrays, and the checks' messages."""

import math
from pathlib import Path

import numpy as np
import pytest

import zefcalc

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "split_bay_system.toml"

INLET = dict(from_="sea", area=300, perimeter=50, channel_length=500, manning_n=0.03,
             loss_entry=0.1, loss_exit=1.0, relation_set=0)


def _inlet(name, to, length):
    d = {k.rstrip("_"): v for k, v in INLET.items()}
    d.update(name=name, to=to, channel_length=length)
    return d


# examples/split_bay_system.toml as a dict, in snake_case.
SPLIT = {
    "sea": {"unit_system": "SI", "tide_amp": 0.5, "tide_amp2": 0.05, "period": 44712},
    "basin": [{"name": "west", "bay_area": 5e6}, {"name": "east", "bay_area": 5e6}],
    "channel": [
        _inlet("west inlet", "west", 500),
        _inlet("east inlet", "east", 800),
        {"name": "shoal", "from": "west", "to": "east", "area": 300, "perimeter": 200,
         "channel_length": 3000, "manning_n": 0.03, "loss_entry": 0, "loss_exit": 0},
    ],
}
COARSE = dict(points=8, grid=6)


def test_dict_and_file_give_the_same_system():
    a = zefcalc.system(SPLIT, **COARSE)
    b = zefcalc.system(EXAMPLE, **COARSE)
    assert a.inlets == ("west inlet", "east inlet")
    assert a.equilibria.equals(b.equilibria)
    assert a.channels.equals(b.channels)
    assert list(a.equilibria.columns) == ["west inlet", "east inlet", "kind", "eigenvalue_1",
                                          "eigenvalue_2", "residual"]
    both = a.equilibria[(a.equilibria["west inlet"] > 0) & (a.equilibria["east inlet"] > 0)]
    assert "stable" in set(both["kind"])
    last = a.equilibria.iloc[-1]
    assert (last["west inlet"], last["east inlet"], last["kind"]) == (0.0, 0.0, "stable")
    # Each closed inlet's law at area 0, -M / L: a unit drift over its
    # channel of 500 m and of 800 m.
    assert (last["eigenvalue_1"], last["eigenvalue_2"]) == (-1 / 500 + 0j, -1 / 800 + 0j)
    assert math.isnan(a.channels.loc["shoal", "equil_vel"])
    assert list(a.basins.index) == ["west", "east"]
    assert len(a.jacobians) == len(a.equilibria)


@pytest.mark.parametrize("drift", [None, 2e4])
def test_channels_are_the_tools_json(tmp_path, tool_json, drift):
    # Names and meanings as zefcalc system --format json gives them: rate
    # the law's dA/dt (per year, or per unit of drift where none is given),
    # excess uhat / ueq - 1.
    text = EXAMPLE.read_text()
    if drift is not None:
        text = text.replace('name = "east inlet"', f'name = "east inlet"\nlittoralDrift = {drift}')
        assert "littoralDrift" in text
    path = tmp_path / "system.toml"
    path.write_text(text)
    s = zefcalc.system(path, field=False, points=8)
    j = tool_json("system", path, "--points", 8)
    assert s.drift_given == j["law"]["driftGiven"] == (drift is not None)
    names = {"excess": "excess", "rate": "rate", "littoral_drift": "littoralDrift",
             "equil_vel": "equilVel", "flood_peak_vel": "floodPeakVel"}
    for channel, row in s.channels.iterrows():
        for py, js in names.items():
            want = j["channels"][channel].get(js)
            assert (math.isnan(row[py]) if want is None else row[py] == want), (channel, py)
    west, east = s.channels.loc["west inlet"], s.channels.loc["east inlet"]
    # The law: L dA/dt = M ((1 + excess)^3 - 1), M = 1 for no drift given
    # (the tool says the unit), else the system's own default for the west.
    assert east["rate"] == pytest.approx((drift or 1.0) / 800 * ((1 + east["excess"]) ** 3 - 1),
                                         rel=1e-12)
    assert math.isnan(s.channels.loc["shoal", "rate"])
    if drift is None:
        assert j["units"]["rate"] == "m^2/year per m^3/year of drift"
        assert west["rate"] == pytest.approx((1 + west["excess"]) ** 3 / 500 - 1 / 500, rel=1e-12)


def test_flow_field_arrays():
    r = zefcalc.system(SPLIT, pair=["east inlet", "west inlet"], **COARSE)
    f = r.field
    assert f.inlets == ("east inlet", "west inlet")
    assert f.area1.shape == f.area2.shape == (6,)
    assert f.rate1.shape == f.rate2.shape == (6, 6)
    assert np.all(np.diff(f.area1) > 0)
    assert f.area1[0] == pytest.approx(3.0) and f.area1[-1] == pytest.approx(30000.0)
    d1, d2 = f.dadt()
    np.testing.assert_allclose(d1, f.rate1 * f.area1[np.newaxis, :])
    np.testing.assert_allclose(d2, f.rate2 * f.area2[:, np.newaxis])
    assert {k for k, _, _ in f.paths} <= {"trajectory", "separatrix"}
    assert not f.rate1.flags.writeable
    assert zefcalc.system(SPLIT, field=False, **COARSE).field is None


def test_one_inlet_has_no_field():
    one = {"sea": SPLIT["sea"], "basin": [SPLIT["basin"][0]], "channel": [SPLIT["channel"][0]]}
    r = zefcalc.system(one, criterion="ebb", points=12)
    assert r.field is None and r.criterion == "ebb"
    assert list(r.equilibria["kind"]) == ["unstable", "stable", "stable"]


@pytest.mark.parametrize("change, message", [
    (lambda d: d["channel"][0].update(manning_n=-1),
     'channel "west inlet": manning_n: must be a finite number not below 0, got -1'),
    (lambda d: d["basin"].append({"name": "west", "bay_area": 1e6}),
     'basin "west": name: another basin has this name'),
    (lambda d: d["channel"][2].update(tide_factor=2),
     'channel "shoal": tide_factor: only an inlet'),
    (lambda d: d["sea"].pop("tide_amp"), "sea: tide_amp: missing"),
    (lambda d: d.update(lagoon=[]), "lagoon: unknown table"),
    (lambda d: d["channel"][1].update(to="north"), 'to: no basin is called "north"'),
    (lambda d: d["sea"].update(unit_system="metric"), "unit_system: unknown unit system"),
    (lambda d: d["channel"][1].update(area=1e200),
     'channel "east inlet": area: 1e+200 m^2 is more than the surface of the basin it joins, "east"'),
])
def test_bad_cases_name_table_and_key(change, message):
    import copy
    d = copy.deepcopy(SPLIT)
    change(d)
    with pytest.raises(ValueError) as e:
        zefcalc.system(d, field=False, points=4)
    assert message in str(e.value)


def test_bad_arguments():
    with pytest.raises(ValueError, match="criterion"):
        zefcalc.system(SPLIT, criterion="spring")
    with pytest.raises(ValueError, match='no inlet is called "north"'):
        zefcalc.system(SPLIT, pair=["north", "west inlet"])
    with pytest.raises(ValueError, match="threads"):
        zefcalc.system(SPLIT, threads=0)
    with pytest.raises(TypeError):
        zefcalc.system(42)
    with pytest.raises(ValueError, match="cannot read the system file"):
        zefcalc.system("/nonexistent/system.toml")


def test_a_failed_solve_is_no_result():
    import copy
    d = copy.deepcopy(SPLIT)
    d["sea"].update(tide_amp=1e-300, tide_amp2=0)
    with pytest.raises(RuntimeError, match="the network solve at the given areas failed: no periodic state"):
        zefcalc.system(d, field=False, points=4)


def test_a_search_beyond_the_cap_is_refused_before_it_starts():
    many = {"sea": SPLIT["sea"], "basin": [SPLIT["basin"][0]],
            "channel": [dict(_inlet("inlet %d" % k, "west", 500 + k)) for k in range(12)]}
    with pytest.raises(ValueError, match=r"12 inlets would make .* the cap is 1000000; even points = 4 would make"):
        zefcalc.system(many)
