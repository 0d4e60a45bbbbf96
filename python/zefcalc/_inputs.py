"""The one set of rules by which every function of the package takes its
inputs, for a single case (:func:`zefcalc.sweep`, :func:`zefcalc.section`,
:func:`zefcalc.uncertainty`, a system's tables) and for a table of cases
(:func:`zefcalc.study`, :func:`zefcalc.grid`, :func:`zefcalc.sections`):

- either spelling of a key (``manning_n`` or ``manningN``);
- the defaults of :data:`zefcalc.DEFAULTS` for inputs not given;
- ``relation_set`` as an integer, a built-in set's name or ``(c, m)`` of a
  custom relation (which gives ``prism_coef`` and ``prism_exp``);
- missing values (None, NaN, ``pd.NA``) as not given;
- in a column of mixed types (a pandas ``object`` column), text read as
  ``zefcalc batch`` reads the cells of a CSV file, so ``"0"`` is the number
  0 there; a single keyword argument given as text stays a ``TypeError``.

The values themselves are checked by the study layer, which names the
input and its range."""

from typing import Any, Dict, List, Mapping, Optional, Tuple

from ._cases import DEFAULTS, RELATION_SETS, _CUSTOM_RELATION_SET, _SNAKE, _is_number
from ._loading import np

__all__: List[str] = []


def _names_of(columns: Mapping[str, Any]) -> Dict[str, str]:
    """Each input's snake_case name to the spelling the columns give it."""
    return {_SNAKE.get(k, k): k for k in columns if isinstance(k, str)}


def _missing(v: Any) -> bool:
    if v is None or type(v).__name__ == "NAType":
        return True
    return isinstance(v, float) and v != v


def _relation_names() -> str:
    return ", ".join(f'"{n}"' for n in RELATION_SETS)


def relation_cell(v: Any) -> Tuple[Any, Optional[Tuple[float, float]], Optional[str]]:
    """One value of a ``relation_set`` column: (the value for the study
    layer, (c, m) of a custom relation or None, the row's error or None)."""
    if isinstance(v, str):
        key = v.strip().lower()
        if key in RELATION_SETS:
            return RELATION_SETS[key], None, None
        if _is_text_number(v):
            return v, None, None  # read as a CSV cell is
        return v, None, (f'relation_set: unknown relation "{v}" (use {_relation_names()}, '
                         "an integer 0 to 3, or (c, m) for A = c P^m)")
    if isinstance(v, (tuple, list)):
        if len(v) == 2 and all(_is_number(x) for x in v):
            return _CUSTOM_RELATION_SET, (float(v[0]), float(v[1])), None
        return None, None, f"relation_set: (c, m) of A = c P^m expected, got {v!r}"
    return v, None, None


def _is_text_number(text: str) -> bool:
    try:
        float(text)
    except ValueError:
        return False
    return True


def table_columns(columns: Dict[str, np.ndarray], rows: int
                  ) -> Tuple[Dict[str, np.ndarray], Dict[int, str]]:
    """The input columns of a table by the rules above: the defaults of the
    inputs no column gives, a ``relation_set`` column of names and pairs
    made integers (a pair fills ``prism_coef`` and ``prism_exp`` of its row).
    Returns the columns and the rows refused here, with their reasons (their
    cells are left missing so that the study layer refuses them too)."""
    out = dict(columns)
    named = _names_of(out)
    for name, value in DEFAULTS.items():
        if name not in named:
            out[name] = np.full(rows, value, dtype=object if isinstance(value, str) else None)
    errors: Dict[int, str] = {}
    relation = named.get("relation_set")
    if relation is None or out[relation].dtype != object:
        return out, errors
    sets = np.array(out[relation], dtype=object)
    coef_name = named.get("prism_coef", "prism_coef")
    exp_name = named.get("prism_exp", "prism_exp")
    coef = np.array(out[coef_name], dtype=object) if coef_name in out else None
    exp = np.array(out[exp_name], dtype=object) if exp_name in out else None
    for i, v in enumerate(sets):
        value, pair, error = relation_cell(v)
        if pair is not None:
            if ((coef is not None and not _missing(coef[i]))
                    or (exp is not None and not _missing(exp[i]))):
                value, error = None, ("relation_set: (c, m) gives prism_coef and prism_exp; "
                                      "do not give them as well")
            else:
                if coef is None:
                    coef = np.full(rows, None, dtype=object)
                if exp is None:
                    exp = np.full(rows, None, dtype=object)
                coef[i], exp[i] = pair
        if error is not None:
            errors[i] = error
            value = None
        sets[i] = value
    out[relation] = sets
    if coef is not None:
        out[coef_name] = coef
    if exp is not None:
        out[exp_name] = exp
    return out, errors


def system_tables(case: Mapping[str, Any]) -> Dict[str, Any]:
    """A system given as a dict, by the same rules: the sea's ``period``
    and ``unit_system`` and an inlet's ``loss_exit`` default as a case's,
    and an inlet's ``relation_set`` may be a name or (c, m)."""
    out = dict(case)
    sea = out.get("sea")
    if isinstance(sea, Mapping):
        given = _names_of(sea)
        out["sea"] = {**{k: DEFAULTS[k] for k in ("period", "unit_system") if k not in given},
                      **sea}
    channels = out.get("channel")
    if isinstance(channels, (list, tuple)):
        out["channel"] = [_system_channel(c) if isinstance(c, Mapping) else c for c in channels]
    return out


def _system_channel(channel: Mapping[str, Any]) -> Dict[str, Any]:
    out = dict(channel)
    if out.get("from") != "sea":
        return out  # a connection between basins: no relation, no default
    given = _names_of(out)
    if "loss_exit" not in given:
        out["loss_exit"] = DEFAULTS["loss_exit"]
    name = given.get("relation_set")
    if name is not None:
        value, pair, error = relation_cell(out[name])
        if error is not None:
            raise ValueError(f"channel {out.get('name', '')!r}: {error}")
        if pair is not None:
            if "prism_coef" in given or "prism_exp" in given:
                raise ValueError(f"channel {out.get('name', '')!r}: relation_set: (c, m) gives "
                                 "prism_coef and prism_exp; do not give them as well")
            out["prism_coef"], out["prism_exp"] = pair
        out[name] = value
    return out



def _objects(values: List[Any]) -> np.ndarray:
    """A 1-d object array of the values as they are (tuples too, which
    NumPy would otherwise take for a second dimension)."""
    out = np.empty(len(values), dtype=object)
    for i, v in enumerate(values):
        out[i] = v
    return out
