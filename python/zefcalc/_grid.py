"""Grid studies: :func:`grid` sweeps every combination of the values of
some inputs (through :func:`zefcalc.study`) and returns an xarray Dataset
with one dimension per varied input."""

import itertools
from typing import Any

from ._cases import _with_defaults
from ._loading import np
from ._study import STUDY_OUTPUTS, study

__all__ = ["grid"]


def grid(*, model: Any = None, criterion: str = "flood", threads: Any = None,
         **inputs: Any) -> Any:
    """Sweep the inlet over a grid of inputs: every input given as a
    sequence of values is a dimension, every other one is fixed.

    Args:
        **inputs: the inputs of :func:`zefcalc.sweep` (with its defaults),
            each a number or a 1-d sequence of values (the grid's axis).
        model, criterion, threads: as :func:`zefcalc.study` takes them.

    Returns:
        xarray.Dataset: dimensions named after the varied inputs (in the
        order given), with their values as coordinates; variables ``steps``,
        ``cross_area``, ``cross_vel``, ``amp_ratio`` (NaN without a crossing),
        ``status`` and the reading's ``cross_kind``, ``stable_area``,
        ``unstable_area`` and ``reading`` (as :func:`study` gives them); the
        fixed inputs as attributes.

    Raises:
        ImportError: xarray is not installed (Debian: python3-xarray).
        ValueError: an axis that is empty or not 1-d, or a case refused as a
            whole as :func:`zefcalc.study` refuses it.

    >>> g = grid(manning_n=[0.02, 0.03], bay_area=[4e6, 5e6, 6e6], tide_amp=0.5,
    ...          tide_amp2=0.05, area_scale=100, loss_entry=0.1, channel_length=500,
    ...          perimeter=100, relation_set="atlantic")
    >>> dict(g.sizes)
    {'manning_n': 2, 'bay_area': 3}
    >>> bool(g.cross_area.sel(manning_n=0.03, bay_area=5e6) > 0)
    True
    """
    import xarray as xr

    inputs = _with_defaults(inputs)
    axes = {}
    fixed = {}
    for name, v in inputs.items():
        if isinstance(v, (str, tuple)) and name == "relation_set":
            fixed[name] = v
        elif not isinstance(v, str) and np.ndim(v) > 0:
            arr = np.asarray(v)
            if arr.ndim != 1 or arr.size == 0:
                raise ValueError(f"{name}: an axis of the grid must be a non-empty 1-d "
                                 f"sequence, got shape {arr.shape}")
            axes[name] = arr
        else:
            fixed[name] = v
    from ._cases import _case_values
    columns = dict(_case_values(fixed))
    shape = tuple(len(a) for a in axes.values())
    rows = int(np.prod(shape)) if shape else 1
    for name, mesh in zip(axes, np.meshgrid(*axes.values(), indexing="ij")):
        columns[name] = mesh.ravel()
    frame = study({k: (v if np.ndim(v) > 0 else [v] * rows) for k, v in columns.items()},
                  model=model, criterion=criterion, threads=threads)
    data = {k: (tuple(axes), frame[k].to_numpy().reshape(shape)) for k in STUDY_OUTPUTS}
    return xr.Dataset(data, coords=dict(axes),
                      attrs={k: v for k, v in fixed.items() if np.ndim(v) == 0})
