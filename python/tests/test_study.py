"""study(): many sweeps on threads or on a Dask cluster, one row per case."""

import pickle

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import INLET, assert_same_bits


def _cases(n, seed=7):
    rng = np.random.default_rng(seed)
    frame = pd.DataFrame({k: [v] * n for k, v in INLET.items()})
    frame["tide_amp"] = rng.uniform(0.05, 1.5, n)
    frame["manning_n"] = rng.uniform(0.015, 0.06, n)
    frame["area_scale"] = rng.uniform(20.0, 400.0, n)
    frame["unit_system"] = pd.Series(["SI", 1] * (n // 2) + ["SI"] * (n % 2), dtype=object)
    return frame


def test_rows_equal_single_sweeps_and_a_bad_row_keeps_the_others():
    frame = _cases(40)
    frame.loc[5, "manning_n"] = -0.02
    frame.loc[9, "unit_system"] = "metric"
    frame.index = [f"case{i}" for i in range(len(frame))]
    out = zefcalc.study(frame)

    assert list(out.index) == list(frame.index)
    assert list(out.columns) == list(frame.columns) + list(zefcalc.STUDY_OUTPUTS)
    pd.testing.assert_frame_equal(out[frame.columns], frame)
    assert out.loc["case5", "status"].startswith("error: manning_n: ")
    assert out.loc["case9", "status"].startswith("error: unit_system: unknown unit system")
    for label in ("case5", "case9"):
        assert out.loc[label, "steps"] == 0 and np.isnan(out.loc[label, "cross_area"])

    statuses = set()
    for label, row in frame.drop(index=["case5", "case9"]).iterrows():
        one = zefcalc.sweep(**row.to_dict())
        got = out.loc[label]
        statuses.add(got.status)
        assert got.steps == one.steps
        if one.crossed:
            assert got.status == "ok"
            for name in ("cross_area", "cross_vel", "amp_ratio"):
                assert_same_bits(got[name], getattr(one, name), f"{label} {name}")
        else:
            assert got.status == "no crossing"
            assert np.isnan(got.cross_area) and np.isnan(got.amp_ratio)
    assert statuses == {"ok", "no crossing"}  # the sample covers both


def test_mapping_with_scalars_and_thread_counts_give_the_same_frame():
    n = 50
    rng = np.random.default_rng(3)
    cases = dict(INLET, manning_n=rng.uniform(0.02, 0.04, n))
    many = zefcalc.study(cases)
    assert len(many) == n and (many.status == "ok").all()
    pd.testing.assert_frame_equal(zefcalc.study(cases, threads=1), many)
    pd.testing.assert_frame_equal(zefcalc.study(cases, chunk_size=7), many)
    one = zefcalc.study(INLET)  # all scalars: one case
    assert len(one) == 1 and one.cross_area[0] == 269.96729088511967


def test_row_without_a_finite_answer_is_an_error_row():
    # Once "no crossing" from curves of NaN; now refused like bad input.
    out = zefcalc.study(dict(INLET, manning_n=[0.03, 0.0], loss_entry=0.0, loss_exit=0.0))
    assert out.status[0] == "ok"
    assert out.status[1].startswith("error: manning_n, loss_entry and loss_exit are all 0: ")
    assert out.steps[1] == 0 and np.isnan(out.cross_area[1])


def test_missing_values_labels_and_custom_relations():
    frame = pd.DataFrame({k: [v] * 3 for k, v in INLET.items()})
    frame["name"] = ["a", "b", "c"]
    frame["relation_set"] = [0, 5, 5]
    frame["prism_coef"] = [np.nan, 1e-4, np.nan]  # row c lacks its coefficient
    frame["prism_exp"] = [np.nan, 0.9, 0.9]
    frame.loc[0, "tide_amp2"] = np.nan
    out = zefcalc.study(frame)
    assert list(out.name) == ["a", "b", "c"]
    assert out.status[0] == "error: tide_amp2: missing"
    custom = zefcalc.sweep(**dict(INLET, relation_set=5, prism_coef=1e-4, prism_exp=0.9))
    assert out.status[1] == ("ok" if custom.crossed else "no crossing")
    assert out.steps[1] == custom.steps
    assert out.status[2].startswith("error: prism_coef: missing")


@pytest.mark.parametrize("cases,message", [
    ({**{k: v for k, v in INLET.items() if k != "tide_amp"}, "Tide_Amp": 0.5},
     'tide_amp: missing .*the column "Tide_Amp" is passed through'),
    (dict(INLET, area=300.0), "area: not a sweep input"),
    (dict(INLET, tideAmp=0.5), "tide_amp: column appears twice"),
    ({k: v for k, v in INLET.items() if k != "bay_area"}, "bay_area: missing"),
    (dict(INLET, tide_amp=[0.5, 0.6], manning_n=[0.03, 0.02, 0.01]), "different lengths"),
])
def test_unusable_cases_raise(cases, message):
    with pytest.raises(ValueError, match=message):
        zefcalc.study(cases)


def test_other_columns_pass_through_and_results_are_recomputed():
    # Columns that are not inputs once made the whole study fail ("unknown
    # column"), and so did studying a result frame again.
    frame = _cases(12)
    frame.insert(0, "site", [f"inlet {i}" for i in range(12)])
    frame["surveyed"] = pd.date_range("2020-01-01", periods=12)
    frame.loc[3, "perimeter"] = 0.0
    out = zefcalc.study(frame)
    assert list(out.columns) == list(frame.columns) + list(zefcalc.STUDY_OUTPUTS)
    pd.testing.assert_frame_equal(out[frame.columns], frame)
    again = zefcalc.study(out)
    pd.testing.assert_frame_equal(again, out)
    # Stale results, in either spelling, are replaced, not kept beside.
    stale = out.rename(columns={"cross_area": "crossArea"}).assign(steps=-1, status="old")
    pd.testing.assert_frame_equal(zefcalc.study(stale)[out.columns], out)
    assert "crossArea" not in zefcalc.study(stale).columns


def test_numpy_scalars_zero_d_arrays_and_pd_na_are_numbers_or_missing():
    one = zefcalc.sweep(**INLET)
    for name, value in [("manning_n", np.array(0.03)), ("area_scale", np.float64(100.0)),
                        ("relation_set", np.array(0)), ("relation_set", np.int8(0)),
                        ("unit_system", np.array("SI")), ("period", np.uint32(44712))]:
        assert zefcalc.sweep(**dict(INLET, **{name: value})) == one, name
    assert zefcalc.sweep(**dict(INLET, prism_coef=pd.NA, prism_exp=pd.NA)) == one
    with pytest.raises(TypeError, match="^manning_n: must be a number, not numpy.bool"):
        zefcalc.sweep(**dict(INLET, manning_n=np.array(True)))
    frame = pd.DataFrame({k: [v] * 3 for k, v in INLET.items()})
    frame["manning_n"] = pd.array([0.03, pd.NA, 0.02], dtype="Float64")
    frame["tide_amp"] = pd.Series([0.5, np.float32(0.5), pd.NA], dtype=object)
    out = zefcalc.study(frame)
    assert list(out.status) == ["ok", "error: manning_n: missing", "error: tide_amp: missing"]
    assert out.cross_area[0] == one.cross_area


def test_client_must_be_a_dask_client():
    with pytest.raises(TypeError, match="client: a dask.distributed.Client is expected"):
        zefcalc.study(INLET, client=object())


def test_warnings_of_the_rows_are_counted():
    frame = pd.DataFrame({k: [v] * 4 for k, v in INLET.items()})
    frame["perimeter"] = [80.0, 50.0, 80.0, 50.0]
    frame["prism_coef"] = [np.nan, np.nan, 1e-4, np.nan]
    frame.index = list("abcd")
    with pytest.warns(zefcalc.InputWarning) as caught:
        out = zefcalc.study(frame, chunk_size=3)
    texts = sorted(str(w.message) for w in caught)
    assert texts[0].startswith("1 of 4 rows with prism_coef/prism_exp and a built-in relation "
                               "set, which ignores them (the first: the row labelled 'c'")
    assert texts[1].startswith("2 of 4 rows with a perimeter too short to hold the largest "
                               "trial areas of the sweep")
    assert "the row labelled 'b'" in texts[1]
    assert (out.status == "ok").all()


def test_empty_study_and_pickled_frame():
    empty = zefcalc.study(pd.DataFrame({k: [] for k in INLET}))
    assert len(empty) == 0 and list(empty.columns)[-5:] == [
        "status", "cross_kind", "stable_area", "unstable_area", "reading"]
    out = zefcalc.study(_cases(5))
    pd.testing.assert_frame_equal(pickle.loads(pickle.dumps(out)), out)


def test_dask_local_cluster_gives_the_same_frame():
    distributed = pytest.importorskip("distributed")
    frame = _cases(300)
    frame.loc[17, "perimeter"] = 0.0
    local = zefcalc.study(frame)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=False,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = zefcalc.study(frame, client=client, chunk_size=32)
        default_chunks = zefcalc.study(frame, client=client)
    pd.testing.assert_frame_equal(remote, local)
    pd.testing.assert_frame_equal(default_chunks, local)
    assert remote.status[17].startswith("error: perimeter: ")


def test_dask_worker_processes_give_the_same_frame():
    distributed = pytest.importorskip("distributed")
    frame = _cases(64)
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        remote = zefcalc.study(frame, client=client, chunk_size=16)
    pd.testing.assert_frame_equal(remote, zefcalc.study(frame))


def test_rows_carry_the_reading_of_their_sweep():
    # The last crossing of this inlet is unstable (27.20 m^2): once the row
    # read "ok" with that area and nothing more. Now its kind, the stable
    # area it settles at and the unstable one below it, and the verdict,
    # as zefcalc sweep reads them; the same in study() and grid().
    import os
    case = zefcalc.read_case(os.path.join(os.path.dirname(__file__), "..", "..", "examples",
                                          "last_crossing_unstable.toml"))
    row = zefcalc.study(pd.DataFrame({k: [v] for k, v in case.items()})).iloc[0]
    assert row.status == "ok" and row.cross_kind == "unstable"
    assert abs(row.cross_area - 27.20) < 0.01
    # The stable area is where the library's peak curve jumps across the
    # equilibrium velocity (no crossing; 24.36 was the chord's).
    assert abs(row.stable_area - 24.156) < 0.001
    assert abs(row.unstable_area - 20.82) < 0.01
    assert row.reading == ("an inlet smaller than 20.82 m^2 (unstable) tends to close; one "
                           "between 20.82 and 27.2 m^2 settles at 24.16 m^2 (stable); one "
                           "larger than 27.2 m^2 grows beyond the swept range (up to 99.51 m^2)")
    axis = dict(case, manning_n=[case["manning_n"]])
    g = zefcalc.grid(**axis)
    assert str(g.cross_kind.values[0]) == "unstable"
    assert float(g.stable_area.values[0]) == row.stable_area
    assert str(g.reading.values[0]) == row.reading
    # sweep() carries the same reading, and its equilibria the areas it
    # rests on: refined where the sweep found the root, else interpolated.
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        sw = zefcalc.sweep(**case)
        typical = zefcalc.sweep(**INLET)
    assert sw.reading == row.reading
    best = [e.area if e.refined_area is None else e.refined_area for e in sw.equilibria]
    assert best == [row.unstable_area, row.stable_area, best[2]]
    assert [e.jump for e in sw.equilibria] == [False, True, False]
    assert "jumps across the equilibrium velocity at 24.16 m^2" in sw.notes[0]
    assert all(e.refined_area is not None for e in typical.equilibria)
    assert f"{typical.equilibria[0].refined_area:.4g} m^2 (unstable)" in typical.reading
    # A sweep too coarse to show the curves has no verdict and no areas.
    thin = zefcalc.study(pd.DataFrame({k: [v] for k, v in dict(INLET, area_scale=1e4).items()}))
    assert thin.reading[0].startswith("the samples cannot show the curve")
    assert np.isnan(thin.stable_area[0]) and np.isnan(thin.unstable_area[0])
