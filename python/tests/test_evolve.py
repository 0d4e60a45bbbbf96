"""zefcalc.evolve: the inlet's area through time, from keyword arguments."""

import math
from pathlib import Path

import pytest

import zefcalc
from conftest import INLET


def test_history_approaches_the_sweeps_stable_area_and_events_apply():
    r = zefcalc.evolve(littoral_drift=1e5, years=20, start_area=100, output_step=1,
                       events=[{"year": 10, "volume": 5e4}], **INLET)
    s = zefcalc.sweep(**INLET)
    stable = r.equilibria[r.equilibria.kind == "stable"].area.iloc[-1]
    assert stable == pytest.approx(s.cross_area, rel=1e-3)
    assert r.history.area.loc[9.0] == pytest.approx(stable, rel=1e-6)
    # The deposit of 5e4 m^3 over the 500 m channel takes 100 m^2 at once.
    assert r.history.area.loc[10.0] == pytest.approx(stable - 100.0, rel=1e-6)
    assert r.history.area.iloc[-1] == pytest.approx(stable, rel=1e-5)
    assert r.closure_year is None and r.start_area == 100.0
    assert r.closed_area == pytest.approx(0.1, rel=1e-6)


def test_dredging_trends_and_storms_take_effect():
    held = zefcalc.evolve(littoral_drift=1e5, years=10, dredge_to_area=400, **INLET)
    assert (held.history.area == 400.0).all()
    assert held.volume_dredged > 0.0
    plain = zefcalc.evolve(littoral_drift=1e5, years=10, **INLET)
    rising = zefcalc.evolve(littoral_drift=1e5, years=10, tide_amp_trend=0.01, **INLET)
    assert rising.history.area.iloc[-1] > plain.history.area.iloc[-1] * 1.01
    kw = dict(littoral_drift=1e5, years=10, output_step=2, storm_rate=0.5,
              storm_volume="lognormal:8e4,0.5", histories=40, **INLET)
    one = zefcalc.evolve(threads=1, **kw).monte_carlo
    many = zefcalc.evolve(threads=4, **kw).monte_carlo
    assert one.equals(many)
    assert 0.0 < one.probability_closed.iloc[-1] <= 1.0
    assert (one.q05 <= one.q95).all()


@pytest.mark.parametrize("kw, message", [
    (dict(littoral_drift=-1), "littoral_drift: must be a positive finite number"),
    (dict(events=[{"year": 30, "volume": 1.0}]), "events[0]: year: must be from 0 to years"),
    (dict(storm_rate=1.0), "storm_volume: is needed"),
    (dict(manning_n=-1.0), "manning_n"),
    (dict(histories=2.5), "histories: must be an integer"),
])
def test_bad_inputs_name_the_argument(kw, message):
    args = dict(INLET, littoral_drift=1e5, years=10)
    args.update(kw)
    with pytest.raises(ValueError, match=message.replace("[", r"\[").replace("]", r"\]")):
        zefcalc.evolve(**args)


def test_an_evolving_case_file_is_read_for_evolve_and_its_inlet_for_a_sweep():
    path = Path(__file__).resolve().parents[2] / "examples" / "evolving_inlet.toml"
    case = zefcalc.read_case(path)
    assert case["littoral_drift"] == 1e5 and case["events"] == [{"year": 10, "volume": 5e4}]
    inlet = zefcalc.read_case(path, mode="sweep")
    assert "littoral_drift" not in inlet and zefcalc.sweep(**inlet).crossed
    assert zefcalc.evolve(**case).history.index[-1] == 20
    with pytest.raises(ValueError, match="evolving case"):
        zefcalc.read_case(path, mode="section")
    with pytest.raises(ValueError, match="not an evolving case"):
        zefcalc.read_case(path.parent / "typical_si_inlet.toml", mode="evolve")


@pytest.mark.parametrize("years,step", [(20, None), (1, 0.1), (7, 0.35)])
def test_report_times_are_the_decimals_written(years, step):
    extra = {} if step is None else {"output_step": step}
    e = zefcalc.evolve(**dict(INLET, littoral_drift=1e5, years=years, **extra))
    n = 100 if step is None else round(years / step)
    # As a reader types them: k * years / n to the nearest double.
    assert list(e.history.index) == [float(f"{k * years / n:.12g}") for k in range(n + 1)]
    assert e.history.loc[3 * years / n].area > 0


def test_a_storm_volume_without_storms_is_warned_of():
    # As the tool warns of it: the run has no random storms.
    case = dict(INLET, littoral_drift=1e5, years=2)
    with pytest.warns(zefcalc.InputWarning,
                      match="storm_volume: is not used without a positive storm_rate") as said:
        r = zefcalc.evolve(**case, storm_volume="lognormal:2e4,0.5")
    assert said[0].filename == __file__
    assert r.monte_carlo is None
    assert r.history.equals(zefcalc.evolve(**case).history)


def test_what_the_history_notes_is_warned_of():
    # The library's peak jumps across the equilibrium velocity at 24.16 m^2
    # of this case: the law drives the area there from both sides and the
    # history is held there, said as the tool's evolve says it; a deposit
    # that overfills the channel likewise.
    path = Path(__file__).resolve().parents[2] / "examples" / "last_crossing_unstable.toml"
    inlet = zefcalc.read_case(path, mode="sweep")
    with pytest.warns(zefcalc.InputWarning, match=r"from year 0\.1946 the area is held at "
                                                  r"24\.16 m\^2, where the model's peak") as said:
        r = zefcalc.evolve(littoral_drift=1e5, years=1, start_area=25.0, **inlet)
    assert all(w.filename == __file__ for w in said)
    assert r.history.area.iloc[-1] == pytest.approx(24.1559314, rel=1e-8)
    with pytest.warns(zefcalc.InputWarning, match="is more than the channel held"):
        zefcalc.evolve(littoral_drift=1e5, years=1, events=[{"year": 0.5, "volume": 1e9}],
                       **INLET)
