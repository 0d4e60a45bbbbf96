"""The nonlinear model from Python: its section is the model's own (the
reference program calls it directly), its sweep by either criterion, its
inputs in every form Python gives them, and what the linear model refuses."""

import pickle

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import INLET, SECTION, assert_same_bits

# The figures of the solver's record (its field names), by the names Python gives them.
_FIGURES = dict(ampRatio="amp_ratio", peakFloodVel="flood_peak_vel",
                peakEbbVel="ebb_peak_vel", tidalPrism="tidal_prism",
                lagHighWater="lag_high_water", keuleganK="keulegan_k", kingK1="king_k1",
                kingK2="king_k2", hydRadius="hyd_radius", equilVel="equil_vel", area="area",
                bayRange="bay_range", seaRange="sea_range", rangeRatio="range_ratio",
                meanBayLevel="mean_bay_level",
                meanVelocity="mean_velocity", riverFlow="river_flow", converged="converged",
                timeAxis="time_axis", seaTide="sea_tide", bayTide="bay_tide",
                velocity="velocity")

_HARMONIC = {k: v for k, v in SECTION.items() if k not in ("tide_amp", "tide_amp2")}


def assert_carries(section, want):
    for key, name in _FIGURES.items():
        assert_same_bits(getattr(section, name), want[key], name)


@pytest.fixture(scope="module")
def nonlinear_sweep():
    return zefcalc.sweep(**INLET, model="nonlinear")


@pytest.mark.parametrize("river_flow", [None, 50.0])
def test_section_is_the_models_own(nl_reference, river_flow):
    s = zefcalc.section(**SECTION, model="nonlinear", river_flow=river_flow)
    assert isinstance(s, zefcalc.NonlinearSection) and s.model == "nonlinear"
    extra = {} if river_flow is None else dict(river_flow=river_flow)
    assert_carries(s, nl_reference(**SECTION, **extra))
    assert s.converged
    if river_flow:
        assert s.inputs["river_flow"] == river_flow
        assert s.mean_velocity * SECTION["area"] == pytest.approx(-river_flow, rel=1e-8)
    else:
        assert "river_flow" not in s.inputs
    assert zefcalc.section(**SECTION).model == "linear"


@pytest.mark.parametrize("constituents", [
    [dict(amplitude=0.5, period=44712.0), dict(amplitude=0.05, period=22356.0, phase=0)],
    [(0.5, 44712), (0.05, 22356.0, 0.0)],
    np.array([[0.5, 44712.0, 0.0], [0.05, 22356.0, 0.0]]),
])
def test_constituents_in_every_form(constituents):
    harmonic = zefcalc.section(**SECTION, model="nonlinear")
    s = zefcalc.section(**_HARMONIC, constituents=constituents, model="nonlinear")
    for name in ("amp_ratio", "flood_peak_vel", "tidal_prism", "lag_high_water", "velocity"):
        assert_same_bits(getattr(s, name), getattr(harmonic, name), name)
    assert [c["phase"] for c in s.inputs["constituents"]] == [0.0, 0.0]


def test_sea_level_file_from_the_working_directory(tmp_path, monkeypatch):
    period = SECTION["period"]
    t = np.arange(0.0, 5.1 * period, 600.0)
    level = 0.5 * np.sin(2 * np.pi * t / period) + 0.05 * np.sin(4 * np.pi * t / period)
    (tmp_path / "tide.csv").write_text(
        "time,level\n" + "".join(f"{a!r},{b!r}\n" for a, b in zip(t, level)))
    monkeypatch.chdir(tmp_path)
    import pathlib
    s = zefcalc.section(**_HARMONIC, sea_level_file=pathlib.Path("tide.csv"), model="nonlinear")
    assert s.inputs["sea_level_file"] == "tide.csv"
    harmonic = zefcalc.section(**SECTION, model="nonlinear")
    assert s.tidal_prism == pytest.approx(harmonic.tidal_prism, rel=1e-5)


@pytest.mark.parametrize("changes, key", [
    (dict(river_flow=1.0), "river_flow"),
    (dict(tide_amp=None, tide_amp2=None, constituents=[(0.5, 44712)]), "constituents"),
    (dict(tide_amp=None, tide_amp2=None, sea_level_file="tide.csv"), "sea_level_file"),
])
def test_linear_model_refuses_what_only_the_nonlinear_takes(changes, key, tmp_path,
                                                            monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "tide.csv").write_text("".join(f"{t},{np.sin(t / 7116.0)!r}\n"
                                               for t in range(0, 240000, 900)))
    with pytest.raises(ValueError) as e:
        zefcalc.section(**dict(SECTION, **changes))
    assert str(e.value).startswith(f"{key}: needs the nonlinear model")
    assert 'model="nonlinear"' in str(e.value)


@pytest.mark.parametrize("kwargs, message", [
    (dict(model="quadratic"), 'model: unknown model "quadratic" (use linear, harmonic, nonlinear or keulegan)'),
    (dict(criterion="neap"), 'criterion: unknown criterion "neap" (use flood, ebb or max)'),
    (dict(model="nonlinear", river_flow=-1.0), "river_flow: must be a finite number not below 0"),
])
def test_bad_model_criterion_and_river(kwargs, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        zefcalc.sweep(**INLET, **kwargs)


def test_sweep_by_either_criterion(nonlinear_sweep):
    flood = nonlinear_sweep
    assert isinstance(flood, zefcalc.NonlinearSweep) and flood.criterion == "flood"
    assert flood.converged and len(flood.peak_ebb_vel) == flood.steps
    assert isinstance(flood.crossing, zefcalc.NonlinearSection)
    assert flood.crossing.area == flood.cross_area
    assert_same_bits(flood.crossing.velocity, flood.velocity, "velocity at the crossing")
    ebb = zefcalc.sweep(**INLET, model="nonlinear", criterion="ebb")
    assert_same_bits(ebb.peak_vel, flood.peak_vel, "the curves do not depend on the criterion")
    assert ebb.cross_area != flood.cross_area
    assert ebb.crossing.ebb_peak_vel == pytest.approx(ebb.cross_vel, rel=1e-3)
    again = pickle.loads(pickle.dumps(ebb))
    assert again == ebb and not again.crossing.velocity.flags.writeable

    linear = zefcalc.sweep(**INLET, criterion="ebb")
    assert type(linear) is zefcalc.Sweep and linear.criterion == "ebb"
    assert len(linear.peak_ebb_vel) == linear.steps
    assert "criterion" not in repr(zefcalc.sweep(**INLET))  # the library's, as before


def test_study_chooses_the_model(nonlinear_sweep):
    frame = pd.DataFrame({k: [v] * 3 for k, v in INLET.items()})
    frame["model"] = ["nonlinear", None, "linear"]
    frame["river_flow"] = [0.0, 0.0, 2.0]
    out = zefcalc.study(frame)
    assert out.cross_area[0] == nonlinear_sweep.cross_area
    assert out.cross_area[1] == 269.96729088511967
    assert out.status[2].startswith("error: river_flow: needs the nonlinear model")
    with pytest.raises(ValueError, match="model: given as a column"):
        zefcalc.study(frame, model="linear")
    one = zefcalc.study(INLET, model="nonlinear")
    assert one.cross_area[0] == nonlinear_sweep.cross_area and one.status[0] == "ok"
