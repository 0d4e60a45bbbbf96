"""The package as a Python user meets it: importing it changes nothing,
messages name Python's arguments, wrong types are TypeError, misspelt
columns are refused, and the conveniences (defaults, relation sets by name
or (c, m), case files, the relation fit) give the library's own results."""

import math
import os
import re
import subprocess
import sys
import warnings
from pathlib import Path

import pandas as pd
import pytest

import zefcalc
from conftest import INLET, SECTION

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def test_import_leaves_sys_path_and_names_no_machine_path(tmp_path):
    # A NumPy that cannot be imported: the package says so, and neither then
    # nor on a good import does it add to sys.path.
    fake = tmp_path / "fake" / "numpy"
    fake.mkdir(parents=True)
    (fake / "__init__.py").write_text("raise ImportError('no numpy here')\n")
    package = str(Path(zefcalc.__file__).resolve().parents[1])
    probe = ("import sys\nbefore = list(sys.path)\n"
             "try:\n    import zefcalc\nexcept ImportError as e:\n    print('refused', e)\n"
             "assert sys.path == before, [p for p in sys.path if p not in before]\n")
    said = []
    for path in (f"{fake.parent}{os.pathsep}{package}", package):
        r = subprocess.run([sys.executable, "-c", probe], cwd=tmp_path, capture_output=True,
                           text=True, env=dict(os.environ, PYTHONPATH=path))
        assert r.returncode == 0, r.stderr
        said.append(r.stdout)
    assert "refused" in said[0] and "built for Python" in said[0], said[0]
    assert said[1] == "", said[1]
    text = Path(zefcalc._build.__file__).read_text()
    assert not re.search(r"[\"'](/|[A-Za-z]:\\)", text), text  # no absolute path


def test_calibrate_and_uncertainty_name_python_arguments():
    for kwargs, says in [
            (dict(fit=[], targets={"amp_ratio": 0.9}), "fit: name at least one input"),
            (dict(fit="manning_n", targets={}), "targets: give at least one"),
            (dict(fit="manning_n", targets={"amp_ratio": math.nan}),
             "targets: amp_ratio: the value must be a finite number, got nan"),
            (dict(fit="manning_n", targets={"amp_ratio": (0.9, math.inf)}),
             "the uncertainty must be a finite number")]:
        with pytest.raises(ValueError, match=says) as e:
            zefcalc.calibrate(**kwargs, **SECTION)
        assert "--" not in str(e.value)
    with pytest.raises(ValueError, match=r"^confidence: must be above 0 and below 1, got 1$"):
        zefcalc.uncertainty(distributions={"manning_n": "lognormal:0.03,0.2"}, samples=4,
                            sobol=True, confidence=1.0, **INLET)


@pytest.mark.parametrize("call, says", [
    (lambda: zefcalc.section(**dict(SECTION, manning_n="0.03")),
     r"manning_n: must be a number, not str \('0.03'\)"),
    (lambda: zefcalc.section(**dict(SECTION, manning_n=True)), "manning_n: must be a number"),
    (lambda: zefcalc.sweep(**dict(INLET, bay_area=[5e6])), "bay_area: must be a number, not list"),
    (lambda: zefcalc.section(**dict(SECTION, unit_system=True)), "unit_system: 0 or"),
    (lambda: zefcalc.section(**dict(SECTION, relation_set=False)), "relation_set: an integer"),
    (lambda: zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": "0.9"}, **SECTION),
     r"targets: amp_ratio: the value must be a number, not str \('0.9'\)"),
    (lambda: zefcalc.calibrate(fit="manning_n", targets={"amp_ratio": True}, **SECTION),
     "targets: amp_ratio: the value must be a number, not bool"),
    (lambda: zefcalc.uncertainty(distributions={"manning_n": 0.03}, samples=4, **INLET),
     r"distributions: manning_n: give \"kind:p1,p2,...\".*not float"),
    (lambda: zefcalc.uncertainty(distributions={"manning_n": {"mean": 0.03}}, samples=4, **INLET),
     "distributions: manning_n: give .* not dict"),
    (lambda: zefcalc.uncertainty(distributions={"manning_n": ("normal", "a", 1)}, samples=4,
                                 **INLET), "parameters of normal must be numbers, not str"),
])
def test_wrong_types_are_type_errors_naming_the_argument(call, says):
    with pytest.raises(TypeError, match=says) as e:
        call()
    assert "a value of type" not in str(e.value)


def test_study_refuses_a_misspelt_column_with_a_suggestion():
    row = dict(INLET)
    for column, meant in [("riverflow", "river_flow"), ("Manning_N", "manning_n"),
                          ("bay_aera", "bay_area")]:
        with pytest.raises(ValueError, match=f"'{column}' is not an input: did you mean '{meant}'"):
            zefcalc.study(pd.DataFrame([dict(row, **{column: 1.0})]))
    # Columns of their own pass through, also those that only add to a name.
    out = zefcalc.study(pd.DataFrame([dict(row, site="Oosterschelde", period_hours=12.42)]))
    assert list(out.status) == ["ok"] and out.site[0] == "Oosterschelde"


def test_defaults_relation_names_and_case_files_give_the_same_sweep():
    reference = zefcalc.sweep(**INLET)
    short = {k: v for k, v in INLET.items() if k not in ("period", "loss_exit", "unit_system")}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        assert zefcalc.sweep(**short) == reference  # the defaults are these inputs
        assert zefcalc.sweep(**dict(INLET, relation_set="Atlantic")) == reference
        case = zefcalc.read_case(EXAMPLES / "typical_si_inlet.toml")
        assert zefcalc.sweep(**case).cross_area == reference.cross_area
        # (c, m) is the custom relation: Jarrett's Atlantic fit in double
        # precision, where the library holds its single-precision value.
        custom = zefcalc.sweep(**dict(INLET, relation_set=(3.039e-5, 1.05)))
    assert custom.inputs["relation_set"] not in range(4)
    assert custom.cross_area == pytest.approx(reference.cross_area, rel=1e-5)
    assert custom.cross_area != reference.cross_area
    with pytest.raises(ValueError, match='unknown relation "biscay"'):
        zefcalc.sweep(**dict(INLET, relation_set="biscay"))
    with pytest.raises(ValueError, match=r"typical_si_inlet.toml.*area"):
        zefcalc.read_case(EXAMPLES / "typical_si_inlet.toml", mode="section")
    with pytest.raises(ValueError, match="nowhere.toml"):
        zefcalc.read_case("nowhere.toml")


def test_fit_relation_recovers_a_known_line():
    # Inlets on A = 2e-4 P^0.9 exactly, then with a known multiplicative
    # scatter: the fit is exact, and its intervals hold the truth.
    prism = [1e6, 3e6, 1e7, 3e7, 1e8]
    exact = zefcalc.fit_relation(pd.DataFrame({"prism": prism,
                                               "area": [2e-4 * p ** 0.9 for p in prism]}))
    assert exact.prism_exp == pytest.approx(0.9, rel=1e-12)
    assert exact.prism_coef == pytest.approx(2e-4, rel=1e-10)
    assert exact.relation == (exact.prism_coef, exact.prism_exp)
    noisy = zefcalc.fit_relation(area=[2e-4 * p ** 0.9 * f for p, f in
                                       zip(prism, (1.1, 0.9, 1.05, 0.95, 1.0))], prism=prism)
    assert noisy.exp_interval[0] < 0.9 < noisy.exp_interval[1]
    assert noisy.coef_interval[0] < 2e-4 < noisy.coef_interval[1]
    with pytest.raises(ValueError, match="at least 3 inlets"):
        zefcalc.fit_relation(area=[1.0, 2.0], prism=[1.0, 3.0])
    with pytest.raises(ValueError, match="confidence: must be above 0 and below 1"):
        zefcalc.fit_relation(area=[1.0, 2.0, 3.0], prism=[1.0, 3.0, 5.0], confidence=1.0)


def test_results_in_the_shapes_of_pandas_and_xarray():
    r = zefcalc.sweep(**INLET)
    curves = r.to_frame()
    assert curves.index.name == "area" and list(curves.columns) == ["peak_vel", "equil_vel"]
    assert (curves.index.to_numpy() == r.sweep_area).all()
    assert curves.peak_vel.loc[r.sweep_area[5]] == r.peak_vel[5]
    series = r.series()
    assert isinstance(series.index, pd.TimedeltaIndex) and len(series) == zefcalc.SERIES_LENGTH
    assert series.index[-1] == pd.Timedelta(hours=48)
    assert (series.velocity.to_numpy() == r.velocity).all()
    s = zefcalc.section(**SECTION).to_frame()
    assert s.loc[pd.Timedelta(minutes=30)].tolist() == [
        zefcalc.section(**SECTION).sea_tide[1], zefcalc.section(**SECTION).bay_tide[1],
        zefcalc.section(**SECTION).velocity[1]]

    u = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.025,0.035"}, samples=8,
                            **INLET)
    assert u.samples.index.name == "sample" and "index" not in u.samples.columns
    assert isinstance(u.stable_area, pd.Series)
    assert list(u.stable_area.index) == ["q05", "q25", "q50", "q75", "q95"]

    g = zefcalc.grid(**dict(INLET, manning_n=[0.02, 0.03], bay_area=[4e6, 5e6]))
    assert dict(g.sizes) == {"manning_n": 2, "bay_area": 2}
    one = zefcalc.sweep(**dict(INLET, manning_n=0.02, bay_area=5e6))
    assert float(g.cross_area.sel(manning_n=0.02, bay_area=5e6)) == one.cross_area
    assert int(g.steps.sel(manning_n=0.02, bay_area=5e6)) == one.steps


def test_docstring_examples_run(monkeypatch):
    import doctest
    monkeypatch.chdir(EXAMPLES.parent)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        # The public functions are members of the package itself.
        for module in (zefcalc,):
            failed, tried = doctest.testmod(module, extraglobs=vars(zefcalc), report=True)
            assert failed == 0 and tried > 0, module.__name__


def test_plots_draw_what_the_results_hold():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import zefcalc.plot

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        four = zefcalc.sweep(**zefcalc.read_case(EXAMPLES / "four_equilibria.toml"))
        ax = zefcalc.plot.stability(four)
        texts = [t.get_text() for t in ax.get_legend().get_texts()]
        assert [t.split()[1] for t in texts[2:]] == [e.kind for e in four.equilibria]
        assert ax.get_xscale() == "log"
        ax = zefcalc.plot.tides(zefcalc.section(**SECTION))
        assert (ax.get_lines()[0].get_ydata() == zefcalc.section(**SECTION).sea_tide).all()
        s = zefcalc.system(EXAMPLES / "two_inlet_bay_system.toml", grid=12)
        ax = zefcalc.plot.flow(s)
        assert "west inlet in equilibrium (r = 0)" in [t.get_text() for t in
                                                       ax.get_legend().get_texts()]
        u = zefcalc.uncertainty(distributions={"manning_n": "uniform:0.025,0.035"}, samples=16,
                                **INLET)
        ax = zefcalc.plot.uncertainty(u)
        assert sum(p.get_height() for p in ax.patches) == u.samples.stable.sum()
        with pytest.raises(ValueError, match="no flow field"):
            zefcalc.plot.flow(zefcalc.system(EXAMPLES / "two_inlet_bay_system.toml", field=False))
    plt.close("all")


def test_sea_level_from_a_series_is_the_file_it_stands_for(tmp_path):
    import numpy as np
    period = 44712.0
    t = np.arange(0.0, 6 * period, 600.0)
    level = 0.5 * np.sin(2 * np.pi * t / period) + 0.05 * np.sin(4 * np.pi * t / period)
    case = {k: v for k, v in SECTION.items() if k not in ("tide_amp", "tide_amp2")}
    path = tmp_path / "tide.csv"
    path.write_text("time,level\n" + "".join(f"{a!r},{b!r}\n" for a, b in zip(t, level)))
    from_file = zefcalc.section(**case, sea_level_file=path, model="nonlinear")
    for index in (t, pd.to_timedelta(t, unit="s"),
                  pd.Timestamp("2026-01-01") + pd.to_timedelta(t, unit="s")):
        s = zefcalc.section(**case, sea_level=pd.Series(level, index=index), model="nonlinear")
        assert s.amp_ratio == from_file.amp_ratio and s.tidal_prism == from_file.tidal_prism
        assert "sea_level_file" not in s.inputs and s.inputs["sea_level"] is not None
    q = zefcalc.quantities(**case, sea_level=pd.Series(level, index=t), model="nonlinear")
    assert q["tidal_prism"] == from_file.tidal_prism
    with pytest.raises(ValueError, match="^sea_level: the Series has 3 samples"):
        zefcalc.section(**case, sea_level=pd.Series(level[:3], index=t[:3]), model="nonlinear")
    with pytest.raises(TypeError, match="sea_level: a pandas Series"):
        zefcalc.section(**case, sea_level=list(level), model="nonlinear")
    assert not list(Path(__import__("tempfile").gettempdir()).glob("zefcalc-sea-level-*"))
