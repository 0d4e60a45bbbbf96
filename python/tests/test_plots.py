"""zefcalc.plot: units read from the result drawn, overlays told apart by
label and colour, and the plots of histories, fan charts and grids."""

import warnings
from pathlib import Path

import numpy as np
import pytest

import zefcalc
from conftest import INLET

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import zefcalc.plot as zp  # noqa: E402

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


@pytest.fixture(autouse=True)
def _quiet():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        yield
    plt.close("all")


def test_english_results_are_labelled_in_feet():
    english = zefcalc.read_case(EXAMPLES / "typical_english_inlet.toml")
    u = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.025,0.035"}, samples=16,
                            **english)
    assert u.unit_system == 0
    assert zp.uncertainty(u).get_xlabel() == "Stable area [ft$^2$]"
    assert "ft$^2$" in zp.stability(zefcalc.sweep(**english)).get_xlabel()
    system = zefcalc.system(EXAMPLES / "two_inlet_bay_system.toml", grid=6, points=8)
    assert system.unit_system == 1 and "m$^2$" in zp.flow(system).get_xlabel()
    assert "ft$^2$" in zp.flow(system, unit_system="English").get_xlabel()
    g = zefcalc.grid(**dict(english, manning_n=[0.02, 0.03], bay_area=[5e7, 6e7]))
    assert g.stable_area.attrs["units"] == g.unstable_area.attrs["units"] == "ft^2"
    assert zp.grid(g).figure.axes[-1].get_ylabel() == "Stable area [ft$^2$]"
    assert zp.grid(g, "cross_area").figure.axes[-1].get_ylabel() == "Crossing area [ft$^2$]"


def test_overlaid_sweeps_keep_their_labels_colours_and_the_limits_of_both():
    case = dict(INLET)
    lin = zefcalc.sweep(**case)
    nl = zefcalc.sweep(**case, model="nonlinear")
    ax = zp.models({"linear": lin, "nonlinear": nl})
    texts = [t.get_text() for t in ax.get_legend().get_texts()]
    assert any(t.startswith("linear: peak flood") for t in texts)
    assert any(t.startswith("nonlinear: 2  stable equilibrium") for t in texts)
    colours = {ln.get_color() for ln in ax.get_lines() if ln.get_label().endswith("sweep steps)")}
    assert len(colours) == 2
    # The axes start at the curves' first sample (not at the lone first
    # step, two decades below), and end a tenth above the highest point of
    # either sweep.
    lo, hi = ax.get_xlim()
    assert lo == pytest.approx(lin.sweep_area[1] / 1.2)
    top = max(max(lin.peak_vel), max(nl.peak_vel))
    assert top < ax.get_ylim()[1] <= 1.1 * max(top, max(lin.equil_vel), max(nl.equil_vel))
    with pytest.raises(ValueError, match="different unit systems"):
        zp.models([lin, zefcalc.sweep(**zefcalc.read_case(EXAMPLES / "typical_english_inlet.toml"))])


def test_the_stability_legend_gives_the_refined_areas_the_reading_gives():
    # The typical inlet's unstable equilibrium: 58.35 m^2 between samples,
    # 58.23 refined, as the reading says it.
    sweep = zefcalc.sweep(**INLET)
    unstable = sweep.equilibria[0]
    assert f"{unstable.area:.4g}" == "58.35" and f"{unstable.refined_area:.4g}" == "58.23"
    texts = [t.get_text() for t in zp.stability(sweep).get_legend().get_texts()]
    assert any("unstable equilibrium: A = 58.23 m$^2$" in t for t in texts), texts
    assert "58.23 m^2 (unstable)" in sweep.reading


def test_history_fan_chart_and_grid_heat_map_draw_the_results():
    case = zefcalc.read_case(EXAMPLES / "evolving_inlet.toml")
    plain = zefcalc.evolve(**case)
    ax = zp.history(plain)
    assert list(ax.get_lines()[0].get_ydata()) == list(plain.history.area)
    storms = zefcalc.evolve(**dict(case, storm_rate=0.3, storm_volume="lognormal:3e4,0.8",
                                   histories=50))
    ax = zp.history(storms, label="storms", color="#9467bd")
    assert len(ax.collections) == 2  # the 5-95 % and 25-75 % bands
    texts = [t.get_text() for t in ax.get_legend().get_texts()]
    assert texts[0] == "storms: 5 to 95 % of the histories with storms"

    rest = {k: v for k, v in INLET.items() if k not in ("manning_n", "bay_area")}
    g = zefcalc.grid(manning_n=[0.02, 0.03, 0.04], bay_area=[2e6, 5e6], **rest)
    ax = zp.grid(g)
    # The stable area by default, blank where the reading has none (a
    # small bay with much friction closes whatever its area).
    drawn = np.ma.filled(ax.collections[0].get_array().astype(float), np.nan).reshape(2, 3)
    expected = g.stable_area.transpose("bay_area", "manning_n").to_numpy()
    assert np.array_equal(drawn, expected, equal_nan=True)
    assert 0 < np.isnan(expected).sum() < expected.size
    assert ax.get_xlabel() == "manning_n" and ax.get_ylabel() == "bay_area [m$^2$]"
    assert ax.get_title().startswith(f"Stable area ({np.isnan(expected).sum()} of 6 cells blank")
    with pytest.raises(ValueError, match="two inputs"):
        zp.grid(zefcalc.grid(**dict(INLET, manning_n=[0.02, 0.03])))


def test_reprs_are_short():
    system = zefcalc.system(EXAMPLES / "two_inlet_bay_system.toml", grid=40, points=8)
    case = zefcalc.read_case(EXAMPLES / "evolving_inlet.toml")
    storms = zefcalc.evolve(**dict(case, storm_rate=0.3, storm_volume="lognormal:3e4,0.8",
                                   histories=20))
    u = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.025,0.035"}, samples=16,
                            **INLET)
    for r in (system, storms, u):
        assert len(repr(r)) < 600, type(r).__name__
