"""zefcalc.calibrate and zefcalc.uncertainty: the fitted case reproduces its
target through zefcalc.section, refusals name the argument in Python's
spelling, and the uncertainty study gives the same bits with and without a
Dask cluster, for any chunking, and the deterministic answer for inputs of
zero width."""

import math
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import INLET, SECTION


@pytest.mark.parametrize("fit, quantity, value", [
    ("manning_n", "amp_ratio", 0.8),
    ("loss_exit", "tidal_prism", 4.9e6),
    ("friction_scale", "peak_vel", 0.9),
    ("channel_length", "lag_high_water", 45.0),
])
def test_calibrated_case_reproduces_the_target(fit, quantity, value):
    c = zefcalc.calibrate(fit=fit, targets={quantity: value}, **SECTION)
    assert c.method == "toms748"
    assert abs(c.achieved[quantity] - value) <= 1e-10 * value
    s = zefcalc.section(**c.inputs)
    if quantity == "amp_ratio":
        assert abs(s.amp_ratio - value) <= 1e-10 * value
    if quantity == "peak_vel":
        assert abs(s.velocity.max() - value) <= 1e-10 * value
    # Calibrating the calibrated case again finds the same case.
    again = zefcalc.calibrate(fit=fit, targets={quantity: value}, **c.inputs)
    assert again.achieved[quantity] == pytest.approx(value, rel=1e-10)


def test_least_squares_recovers_the_inputs():
    # Measurements made by a known inlet, fitted from the typical one.
    truth = dict(SECTION, manning_n=0.05, channel_length=900.0)
    q = zefcalc.quantities(**truth)
    # (With the old names of two, for one release.)
    assert set(q) == set(zefcalc.QUANTITIES) | {"peak_flood_vel", "peak_ebb_vel"}
    c = zefcalc.calibrate(fit=["manning_n", "channel_length"],
                          targets={"amp_ratio": (q["amp_ratio"], 0.005),
                                   "lag_high_water": (q["lag_high_water"], 0.5)}, **SECTION)
    assert c.method == "levenberg-marquardt"
    assert c.fitted["manning_n"] == pytest.approx(0.05, rel=1e-7)
    assert c.fitted["channel_length"] == pytest.approx(900.0, rel=1e-7)
    assert set(c.standard_errors) == {"manning_n", "channel_length"}
    assert c.inputs["manning_n"] == c.fitted["manning_n"]


def test_calibrate_refusals_speak_python():
    with pytest.raises(ValueError, match=r"amp_ratio 1\.2 is out of reach: manning_n from 0"):
        zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": 1.2}, **SECTION)
    with pytest.raises(ValueError, match="unknown quantity \"speed\""):
        zefcalc.calibrate(fit="manning_n", targets={"speed": 1.0}, **SECTION)
    with pytest.raises(ValueError, match="fit: bay_area is not an input"):
        zefcalc.calibrate(fit="bay_area", targets={"amp_ratio": 0.9}, **SECTION)
    with pytest.raises(ValueError, match="unknown model"):
        zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": 0.9}, model="quadratic",
                          **SECTION)
    with pytest.raises(ValueError, match="manning_n: must be a finite number not below 0"):
        zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": 0.9}, **dict(SECTION, manning_n=-1))



def test_an_area_scale_reads_the_calibrated_cases_sweep():
    # The reading is the fitted case's sweep's (manning_n 0.05, not the
    # case's 0.03), as sweep() reads that case; without area_scale, none.
    target = zefcalc.section(**dict(SECTION, manning_n=0.05)).amp_ratio
    with pytest.warns(zefcalc.InputWarning, match="the calibrated case's sweep: perimeter"):
        c = zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": target},
                              area_scale=100.0, **SECTION)
    assert c.fitted["manning_n"] == pytest.approx(0.05, rel=1e-9)
    swept = {k: v for k, v in c.inputs.items() if k != "area"}
    with pytest.warns(zefcalc.InputWarning):
        s = zefcalc.sweep(area_scale=100.0, **swept)
    assert (c.reading, c.reading_notes) == (s.reading, s.notes)
    assert c.reading_resolved is True and c.reading_checked_area_scale is None
    assert "area_scale" not in c.inputs
    plain = zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": target}, **SECTION)
    assert (plain.reading, plain.reading_resolved, plain.reading_notes) == (None, None, ())
    # A thin sweep of the fitted case: no verdict, and the area_scale that
    # resolves it.
    with pytest.warns(zefcalc.InputWarning):
        thin = zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": target},
                                 area_scale=10000.0, **SECTION)
    assert "; no verdict. Sweep again with a smaller area_scale" in thin.reading
    assert thin.reading_resolved is False and thin.reading_checked_area_scale > 0
    # A bad area_scale is refused before the fit, by its name.
    for bad, error in ((-1.0, ValueError), (float("nan"), ValueError), ("100", TypeError)):
        with pytest.raises(error, match="area_scale"):
            zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": target},
                              area_scale=bad, **SECTION)


DISTS = {"manning_n": "lognormal:0.03,0.25", "loss_exit": ("uniform", 0.8, 1.2)}


def test_zero_width_gives_the_deterministic_answer():
    u = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.03,0.03"}, samples=40, **INLET)
    # Each sample read as the sweep is read: the refined stable area, the
    # one study() reports.
    stable = zefcalc.study(pd.DataFrame({k: [v] for k, v in INLET.items()})).stable_area[0]
    assert u.probability_stable == 1.0
    assert set(u.stable_area) == {stable}
    assert u.deterministic_area == stable
    assert len(u.samples) == 40 and u.samples.stable.all()
    assert (u.samples.stable_area == stable).all()


def test_samples_read_as_the_sweep_reads_them_by_any_criterion():
    # At area_scale 1e5 no sample's sweep can show the curves: none is read
    # as stable or not, so there is no probability and no quantile.
    coarse = zefcalc.uncertainty(distributions={"manning_n": "lognormal:0.03,0.1"}, samples=20,
                                 **dict(INLET, area_scale=1e5))
    assert coarse.unresolved == 20 and not coarse.samples.resolved.any()
    assert math.isnan(coarse.probability_stable) and coarse.stable_area.isna().all()
    # By the larger peak, the stable area of each sample is the study's by it.
    by_max = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.03,0.03"}, samples=4,
                                 criterion="max", **INLET)
    row = zefcalc.study(pd.DataFrame({k: [v] for k, v in INLET.items()}), criterion="max")
    assert by_max.unresolved == 0 and by_max.samples.resolved.all()
    assert by_max.deterministic_area == row.stable_area[0]
    with pytest.raises(ValueError, match="criterion"):
        zefcalc.uncertainty(distributions={"manning_n": "uniform:0.03,0.03"}, samples=2,
                            criterion="neap", **INLET)


def test_same_bits_locally_in_any_chunks_and_on_a_cluster():
    distributed = pytest.importorskip("distributed")
    args = dict(distributions=DISTS, samples=150, seed=5, sobol=True, bootstrap=30, **INLET)
    local = zefcalc.uncertainty(**args)
    small = zefcalc.uncertainty(chunk_size=11, threads=1, **args)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = zefcalc.uncertainty(client=client, chunk_size=32, **args)
    for other in (small, remote):
        pd.testing.assert_frame_equal(other.samples, local.samples)
        pd.testing.assert_frame_equal(other.sobol, local.sobol)
        assert other.stable_area.equals(local.stable_area)
        assert other.probability_stable == local.probability_stable
    assert list(local.samples.columns) == ["manning_n", "loss_exit", "valid", "stable",
                                           "stable_area", "stable_velocity",
                                           "last_crossing_stable", "converged", "resolved"]
    assert list(local.sobol.index) == ["manning_n", "loss_exit"]
    # The summary is the samples' own.
    stable = local.samples[local.samples.stable]
    assert local.probability_stable == len(stable) / len(local.samples)
    assert local.stable_area["q50"] == pytest.approx(np.quantile(stable.stable_area, 0.5),
                                                     rel=1.1e-5)


def test_uncertainty_refusals():
    with pytest.raises(ValueError, match="unknown distribution"):
        zefcalc.uncertainty(distributions={"manning_n": "gauss:1,2"}, **INLET)
    with pytest.raises(ValueError, match="given twice"):
        zefcalc.uncertainty(distributions={"manning_n": "uniform:0.02,0.04",
                                           "manningN": "uniform:0.02,0.04"}, samples=4, **INLET)
    with pytest.raises(ValueError, match="samples: must be a positive integer"):
        zefcalc.uncertainty(distributions=DISTS, samples=0, **INLET)
    with pytest.raises(ValueError, match="sampling"):
        zefcalc.uncertainty(distributions=DISTS, samples=4, sampling="sobol", **INLET)
    # Beyond the sweeps a study runs unless asked for: refused before any sample.
    with pytest.raises(ValueError, match=r"samples: 1e\+09 samples would make .* no_limit=True"):
        zefcalc.uncertainty(distributions=DISTS, samples=10 ** 9, **INLET)


def test_a_fit_that_misses_a_target_raises_unless_allowed():
    targets = {"amp_ratio": (0.5, 0.01), "lag_high_water": (10.0, 1.0)}
    with pytest.raises(ValueError, match="least-squares fit misses amp_ratio: achieved"):
        zefcalc.calibrate(fit="manning_n", targets=targets, **SECTION)
    c = zefcalc.calibrate(fit="manning_n", targets=targets, allow_misfit=True, **SECTION)
    assert any(n.startswith("misses lag_high_water: achieved") for n in c.notes)


def test_the_library_convention_is_warned_of_where_it_decides():
    with pytest.warns(zefcalc.InputWarning, match="overtide .* model=\"harmonic\""):
        zefcalc.quantities(**SECTION)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zefcalc.quantities(model="harmonic", **SECTION)
        zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": 0.9}, **SECTION)


def test_fit_covariance_and_prediction_band_are_the_least_squares_ones():
    survey = pd.read_csv(Path(__file__).resolve().parents[2] / "examples" / "inlet_survey.csv")
    fit = zefcalc.fit_relation(survey)
    x, y = np.log(survey.prism.to_numpy()), np.log(survey.area.to_numpy())
    (m, lnc), unscaled = np.polyfit(x, y, 1, cov="unscaled")
    s2 = np.sum((y - (lnc + m * x)) ** 2) / (len(x) - 2)
    # polyfit orders (m, ln c); the fit's covariance is of (ln c, m).
    want = s2 * unscaled[::-1, ::-1]
    np.testing.assert_allclose(fit.covariance, want, rtol=1e-9)
    assert fit.correlation == pytest.approx(want[0, 1] / np.sqrt(want[0, 0] * want[1, 1]))
    assert fit.correlation < -0.99
    stats = pytest.importorskip("scipy.stats")
    t = stats.t.ppf(0.975, len(x) - 2)
    for prediction, extra in ((True, 1.0), (False, 0.0)):
        p = np.array([1e6, 3e7, 5e8])
        low, high = fit.band(p, prediction=prediction)
        x0 = np.stack([np.ones(3), np.log(p)])
        half = t * np.sqrt(s2 * (extra + np.einsum("in,ij,jn->n", x0, unscaled[::-1, ::-1], x0)))
        np.testing.assert_allclose(np.log(high) - np.log(low), 2 * half, rtol=1e-9)
        np.testing.assert_allclose(np.sqrt(low * high), np.exp(lnc + m * np.log(p)), rtol=1e-12)


def test_uncertainty_draws_a_fits_pair_jointly_and_sobol_names_the_group():
    survey = pd.read_csv(Path(__file__).resolve().parents[2] / "examples" / "inlet_survey.csv")
    fit = zefcalc.fit_relation(survey)
    case = dict(INLET, relation_set=fit.relation)
    joint = zefcalc.uncertainty(distributions={("prism_coef", "prism_exp"): fit,
                                               "manning_n": ("lognormal", 0.03, 0.1)},
                                samples=256, sobol=True, bootstrap=20, **case)
    lnc, m = np.log(joint.samples.prism_coef), joint.samples.prism_exp
    assert np.corrcoef(lnc, m)[0, 1] == pytest.approx(fit.correlation, abs=0.005)
    assert list(joint.sobol.index) == ["prism_coef,prism_exp", "manning_n"]
    # The general form of the same normal gives the same bits.
    same = zefcalc.uncertainty(distributions={("ln(prism_coef)", "prism_exp"): fit.joint_normal(),
                                              "manning_n": ("lognormal", 0.03, 0.1)},
                               samples=256, sobol=True, bootstrap=20, **case)
    pd.testing.assert_frame_equal(joint.samples, same.samples)
    # Sampled apart, with the same marginals, the spread is far wider.
    apart = zefcalc.uncertainty(distributions={
        "prism_coef": ("lognormal", fit.prism_coef, fit.se_log_coef),
        "prism_exp": ("normal", fit.prism_exp, fit.se_exp)}, samples=256, **case)
    assert (apart.stable_area.q95 - apart.stable_area.q05
            > 3 * (joint.stable_area.q95 - joint.stable_area.q05))
    with pytest.raises(ValueError, match="a fit gives"):
        zefcalc.uncertainty(distributions={("manning_n", "prism_exp"): fit}, samples=4, **case)
    with pytest.raises(ValueError, match="positive definite"):
        zefcalc.uncertainty(distributions={("manning_n", "loss_exit"):
                                           ("mvnormal", [0.03, 1.0], [[1, 2], [2, 1]])},
                            samples=4, **case)


def test_a_group_gives_the_same_bits_on_a_cluster_and_in_any_chunks():
    distributed = pytest.importorskip("distributed")
    survey = pd.read_csv(Path(__file__).resolve().parents[2] / "examples" / "inlet_survey.csv")
    fit = zefcalc.fit_relation(survey)
    args = dict(distributions={"manning_n": ("lognormal", 0.03, 0.1),
                               ("prism_coef", "prism_exp"): fit},
                samples=64, sobol=True, bootstrap=10, **dict(INLET, relation_set=fit.relation))
    local = zefcalc.uncertainty(**args)
    small = zefcalc.uncertainty(chunk_size=7, threads=1, **args)
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = zefcalc.uncertainty(client=client, chunk_size=10, **args)
    for other in (small, remote):
        pd.testing.assert_frame_equal(other.samples, local.samples)
        pd.testing.assert_frame_equal(other.sobol, local.sobol)
