"""Grid studies: :func:`grid` sweeps every combination of the values of
some inputs (through :func:`zefcalc.study`) and returns an xarray Dataset
with one dimension per varied input."""

from typing import Any, Callable, Dict, Optional, Tuple, Union

from ._cases import _KEYS, _SNAKE, _check_type, _is_number, _with_defaults, units
from ._inputs import _objects, relation_cell
from ._loading import np
from ._study import STUDY_OUTPUTS, study

__all__ = ["grid"]


def grid(*, model: Any = None, criterion: str = "flood", threads: Any = None,
         progress: "Optional[Union[bool, Callable[[int, int], Any]]]" = None,
         **inputs: Any) -> Any:
    """Sweep the inlet over a grid of inputs: every input given as a
    sequence of values is a dimension, every other one is fixed.

    Args:
        **inputs: the inputs of :func:`zefcalc.sweep` (with its defaults),
            each a number or a 1-d sequence of values (the grid's axis);
            ``relation_set`` a name or a tuple ``(c, m)`` for one value, a
            list of names, integers and ``(c, m)`` tuples for an axis.
        model, criterion, threads, progress: as :func:`zefcalc.study`
            takes them.

    Returns:
        xarray.Dataset: dimensions named after the varied inputs (in the
        order given), with their values as coordinates; variables ``steps``,
        ``cross_area``, ``cross_vel``, ``amp_ratio`` (NaN without a crossing),
        ``status`` and the reading's ``cross_kind``, ``stable_area``,
        ``unstable_area`` and ``reading`` (as :func:`study` gives them),
        ``cross_area``, ``cross_vel``, ``stable_area`` and ``unstable_area``
        with their ``units``; the fixed inputs as attributes (a custom
        relation as ``relation_set``, ``prism_coef`` and ``prism_exp``). A
        ``relation_set`` axis is labelled by text (``"atlantic"``, ``"1"``,
        ``"(4e-05, 1.03)"``).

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

    axes, fixed = _axes_and_fixed(_with_defaults(inputs))
    shape = tuple(len(a) for a in axes.values())
    rows = int(np.prod(shape)) if shape else 1
    columns: Dict[str, Any] = {}
    for name, v in fixed.items():
        if _is_number(v):
            columns[name] = np.full(rows, v)
            continue
        _check_type(_SNAKE.get(name, name), v)  # as sweep() refuses it
        columns[name] = _objects([v] * rows)
    if axes:
        index = np.indices(shape).reshape(len(shape), -1)
        for (name, values), where in zip(axes.items(), index):
            columns[name] = values[where]
    frame = study(columns, model=model, criterion=criterion, threads=threads, progress=progress)
    data = {k: (tuple(axes), frame[k].to_numpy().reshape(shape)) for k in STUDY_OUTPUTS}
    out = xr.Dataset(data, coords={k: _coordinate(v) for k, v in axes.items()},
                     attrs=_fixed_attrs(fixed))
    _set_units(out, fixed)
    return out


# The unit of each result variable, by the kind of unit_system.units gives.
_VARIABLE_UNITS = {"cross_area": "area", "cross_vel": "velocity", "stable_area": "area",
                   "unstable_area": "area"}


def _set_units(out: Any, fixed: Dict[str, Any]) -> None:
    """Units of the variables (and the numeric axes that have one) in their
    ``units`` attribute, as xarray and its plots read it, when the unit
    system is fixed."""
    system = next((v for k, v in fixed.items() if _SNAKE.get(k, k) == "unit_system"), None)
    if system is None:
        return
    try:
        symbols = units(system)
    except ValueError:
        return  # refused in every row's status already
    for name, kind in _VARIABLE_UNITS.items():
        out[name].attrs["units"] = symbols[kind]
    out["amp_ratio"].attrs["units"] = "1"
    unit = {k[0]: (k[5], k[6]) for k in _KEYS}
    english = symbols["length"] == "ft"
    for name in out.coords:
        pair = unit.get(_SNAKE.get(name, name))
        if pair and (pair[1] if english else pair[0]):
            out[name].attrs["units"] = pair[1] if english else pair[0]


def _is_relation(name: str) -> bool:
    return _SNAKE.get(name, name) == "relation_set"


def _is_axis(name: str, v: Any) -> bool:
    """Whether an input is an axis of the grid: a sequence of values. For
    ``relation_set`` a name or a tuple (c, m) is one value, and a list (or
    an array) of names, integers or (c, m) tuples an axis."""
    if isinstance(v, str):
        return False
    if _is_relation(name) and isinstance(v, tuple):
        return False
    return np.ndim(np.asarray(v, dtype=object)) > 0 if _is_relation(name) else np.ndim(v) > 0


def _axes_and_fixed(inputs: Dict[str, Any]) -> Tuple[Dict[str, np.ndarray], Dict[str, Any]]:
    axes: Dict[str, np.ndarray] = {}
    fixed: Dict[str, Any] = {}
    for name, v in inputs.items():
        if not _is_axis(name, v):
            fixed[name] = v
            continue
        values = list(v)
        arr = _objects(values)
        if not _is_relation(name) and np.ndim(v) != 1:
            raise ValueError(f"{name}: an axis of the grid must be a non-empty 1-d "
                             f"sequence, got shape {np.shape(v)}")
        if arr.size == 0:
            raise ValueError(f"{name}: an axis of the grid must be a non-empty 1-d "
                             "sequence, got an empty one")
        if all(_is_number(x) for x in values):
            arr = np.asarray(values)  # a numeric axis keeps its dtype
        axes[name] = arr
    return axes, fixed


def _coordinate(values: np.ndarray) -> np.ndarray:
    """An axis as a coordinate: numbers as they are; names and pairs as
    text ("atlantic", "1", "(0.0001, 1.0)"), which xarray can select by."""
    if values.dtype != object:
        return values
    return np.array([v if isinstance(v, str) else str(tuple(v) if np.ndim(v) else v)
                     for v in values])


def _fixed_attrs(fixed: Dict[str, Any]) -> Dict[str, Any]:
    """The fixed inputs as the Dataset's attributes, a custom relation as
    ``relation_set``, ``prism_coef`` and ``prism_exp``."""
    attrs: Dict[str, Any] = {}
    for name, v in fixed.items():
        if _is_relation(name):
            value, pair, _ = relation_cell(v)
            if pair is not None:
                attrs["prism_coef"], attrs["prism_exp"] = pair
            v = value
        if v is not None and np.ndim(v) == 0:
            attrs[name] = v.item() if isinstance(v, np.generic) else v
    return attrs
