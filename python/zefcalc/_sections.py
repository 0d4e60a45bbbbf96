"""Sections by the array: :func:`sections` evaluates the inlet at every
combination its array inputs broadcast to, on the study's thread pool
without the GIL, and returns the figures of :func:`zefcalc.section` as the
columns of a DataFrame (or the variables of an xarray Dataset)."""

import os
import warnings
from typing import Any, Dict, List, Optional, Tuple

from ._cases import SECTION_INPUTS, InputWarning, _SNAKE, _check_type, _is_number
from ._inputs import _objects, table_columns
from ._loading import _zefcalc, np
from ._progress import ProgressArg, run_in_blocks

__all__ = ["sections"]

_LOCAL_BLOCK = 65536  # the most rows converted and run at once

# The inputs a row of a table takes (not the sea tide's constituents, its
# record or the span of constituents: section() takes those, one case at a
# time).
_TABLE_INPUTS = frozenset(SECTION_INPUTS) - {"constituents", "duration", "sea_level_file"}


def _kind(v: Any) -> str:
    module = type(v).__module__.split(".")[0]
    if module == "xarray" and type(v).__name__ == "DataArray":
        return "xarray"
    if module == "pandas" and type(v).__name__ in ("Series", "Index"):
        return "pandas"
    if isinstance(v, str) or (isinstance(v, tuple) and len(v) == 2):
        return "scalar"  # a name, or a relation's (c, m)
    return "array" if np.ndim(v) > 0 else "scalar"


def _broadcast(inputs: Dict[str, Any]) -> Tuple[Dict[str, Any], Any, str]:
    """The inputs as equal-length 1-d columns (scalars left as they are),
    and what the result is shaped after: ("xarray", a template DataArray),
    ("pandas", the index) or ("array", the shape)."""
    kinds = {k: _kind(v) for k, v in inputs.items()}
    varied = [k for k, kind in kinds.items() if kind != "scalar"]
    if any(kinds[k] == "xarray" for k in varied):
        import xarray as xr
        others = [k for k in varied if kinds[k] != "xarray"]
        if others:
            raise ValueError(f"{others[0]}: give every array input as an xarray DataArray "
                             "when one is (their dimensions say how they broadcast)")
        arrays = xr.broadcast(*(inputs[k] for k in varied))
        template = arrays[0]
        flat = {k: a.transpose(*template.dims).to_numpy().ravel() for k, a in zip(varied, arrays)}
        return {**inputs, **flat}, template, "xarray"
    if any(kinds[k] == "pandas" for k in varied):
        import pandas as pd
        index = next(inputs[k] if kinds[k] == "pandas" and isinstance(inputs[k], pd.Index)
                     else inputs[k].index for k in varied if kinds[k] == "pandas")
        flat = {}
        for k in varied:
            v = inputs[k]
            if isinstance(v, pd.Series):
                if not v.index.equals(index):
                    raise ValueError(f"{k}: the Series' index differs from the others'; "
                                     "align them first (pandas.concat, Series.reindex)")
                v = v.to_numpy()
            else:
                v = np.asarray(v)
            if v.ndim != 1 or len(v) != len(index):
                raise ValueError(f"{k}: {np.shape(v)} values for the {len(index)} rows of "
                                 "the Series given")
            flat[k] = v
        return {**inputs, **flat}, index, "pandas"
    try:
        arrays = np.broadcast_arrays(*(np.asarray(inputs[k]) for k in varied))
    except ValueError:
        shapes = ", ".join(f"{k} {np.shape(inputs[k])}" for k in varied)
        raise ValueError(f"inputs: shapes that do not broadcast together ({shapes})") from None
    shape = arrays[0].shape if arrays else ()
    return {**inputs, **{k: a.ravel() for k, a in zip(varied, arrays)}}, shape, "array"


def sections(*, model: str = "linear", threads: Optional[int] = None,
             progress: ProgressArg = None, **inputs: Any) -> Any:
    """Evaluate the inlet at many cross-sections (or many cases) at once:
    :func:`zefcalc.section` of every combination of the inputs, which may
    each be a number, a NumPy array, a pandas Series or an xarray
    DataArray, broadcast together.

    The rows run on all cores in C++ threads, without the GIL, in blocks
    of about a quarter of a second (Ctrl-C takes effect within a second).
    Each row's figures are the bits :func:`zefcalc.section` gives for its
    inputs, for any thread count. A row whose inputs are refused gets the
    reason in ``status`` and NaN figures; the others complete.

    Args:
        **inputs: the inputs of :func:`zefcalc.section` (with its
            defaults, by the rules of :func:`zefcalc.study`), the sea tide
            as ``tide_amp`` and ``tide_amp2``. NumPy arrays broadcast as
            NumPy broadcasts them; Series must share their index (arrays
            of its length go with them); DataArrays broadcast by their
            dimensions (every array input a DataArray then).
        model: the model of every row (``"linear"``, the default,
            ``"nonlinear"``, or another the registry names).
        threads: threads to use (default: one per core).
        progress: as :func:`zefcalc.study` takes it.

    Returns:
        With a DataArray among the inputs, an xarray Dataset of its
        dimensions and coordinates; else a pandas DataFrame (indexed as the
        Series given, or 0, 1, ... over the broadcast arrays, flattened in
        C order), with a column for each array input. Either way the
        figures are named as :class:`zefcalc.Section`'s attributes:
        ``hyd_radius``, ``amp_ratio``, ``equil_vel`` and the further
        figures the model gives (the nonlinear model's ``tidal_prism``,
        ``keulegan_k``, ...; NaN in refused rows), and ``status``
        (``"ok"``, ``"not converged"`` or ``"error: "`` and the reason).

    Warns:
        InputWarning: one per kind, with the number of rows (a perimeter
            too short to hold the area, an ignored ``prism_coef``).

    Raises:
        ValueError: inputs whose shapes do not broadcast, an unknown
            model, an input a section does not take.
        TypeError: a keyword number given as text, a bool.

    >>> inlet = dict(tide_amp=0.5, tide_amp2=0.05, bay_area=5e6, loss_entry=0.1,
    ...              channel_length=500, manning_n=0.03, perimeter=60,
    ...              relation_set="atlantic")
    >>> r = sections(area=[200.0, 300.0], **inlet)
    >>> list(r.columns[:4]), list(r.status)
    (['area', 'hyd_radius', 'amp_ratio', 'equil_vel'], ['ok', 'ok'])
    >>> bool(r.amp_ratio[1] == section(area=300.0, **inlet).amp_ratio)
    True
    """
    if not isinstance(model, str):
        raise ValueError(f"model: a name expected (linear or nonlinear), got {model!r}")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int)
                                or threads < 1):
        raise ValueError(f"threads: must be a positive integer, got {threads!r}")
    for name in inputs:
        snake = _SNAKE.get(name, name)
        if snake not in _TABLE_INPUTS and snake not in ("tide_amp", "tide_amp2"):
            hint = (" (zefcalc.section takes it, one case at a time)"
                    if snake in ("constituents", "duration", "sea_level_file", "sea_level")
                    else "")
            raise ValueError(f"{name}: not an input of sections(){hint}")
    flat, shape_of, kind = _broadcast(inputs)
    rows = _rows(flat, shape_of, kind)
    columns: Dict[str, np.ndarray] = {}
    for name, v in flat.items():
        if isinstance(v, np.ndarray) and v.ndim == 1:
            columns[name] = v if v.dtype.kind in "fiu" else v.astype(object)
        elif _is_number(v):
            columns[name] = np.full(rows, v)
        else:
            _check_type(_SNAKE.get(name, name), v)  # as section() refuses it
            columns[name] = _objects([v] * rows)
    columns, refused = table_columns(columns, rows)

    def run(start: int, count: int) -> Dict[str, Any]:
        return _zefcalc.sections({k: v[start:start + count] for k, v in columns.items()},
                                 count, threads or 0, model)

    parts, starts = run_in_blocks(rows, run, progress=progress, what="section",
                                  first=threads or os.cpu_count() or 1, limit=_LOCAL_BLOCK)
    figures = _concat(parts, rows)
    for row, why in refused.items():
        figures["status"][row] = "error: " + why
    _warn(parts, starts, rows)
    return _shaped(figures, flat, inputs, shape_of, kind)


def _rows(flat: Dict[str, Any], shape_of: Any, kind: str) -> int:
    if kind == "xarray":
        return int(shape_of.size)
    if kind == "pandas":
        return len(shape_of)
    return int(np.prod(shape_of)) if shape_of else 1


def _concat(parts: List[Dict[str, Any]], rows: int) -> Dict[str, np.ndarray]:
    names: List[str] = []
    for p in parts:
        names += [k for k in p if k not in names and k not in ("status", "warnings")]
    out: Dict[str, np.ndarray] = {}
    for name in names:
        out[name] = np.concatenate([p[name] if name in p else np.full(len(p["status"]), np.nan)
                                    for p in parts]) if parts else np.zeros(0)
    out["status"] = np.asarray([s for p in parts for s in p["status"]], dtype=object)
    return out


def _warn(parts: List[Dict[str, Any]], starts: List[int], rows: int) -> None:
    found: Dict[str, List[int]] = {}
    for part, start in zip(parts, starts):
        for text, count, first in part["warnings"]:
            kind = text.split(":")[0]
            if kind in found:
                found[kind][1] += count
            else:
                found[kind] = [text, count, start + first]
    for text, count, first in found.values():
        warnings.warn(f"{count} of {rows} {'row' if rows == 1 else 'rows'}, the first (row "
                      f"{first}): {text}", InputWarning, stacklevel=3)


def _shaped(figures: Dict[str, np.ndarray], flat: Dict[str, Any], inputs: Dict[str, Any],
            shape_of: Any, kind: str) -> Any:
    varied = [k for k, v in inputs.items() if _kind(v) != "scalar"]
    if kind == "xarray":
        import xarray as xr
        dims, shape = shape_of.dims, shape_of.shape
        data = {k: (dims, v.reshape(shape)) for k, v in figures.items()}
        ds = xr.Dataset(data, coords=shape_of.coords)
        for k in varied:
            if k not in ds.coords:
                ds[k] = (dims, np.asarray(flat[k]).reshape(shape))
        ds.attrs.update({k: v for k, v in inputs.items() if k not in varied and np.ndim(v) == 0
                         and not isinstance(v, tuple)})
        return ds
    import pandas as pd
    index = shape_of if kind == "pandas" else pd.RangeIndex(len(figures["status"]))
    frame = pd.DataFrame({k: flat[k] for k in varied}, index=index)
    for k, v in figures.items():
        frame[k] = v
    return frame
