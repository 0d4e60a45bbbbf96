"""zefcalc.evolve on a system file: the tool's study, its figures the same
bits as ``zefcalc evolve --format json``, as frames by inlet and year."""

from pathlib import Path
import signal
import threading

import numpy as np
import pytest

import zefcalc

SYSTEM = Path(__file__).resolve().parents[2] / "examples" / "two_inlet_bay_system.toml"
EVOLUTION = ('\n[evolution]\nlittoralDrift = 1e5\nyears = 12\noutputStep = 2\n'
             '[[event]]\nchannel = "east inlet"\nyear = 8\ntoArea = 300\n')
STORMS = 'stormRate = 0.5\nstormVolume = "uniform:1e8,1e8"\nhistories = 6\n'


@pytest.fixture()
def bay(tmp_path):
    def write(storms=False):
        text = SYSTEM.read_text() + EVOLUTION
        if storms:
            text = text.replace("outputStep = 2\n", "outputStep = 2\n" + STORMS)
        path = tmp_path / ("stormy.toml" if storms else "bay.toml")
        path.write_text(text)
        return path
    return write


@pytest.mark.parametrize("storms", [False, True])
def test_a_systems_evolution_is_the_tools_json(bay, tool_json, storms):
    path = bay(storms)
    with pytest.warns(zefcalc.InputWarning, match="east inlet comes after that inlet closed") \
            as said:
        r = zefcalc.evolve(path, threads=2, progress=False)
    assert said[0].filename == __file__
    j = tool_json("evolve", path)
    assert r.raw == j
    assert r.inlets == ("west inlet", "east inlet")
    assert list(r.areas.index) == j["time"] == [0, 2, 4, 6, 8, 10, 12]
    for inlet in r.inlets:
        assert list(r.areas[inlet]) == j["area"][inlet]
    # One bay: the shorter west inlet takes it, the east one closes (van de
    # Kreeke's two inlets); closed is area 0, the event after it a note.
    assert r.closure_year["west inlet"] is None and r.closure_year["east inlet"] < 8
    assert r.areas["east inlet"].iloc[-1] == 0 and len(r.notes) == 1
    assert len(r.equilibria) == len(j["equilibria"])
    for (_, row), e in zip(r.equilibria.iterrows(), j["equilibria"]):
        assert [row[k] for k in r.inlets] == [e["areas"][k] for k in r.inlets]
        assert row["kind"] == e["kind"] and row["residual"] == e["residual"]
        assert row["eigenvalue_1"] == complex(e["eigenvalues"][0]["re"], e["eigenvalues"][0]["im"])
    assert r.littoral_drift == {"west inlet": 1e5, "east inlet": 1e5}
    if not storms:
        assert r.monte_carlo is None and r.probability_all_but_one_closed is None
        assert r.volume_dredged is None
        assert r.equilibria_through_time is None and r.stable_lost is None
        return
    m = j["monteCarlo"]
    assert r.histories == m["histories"] == 6
    for inlet in r.inlets:
        assert list(r.monte_carlo["probability_closed", inlet]) == m["probabilityClosed"][inlet]
        assert list(r.monte_carlo["median", inlet]) == m["median"][inlet]
    assert list(r.probability_all_but_one_closed) == m["probabilityAllButOneClosed"]
    # Shares of six histories, the same bits on one thread.
    assert np.all(np.isin(r.monte_carlo["probability_closed"].to_numpy() * 6, np.arange(7)))
    one = zefcalc.evolve(path, threads=1, progress=False)
    assert one.raw == r.raw


def test_a_system_file_is_refused_with_what_it_holds(bay, tmp_path):
    path = bay()
    with pytest.raises(ValueError, match="years: a system file holds its own inputs"):
        zefcalc.evolve(path, years=3)
    with pytest.raises(ValueError, match="littoral_drift: is missing"):
        zefcalc.evolve(years=3)
    bad = tmp_path / "bad.toml"
    bad.write_text(path.read_text().replace("years = 12", "years = -1"))
    with pytest.raises(ValueError, match="years"):
        zefcalc.evolve(bad)
    with pytest.raises(ValueError, match="cannot be read"):
        zefcalc.evolve(tmp_path / "none.toml")
    with pytest.raises(ValueError, match="criterion"):
        zefcalc.evolve(path, criterion="sideways")


def test_progress_reports_the_storm_histories_and_its_error_stops_them(bay):
    path = bay(storms=True)
    seen = []
    with pytest.warns(zefcalc.InputWarning):
        zefcalc.evolve(path, progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (6, 6) and all(t == 6 for _, t in seen)

    def fail(done, total):
        raise RuntimeError("enough")
    with pytest.raises(RuntimeError, match="enough"):
        zefcalc.evolve(path, progress=fail)


def test_a_dredged_systems_evolution_is_the_tools_json(tmp_path, tool_json):
    # Dredged: the dredged law's equilibria and each inlet's dredging, the
    # same bits as the tool's.
    path = tmp_path / "dredged.toml"
    path.write_text(SYSTEM.read_text() + '\n[evolution]\nlittoralDrift = 1e5\nyears = 12\n'
                    'outputStep = 2\n[[event]]\nchannel = "east inlet"\n'
                    'dredgeVolumePerYear = 2e4\n')
    r = zefcalc.evolve(path, threads=2, progress=False)
    j = tool_json("evolve", path)
    assert r.raw == j
    assert j["dredging"]["east inlet"]["volumePerYear"] == 2e4
    alone = [e["areas"]["east inlet"] for e in j["equilibria"]
             if e["kind"] == "stable" and e["areas"]["west inlet"] == 0 and e["areas"]["east inlet"] > 0]
    assert alone and alone[0] > 850  # undredged: 811.3 m^2
    assert list(r.volume_dredged.columns) == ["east inlet"]


def test_a_system_dredged_to_an_area_counts_its_volume_by_year(tmp_path, tool_json):
    # The east inlet, which closes undredged, kept at 300 m^2: its area
    # held there and the volume that takes by year, the tool's figures.
    path = tmp_path / "kept.toml"
    path.write_text(SYSTEM.read_text() + '\n[evolution]\nlittoralDrift = 1e5\nyears = 12\n'
                    'outputStep = 2\n[[event]]\nchannel = "east inlet"\ndredgeToArea = 300\n')
    r = zefcalc.evolve(path, threads=2, progress=False)
    j = tool_json("evolve", path)
    assert r.raw == j
    assert r.closure_year["east inlet"] is None and list(r.areas["east inlet"]) == [300] * 7
    assert list(r.volume_dredged.columns) == ["east inlet"]
    assert list(r.volume_dredged["east inlet"]) == j["volumeDredged"]["east inlet"]
    assert r.volume_dredged["east inlet"].iloc[-1] == j["dredging"]["east inlet"]["volumeDredged"]
    assert r.volume_dredged["east inlet"].is_monotonic_increasing
    # With storms, the mean volume dredged by year over the histories.
    stormy = tmp_path / "kept-stormy.toml"
    stormy.write_text(path.read_text().replace("outputStep = 2\n", "outputStep = 2\n" + STORMS))
    m = zefcalc.evolve(stormy, threads=2, progress=False)
    assert m.raw == tool_json("evolve", stormy)
    assert list(m.monte_carlo["expected_dredged"].columns) == ["east inlet"]
    assert list(m.monte_carlo["expected_dredged", "east inlet"]) == \
        m.raw["monteCarlo"]["expectedDredged"]["east inlet"]


def test_a_system_under_trends_moves_its_equilibria(tmp_path, tool_json):
    # The tide falling and the east channel lengthening: the tool's figures,
    # the equilibria of each tracked year's law, and the east inlet's stable
    # state alone lost before the horizon while the west one's holds.
    path = tmp_path / "trends.toml"
    path.write_text(SYSTEM.read_text() + '\n[evolution]\nlittoralDrift = 1e5\nyears = 30\n'
                    'outputStep = 3\ntideAmpTrend = -0.01\n[[event]]\nchannel = "east inlet"\n'
                    'channelLengthTrend = 20\n')
    r = zefcalc.evolve(path, threads=2, progress=False)
    j = tool_json("evolve", path)
    assert r.raw == j
    assert j["trends"] == {"tideAmpTrend": -0.01, "bayAreaTrend": {},
                           "channelLengthTrend": {"east inlet": 20}}
    years = sorted(set(r.equilibria_through_time["year"]))
    assert years == [y["year"] for y in j["equilibriaThroughTime"]] == list(r.areas.index)
    first = r.equilibria_through_time[r.equilibria_through_time["year"] == 0]
    assert list(first["kind"]) == list(r.equilibria["kind"])
    lost = {tuple(a.values()): y for a, y in r.stable_lost}
    assert len(lost) == 2
    west, east = sorted(lost, key=lambda a: a[1])  # (A_west, 0) and (0, A_east)
    assert lost[west] is None and 0 < lost[east] < 30


TRENDS = ('\n[evolution]\nlittoralDrift = 1e5\nyears = 30\noutputStep = 3\ntideAmpTrend = -0.01\n'
          '[[event]]\nchannel = "east inlet"\nchannelLengthTrend = 20\n')


def test_progress_reports_the_histories_then_the_years_of_the_equilibria(tmp_path):
    # Under trends with storms: the six histories counted to their end,
    # then the eleven tracked years' searches to theirs, each from its start.
    path = tmp_path / "trends.toml"
    path.write_text(SYSTEM.read_text() + TRENDS.replace("outputStep = 3\n",
                                                        "outputStep = 3\n" + STORMS))
    seen = []
    r = zefcalc.evolve(path, threads=2, progress=lambda done, total: seen.append((done, total)))
    years = len(r.raw["equilibriaThroughTime"])
    assert years == 11
    histories = [x for x in seen if x[1] == 6]
    assert seen[:len(histories)] == histories and histories[-1] == (6, 6)
    tracked = seen[len(histories):]
    assert tracked and all(t == years for _, t in tracked) and tracked[-1] == (years, years)
    assert [d for d, _ in tracked] == sorted(d for d, _ in tracked)


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_ctrl_c_stops_the_years_searches_before_their_end(tmp_path):
    path = tmp_path / "trends.toml"
    path.write_text(SYSTEM.read_text() + TRENDS)
    seen = []
    timer = None

    def progress(done, total):
        nonlocal timer
        seen.append((done, total))
        if timer is None:
            timer = threading.Timer(0.05, signal.raise_signal, (signal.SIGINT,))
            timer.start()

    with pytest.raises(KeyboardInterrupt):
        zefcalc.evolve(path, threads=2, progress=progress)
    timer.join()
    done, total = seen[-1]
    assert total == 11 and done < total
