"""sections(): section() by the array, broadcast over NumPy, pandas and
xarray inputs, each row the bits of section() for its inputs."""

import warnings

import numpy as np
import pandas as pd
import pytest

import zefcalc
from conftest import SECTION, assert_same_bits

BASE = {k: v for k, v in SECTION.items() if k != "area"}


@pytest.fixture(autouse=True)
def _quiet():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zefcalc.InputWarning)
        yield


@pytest.mark.parametrize("model", ["linear", "nonlinear", "harmonic"])
def test_each_row_is_the_section_of_its_inputs(model):
    areas = np.geomspace(60.0, 900.0, 7)
    lengths = np.array([[400.0], [900.0]])  # broadcast to 2 x 7
    rest = {k: v for k, v in BASE.items() if k != "channel_length"}
    r = zefcalc.sections(area=areas, channel_length=lengths, model=model, **rest)
    assert len(r) == 14 and (r.status == "ok").all()
    for i, (length, area) in enumerate(np.broadcast(lengths.ravel()[:, None], areas)):
        one = zefcalc.section(**dict(rest, area=area, channel_length=length), model=model)
        assert (r.area[i], r.channel_length[i]) == (area, length)
        for name in ("hyd_radius", "amp_ratio", "equil_vel"):
            assert_same_bits(r[name][i], getattr(one, name), f"{model} row {i} {name}")
        if model == "nonlinear":
            for name in ("tidal_prism", "keulegan_k", "lag_high_water", "flood_peak_vel"):
                assert_same_bits(r[name][i], getattr(one, name), f"row {i} {name}")
    one_thread = zefcalc.sections(area=areas, channel_length=lengths, model=model,
                                  threads=1, **rest)
    pd.testing.assert_frame_equal(r, one_thread)


def test_pandas_and_xarray_inputs_keep_their_index_and_dimensions():
    xr = pytest.importorskip("xarray")
    area = pd.Series([200.0, 300.0, 400.0], index=pd.Index(["a", "b", "c"], name="site"))
    rest = {k: v for k, v in BASE.items() if k != "manning_n"}
    r = zefcalc.sections(area=area, manning_n=[0.02, 0.03, 0.04], **rest)
    assert list(r.index) == ["a", "b", "c"] and r.index.name == "site"
    assert r.manning_n.tolist() == [0.02, 0.03, 0.04]
    with pytest.raises(ValueError, match="index differs"):
        zefcalc.sections(area=area, manning_n=pd.Series([0.02, 0.03, 0.04]), **rest)

    a = xr.DataArray([200.0, 300.0, 400.0], dims="area", coords={"area": [200.0, 300.0, 400.0]})
    n = xr.DataArray([0.02, 0.03], dims="manning_n", coords={"manning_n": [0.02, 0.03]})
    ds = zefcalc.sections(area=a, manning_n=n, **rest)
    assert ds.amp_ratio.dims == ("area", "manning_n")
    one = zefcalc.section(**dict(rest, area=300.0, manning_n=0.02))
    assert_same_bits(float(ds.amp_ratio.sel(area=300.0, manning_n=0.02)), one.amp_ratio)
    assert ds.attrs["bay_area"] == 5e6
    with pytest.raises(ValueError, match="every array input as an xarray DataArray"):
        zefcalc.sections(area=a, manning_n=np.array([0.02, 0.03]), **rest)


def test_a_bad_row_keeps_the_others_and_bad_calls_raise():
    r = zefcalc.sections(area=np.array([300.0, -1.0, 300.0]),
                         relation_set=np.array(["atlantic", "gulf", "atlantc"], dtype=object),
                         **{k: v for k, v in BASE.items() if k != "relation_set"})
    assert r.status[0] == "ok" and r.status[1].startswith("error: area: ")
    assert r.status[2].startswith('error: relation_set: unknown relation "atlantc"')
    assert np.isnan(r.amp_ratio[1]) and np.isnan(r.amp_ratio[2])
    with pytest.raises(ValueError, match="do not broadcast"):
        zefcalc.sections(area=np.ones(3) * 300, manning_n=np.ones(2) * 0.03,
                         **{k: v for k, v in BASE.items() if k != "manning_n"})
    with pytest.raises(ValueError, match="area_scale: not an input of sections"):
        zefcalc.sections(area=300.0, area_scale=100.0, **BASE)
    with pytest.raises(ValueError, match="constituents: not an input of sections.*section takes"):
        zefcalc.sections(area=300.0, constituents=[(0.5, 44712.0)], **BASE)
    with pytest.raises(TypeError, match="manning_n: must be a number"):
        zefcalc.sections(area=300.0, **dict(BASE, manning_n="0.03"))
    with pytest.raises(ValueError, match="model"):
        zefcalc.sections(area=300.0, model="quadratic", **BASE)
