"""A published worked example, reproduced: the nonlinear model (quadratic
losses and the channel's inertia) against the answers that Example
Problem II-6-1 of the Coastal Engineering Manual reads from King's charts,
and Keulegan's model (the same losses, no inertia) against the manual's
reading of Keulegan's curves.

Source: U.S. Army Corps of Engineers (2002). Coastal Engineering Manual,
EM 1110-2-1100, Part II, Chapter 6, "Hydrodynamics of Tidal Inlets",
Example Problem II-6-1. The given values and the chart answers below are
typed from it; the channel's length and loss coefficient are formed from
its K1 and K2 (not rounded). The tolerance is the chart's: its answers are
read to two digits, about +-0.02 in the dimensionless ratio and velocity,
not the solver's (which is far finer, docs/theory/accuracy.rst)."""

import math

import pytest

import zefcalc

G = 9.81  # m/s^2, as the manual takes it
# Given (SI).
TIDE_AMP = 0.65        # a_o [m], range 1.30 m
PERIOD = 44712.0       # T [s], 12.42 h
BAY_AREA = 1.90e7      # A_b [m^2], vertical walls
AREA = 666.0           # A_c [m^2]
KING_K1 = 28.8         # F a_o A_b / (2 L A_c)
KING_K2 = 0.25         # (2 pi / T) sqrt(L A_b / (g A_c))

# L and F from K2 and K1.
LENGTH = (KING_K2 * PERIOD / (2 * math.pi)) ** 2 * G * AREA / BAY_AREA   # about 1.09 km
LOSS = 2 * KING_K1 * LENGTH * AREA / (TIDE_AMP * BAY_AREA)             # F, about 3.38

# The chart answers and their reading's tolerance.
CHART_AMP_RATIO = 0.78   # a_b / a_o
CHART_PEAK_VEL = 0.66    # V'_m = V_m A_c T / (2 pi a_o A_b)
CHART = 0.02
# The manual's reading of Keulegan's curves, C = Q_max T / (pi P), for a
# prism from a peak discharge: 0.86 where 0.1 < K < 1.8.
CHART_KEULEGAN_C = 0.86
# King's figures are with inertia, Keulegan's model is without: at K2 = 0.25
# the nonlinear model of this inlet puts the inertia's share at 0.019 in the
# ratio and 0.014 in V'm, so a model without it meets King's answers within
# the chart's reading plus that share.
INERTIA = 0.02


def _section(model="nonlinear"):
    # F as the entrance and exit losses, the exit losing its whole velocity
    # head; no Manning friction, so F is the manual's F whatever the
    # perimeter (which then enters no figure).
    return zefcalc.section(
        model=model, tide_amp=TIDE_AMP, tide_amp2=0.0, period=PERIOD, area=AREA,
        bay_area=BAY_AREA, channel_length=LENGTH, manning_n=0.0, loss_entry=LOSS - 1.0,
        loss_exit=1.0, perimeter=160.0, unit_system="SI", relation_set=0)


def test_the_case_is_the_manuals():
    assert LENGTH == pytest.approx(1090, abs=5)     # "L ~ 1.09 km"
    assert LOSS == pytest.approx(3.38, abs=0.005)   # "F ~ 3.38"
    s = _section()
    assert s.converged
    # The model's own K1 and K2 of the case are the manual's.
    assert s.king_k1 == pytest.approx(KING_K1, rel=1e-12)
    assert s.king_k2 == pytest.approx(KING_K2, rel=1e-6)  # g of the model's constants
    # Keulegan's K = 1 / (K2 sqrt(K1)) = 0.745, "rounded to 0.75".
    assert s.keulegan_k == pytest.approx(0.745, abs=0.0005)


def test_the_nonlinear_model_meets_kings_chart_answers():
    s = _section()
    # The bay's amplitude as the chart reads it: half its range.
    amp_ratio = s.bay_range / (2 * TIDE_AMP)
    assert amp_ratio == pytest.approx(CHART_AMP_RATIO, abs=CHART)
    peak = max(s.flood_peak_vel, s.ebb_peak_vel)
    dimensionless = peak * AREA * PERIOD / (2 * math.pi * TIDE_AMP * BAY_AREA)
    assert dimensionless == pytest.approx(CHART_PEAK_VEL, abs=CHART)
    # The manual's figures formed from them: V_m 1.72 m/s, the prism
    # 2 a_b A_b = 1.94e7 m^3, the peak discharge 1,145 m^3/s, each within
    # the chart's tolerance carried through (the prism's also within the
    # manual's rounding of a_b = 0.507 m to 0.51 m, half a per cent).
    assert peak == pytest.approx(1.72, rel=CHART / CHART_PEAK_VEL)
    assert s.tidal_prism == pytest.approx(1.94e7, rel=CHART / CHART_AMP_RATIO + 0.005)
    assert peak * AREA == pytest.approx(1145, rel=CHART / CHART_PEAK_VEL)
    # The lumped bay holds: the bay tide's propagation time to its farthest
    # point, 6 km at 6 m depth, is 782 s, small beside the period.
    assert 6000 / math.sqrt(G * 6) == pytest.approx(782, abs=1)


def test_keulegans_model_meets_the_manuals_reading_of_keulegans_curves():
    k = _section("keulegan")
    assert k.model == "keulegan" and k.converged
    assert k.keulegan_k == pytest.approx(0.745, abs=0.0005)
    assert k.king_k1 is None and k.king_k2 is None  # no inertia, no King's numbers
    peak = max(k.flood_peak_vel, k.ebb_peak_vel)
    # Like with like: Keulegan's factor from a model without inertia.
    assert peak * AREA * PERIOD / (math.pi * k.tidal_prism) == pytest.approx(
        CHART_KEULEGAN_C, abs=CHART)
    # King's answers, with inertia: below them, within the chart's reading
    # plus the inertia's share. The chart's ratio is range_ratio (half the
    # bay's range), not amp_ratio (the first harmonic's).
    assert k.range_ratio == pytest.approx(k.bay_range / (2 * TIDE_AMP), rel=1e-12)
    assert k.amp_ratio < k.range_ratio
    dimensionless = peak * AREA * PERIOD / (2 * math.pi * TIDE_AMP * BAY_AREA)
    for figure, chart in ((k.range_ratio, CHART_AMP_RATIO), (dimensionless, CHART_PEAK_VEL)):
        assert chart - CHART - INERTIA <= figure < chart
    # The inertia's share is the nonlinear model's excess on the same inlet.
    n = _section()
    assert 0 < n.range_ratio - k.range_ratio <= INERTIA
