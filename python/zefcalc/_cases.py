"""One case at a time: :func:`section` (the library's ZefCalib, or the
nonlinear model), :func:`sweep` (ZefCalc, or the nonlinear model) and the
unit symbols of a unit system. Inputs are checked by the study layer, as
the zefcalc tool checks them."""

import contextlib
import decimal
import numbers
import os
import re
import tempfile
import warnings
from dataclasses import fields
from typing import TYPE_CHECKING, Any, Dict, Iterator, Mapping, Optional, Sequence, Tuple, Union

from ._loading import _zefcalc, np

if TYPE_CHECKING:  # pragma: no cover
    import pandas
from ._results import (Equilibrium, NonlinearSection, NonlinearSweep, Section, Sweep,
                       _frozen_array)

__all__ = ["section", "sweep", "units", "models", "MODELS", "InputWarning", "SECTION_INPUTS", "SWEEP_INPUTS",
           "RELATION_SETS", "DEFAULTS", "read_case"]


class InputWarning(UserWarning):
    """An input that is accepted but ignored or questionable: ``prism_coef``
    or ``prism_exp`` given with a built-in relation set (ignored), or a
    perimeter too short to hold the area (of all cross-sections of area A
    the half-circle has the least wetted perimeter, sqrt(2 pi A)). The
    message names the input; the zefcalc tool prints the same warnings."""


InputWarning.__module__ = "zefcalc"


def _warn(messages: Any) -> None:
    for message in messages:
        warnings.warn(message, InputWarning, stacklevel=3)

UnitSystem = Union[int, str]
#: A relation set: 0 to 3 (or another integer for the custom relation), a
#: built-in set's name, or (c, m) of a custom A = c P^m.
RelationSet = Union[int, str, Tuple[float, float]]
#: A constituent: a mapping of amplitude, period and phase, or a sequence
#: (amplitude, period[, phase]).
Constituent = Union[Mapping[str, float], Sequence[float]]

# (snake_case, camelCase, section input, sweep input, required with a
# built-in relation, SI unit, English unit)
_KEYS = tuple(_zefcalc.keys())

#: Input names of :func:`section`, in the tools' order.
SECTION_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[2])
#: Input names of :func:`sweep` and :func:`study`, in the tools' order.
SWEEP_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[3])

# Needed by a custom relation, the nonlinear model or the harmonic tide
# only: None stands for not given.
_OPTIONAL = tuple(k[0] for k in _KEYS if k[3] and not k[4]) + ("tide_amp", "tide_amp2")
_ALL_INPUTS = frozenset(k[0] for k in _KEYS)
_SNAKE = {k[1]: k[0] for k in _KEYS}


# Inputs that take something other than a number: a unit system's name, a
# file, a list of constituents, a relation set's name or (c, m).
_NOT_NUMBERS = ("unit_system", "sea_level_file", "constituents", "relation_set")


def _type_name(v: Any) -> str:
    t = type(v)
    return t.__name__ if t.__module__ == "builtins" else f"{t.__module__}.{t.__qualname__}"


def _is_number(v: Any) -> bool:
    """A real number of Python or NumPy (a 0-d array too), not a bool."""
    if isinstance(v, np.ndarray) and v.ndim == 0:
        v = v[()]
    if isinstance(v, (bool, np.bool_)):
        return False
    return isinstance(v, (numbers.Real, np.integer, np.floating, decimal.Decimal))


def _check_type(name: str, v: Any) -> None:
    """TypeError for a value of the wrong type: a number given as text, a
    bool, a list. Values of the right type are checked by the study layer,
    which names the range."""
    if name in _NOT_NUMBERS or name not in _ALL_INPUTS:
        return  # checked (or refused as unknown) by the study layer
    if isinstance(v, np.ndarray) and v.ndim == 0:
        v = v[()]
    if isinstance(v, np.ndarray):
        raise ValueError(
            f"{name}: one number expected, got an array of shape {v.shape} "
            "(zefcalc.study runs many cases)")
    if not _is_number(v):
        shown = f" ({v!r})" if isinstance(v, str) else ""
        raise TypeError(f"{name}: must be a number, not {_type_name(v)}{shown}")


#: The built-in relation sets by name, as the study layer names them.
RELATION_SETS: Dict[str, int] = {name: n for n, name, *_ in _zefcalc.relation_sets() if name}
_CUSTOM_RELATION_SET = 4  # any set outside 0..3 is the custom relation


def _relation_set(v: Any, values: Dict[str, Any], out: Dict[str, Any]) -> Any:
    """A relation set as the study layer takes it: an integer as given, a
    built-in set by name, (c, m) as the custom relation."""
    if isinstance(v, (bool, np.bool_)):
        raise TypeError(f"relation_set: an integer, a name or (c, m), not {v!r}")
    if isinstance(v, str):
        if v.lower() not in RELATION_SETS:
            names = ", ".join(f'"{n}"' for n in RELATION_SETS)
            raise ValueError(f"relation_set: unknown relation \"{v}\" (use {names}, "
                             "an integer 0 to 3, or (c, m) for A = c P^m)")
        return RELATION_SETS[v.lower()]
    if isinstance(v, (tuple, list)):
        if len(v) != 2 or not all(_is_number(x) for x in v):
            raise TypeError(f"relation_set: (c, m) of A = c P^m expected, got {v!r}")
        if values.get("prism_coef") is not None or values.get("prism_exp") is not None:
            raise ValueError("relation_set: (c, m) gives prism_coef and prism_exp; "
                             "do not give them as well")
        out["prism_coef"], out["prism_exp"] = float(v[0]), float(v[1])
        return _CUSTOM_RELATION_SET
    return v


#: Defaults of inputs that have a usual value: the M2 tide's period [s],
#: the exit loss of a jet that loses its whole velocity head, SI units.
DEFAULTS: Dict[str, Any] = {"period": 44712.0, "loss_exit": 1.0, "unit_system": "SI"}


def _with_defaults(inputs: Dict[str, Any]) -> Dict[str, Any]:
    """The inputs with the defaults of those not given (either spelling)."""
    given = {_SNAKE.get(k, k) for k in inputs}
    return {**{k: v for k, v in DEFAULTS.items() if k not in given}, **inputs}


def _record_of(series: Any) -> Tuple[np.ndarray, np.ndarray]:
    """Times [s] and levels of a measured sea level given as a pandas Series
    (index: a TimedeltaIndex, a DatetimeIndex or seconds)."""
    import pandas as pd
    if not isinstance(series, pd.Series):
        raise TypeError("sea_level: a pandas Series of levels indexed by time, not "
                        f"{_type_name(series)}")
    index = series.index
    if isinstance(index, pd.TimedeltaIndex):
        t = index.total_seconds().to_numpy(dtype=np.float64)
    elif isinstance(index, pd.DatetimeIndex):
        t = (index - index[0]).total_seconds().to_numpy(dtype=np.float64)
    elif index.dtype.kind in "iuf":
        t = index.to_numpy(dtype=np.float64)
    else:
        raise TypeError("sea_level: the index must be times: a TimedeltaIndex, a "
                        f"DatetimeIndex or seconds, not {index.dtype}")
    if series.dtype.kind not in "iuf":
        raise TypeError(f"sea_level: the levels must be numbers, not {series.dtype}")
    return t, series.to_numpy(dtype=np.float64)


@contextlib.contextmanager
def _sea_level(values: Dict[str, Any]) -> Iterator[Optional[str]]:
    """A ``sea_level`` Series as the study layer reads a measured record:
    written to a private temporary CSV file for the call (the same checks as
    a file's, the messages naming ``sea_level``), removed afterwards."""
    series = values.pop("sea_level", None)
    if series is None:
        with _pair_terms(values):
            yield None
        return
    if values.get("sea_level_file") is not None:
        raise ValueError("sea_level: give it or sea_level_file, not both")
    t, h = _record_of(series)
    fd, path = tempfile.mkstemp(prefix="zefcalc-sea-level-", suffix=".csv")
    try:
        with os.fdopen(fd, "w") as f:
            f.write("time,level\n")
            f.writelines(f"{a!r},{b!r}\n" for a, b in zip(t.tolist(), h.tolist()))
        values["sea_level_file"] = path
        try:
            with _pair_terms(values):
                yield path
        except ValueError as e:
            said = str(e).replace(f'"{path}"', "the Series").replace(path, "the Series")
            # A line of the file is a position of the Series (the first
            # line holds the names).
            said = re.sub(r"the Series:(\d+)",
                          lambda m: _series_position(series, int(m.group(1)) - 2), said)
            raise ValueError(said.replace("sea_level_file", "sea_level")) from None
    finally:
        os.unlink(path)


def _series_position(series: Any, k: int) -> str:
    if 0 <= k < len(series):
        return f"the Series at position {k} (index {series.index[k]!r})"
    return "the Series"


@contextlib.contextmanager
def _pair_terms(values: Dict[str, Any]) -> Iterator[None]:
    """A ``relation_set`` given as (c, m): the study layer's messages about
    the prism_coef and prism_exp it stands for name the pair instead."""
    pair = values.get("relation_set", values.get("relationSet"))
    if not (isinstance(pair, (tuple, list)) and len(pair) == 2):
        yield
        return
    try:
        yield
    except ValueError as e:
        said = re.sub(r"\bprism_coef: ", f"relation_set: c of (c, m) = {tuple(pair)!r}: ", str(e))
        said = re.sub(r"\bprism_exp: ", f"relation_set: m of (c, m) = {tuple(pair)!r}: ", said)
        raise ValueError(said) from None


def _inputs_with_record(inputs: Dict[str, Any], path: Optional[str], series: Any) -> Dict[str, Any]:
    """The inputs of a result, with the Series in place of its temporary file."""
    if path is None:
        return inputs
    inputs = {k: v for k, v in inputs.items() if k != "sea_level_file"}
    inputs["sea_level"] = series
    return inputs


def _case_values(values: Dict[str, Any]) -> Dict[str, Any]:
    """The keyword arguments of one case as the compiled core takes them."""
    out = {}
    for name, v in values.items():
        if v is None or type(v).__name__ == "NAType":
            continue  # not given (pd.NA too): a required input is then missing
        given, name = name, _SNAKE.get(name, name)  # either spelling is checked alike
        _check_type(name, v)
        if name == "unit_system" and isinstance(v, (bool, np.bool_)):
            raise TypeError(f"unit_system: 0 or \"English\", 1 or \"SI\", not {v!r}")
        if name == "relation_set":
            v = _relation_set(v, values, out)
        if name == "constituents":
            if isinstance(v, np.ndarray):
                v = v.tolist()  # rows of (amplitude, period[, phase])
        elif name == "sea_level_file":
            if isinstance(v, os.PathLike):
                v = os.fspath(v)
        out[given] = v  # as given: the study layer refuses an input given twice
    return out


# The figures that a Section's velocity series shows already (the library's
# half-hourly peaks): a model that reports no other has a plain Section.
_SERIES_PEAKS = ("flood_peak_vel", "ebb_peak_vel")
# The further figures' fields (with converged), as the section's dict names them.
_FIGURE_FIELDS = tuple(f.name for f in fields(NonlinearSection)
                       if f.name not in {g.name for g in fields(Section)})


def _section_of(d: Dict[str, Any]) -> Section:
    """The result class of a section's dict, from the figures its model
    reports (``d["figures"]``): a model with further figures has them all."""
    common = dict(
        hyd_radius=d["hyd_radius"],
        amp_ratio=d["amp_ratio"],
        equil_vel=d["equil_vel"],
        area=d["area"],
        time_axis=_frozen_array(d["time_axis"]),
        sea_tide=_frozen_array(d["sea_tide"]),
        bay_tide=_frozen_array(d["bay_tide"]),
        velocity=_frozen_array(d["velocity"]),
        inputs=d["inputs"],
    )
    common["model"] = d["model"]
    further = [f for f in d["figures"] if f not in _SERIES_PEAKS]
    if not further:
        return Section(**common)
    # Every figure the section has, under its name and its former one; a
    # figure the model reports only where it is not 0 (the river flow) is 0.
    figures = {f: d[f] for f in _FIGURE_FIELDS if f in d}
    for f in d["figures"]:
        figures.setdefault(f, 0.0)
    return NonlinearSection(**common, **figures)


_NONLINEAR_ARGS = """
        river_flow: river inflow into the bay [m^3/s or ft^3/s], >= 0
            (nonlinear model only; default 0).
        constituents: the sea tide as harmonic constituents instead of
            ``tide_amp`` and ``tide_amp2`` (nonlinear model only): a list of
            mappings ``{"amplitude": a, "period": T, "phase": deg}`` or of
            sequences ``(a, T[, deg])``, each ``a sin(2 pi t / T - phase)``,
            amplitude in m or ft (>= 0, one at least > 0), period in s,
            phase a lag in degrees (default 0). ``period`` stays the main
            period that the figures are given per.
        duration: the span [s] that constituents whose periods are not
            whole fractions of ``period`` are reported over (default 15
            days); constituents only.
        sea_level_file: the sea tide as a measured record instead (nonlinear
            model only): a CSV file of time [s] and level [m or ft], one
            sample a row (an optional first row of names, ``#`` comments),
            read from the working directory when relative; it must span
            one period to start from rest and the 48 hours of the series
            after it in whole periods: five periods of the M2 tide
            (223,560 s).
        sea_level: the measured record as a pandas Series instead of a file
            (nonlinear model only): levels [m or ft] indexed by time (a
            ``TimedeltaIndex``, a ``DatetimeIndex`` or seconds), checked as
            a file's samples; the result's ``inputs`` hold the Series.
        model: the model's name, one of :data:`MODELS` (each in
            :func:`models`):{model_list}"""


def section(
    *,
    tide_amp: Optional[float] = None,
    tide_amp2: Optional[float] = None,
    area: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float = 1.0,
    channel_length: float,
    manning_n: float,
    period: float = 44712.0,
    perimeter: float,
    unit_system: UnitSystem = "SI",
    relation_set: RelationSet,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
    river_flow: Optional[float] = None,
    constituents: Optional[Sequence[Constituent]] = None,
    duration: Optional[float] = None,
    sea_level_file: "Optional[Union[str, os.PathLike]]" = None,
    sea_level: "Optional[pandas.Series]" = None,
    model: str = "linear",
) -> Section:
    """Evaluate one inlet cross-section (the library's ZefCalib, or the
    nonlinear model).

    Lengths are in m with ``unit_system`` 1 / ``"SI"`` and in ft with 0 /
    ``"English"``; areas in their squares; the period in seconds.

    Args:
        tide_amp: sea-tide amplitude of the main constituent [m or ft], > 0.
        tide_amp2: sea-tide amplitude of the constituent at twice the
            frequency [m or ft], >= 0.
        area: inlet cross-sectional area [m^2 or ft^2], > 0.
        bay_area: bay surface area [m^2 or ft^2], > 0.
        loss_entry: entrance loss coefficient [-], >= 0.
        loss_exit: exit loss coefficient [-], >= 0 (default 1).
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (default
            44712, the M2 tide).
        perimeter: wetted perimeter of the cross-section [m or ft], > 0.
        unit_system: 1 or "SI" (metres, the default), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, or its name (``"atlantic"``, ``"gulf"``,
            ``"pacific"`` for sets 0, 1, 2, Jarrett's fits of 1976), any
            other integer for the custom one given by ``prism_coef`` and
            ``prism_exp``, or ``(c, m)`` for that custom one at once.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.{nonlinear_args}

    Returns:
        Section: hydraulic radius, amplitude ratio, equilibrium velocity and
        the sea-tide, bay-tide and velocity series over two days, and
        ``model``; with a model that reports further figures (harmonic,
        nonlinear, keulegan) a :class:`NonlinearSection` with every one of
        them.

    Warns:
        InputWarning: ``prism_coef``/``prism_exp`` given with a built-in
            relation set (ignored), or a perimeter too short to hold the
            area.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"manning_n: must be a
            finite number not below 0, got -0.03"``. Also when the inputs
            each pass their check but leave the model without a finite
            answer (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0),
            saying which inputs do; when the linear model is given an input
            only the nonlinear one takes; for an unknown ``model``.
        TypeError: an input of the wrong type: a number given as text or
            as a bool, a list for one number.
    """
    values = dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area=area, bay_area=bay_area,
        loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp, river_flow=river_flow, constituents=constituents,
        duration=duration, sea_level_file=sea_level_file, sea_level=sea_level)
    with _sea_level(values) as record:
        d = _zefcalc.section(_case_values(values), str(model))
    d["inputs"] = _inputs_with_record(d["inputs"], record, sea_level)
    _warn(d["warnings"])
    return _section_of(d)


def sweep(
    *,
    tide_amp: Optional[float] = None,
    tide_amp2: Optional[float] = None,
    area_scale: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float = 1.0,
    channel_length: float,
    manning_n: float,
    period: float = 44712.0,
    perimeter: float,
    unit_system: UnitSystem = "SI",
    relation_set: RelationSet,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
    river_flow: Optional[float] = None,
    constituents: Optional[Sequence[Constituent]] = None,
    duration: Optional[float] = None,
    sea_level_file: "Optional[Union[str, os.PathLike]]" = None,
    sea_level: "Optional[pandas.Series]" = None,
    model: str = "linear",
    criterion: str = "flood",
) -> Sweep:
    """Sweep the inlet area and find its equilibria (the library's ZefCalc,
    or the nonlinear model over the same trial areas).

    Trial areas are factor x ``area_scale`` for the factors 0.001, 0.101,
    0.201, ... up to 20 (at most 200 steps). For each one the peak inlet
    velocity over two days and the equilibrium velocity of the area-prism
    relation are recorded; the sweep stops once the peak has stopped rising
    and fallen below 0.33 m/s (1 ft/s). The last crossing of the two curves
    is the library's equilibrium, and the inlet is evaluated in full there.

    Lengths are in m with ``unit_system`` 1 / ``"SI"`` and in ft with 0 /
    ``"English"``; areas in their squares; the period in seconds.

    Args:
        tide_amp: sea-tide amplitude of the main constituent [m or ft], > 0.
        tide_amp2: sea-tide amplitude of the constituent at twice the
            frequency [m or ft], >= 0.
        area_scale: area per unit of the sweep factor [m^2 or ft^2], > 0:
            the sweep runs up to about 20 x area_scale.
        bay_area: bay surface area [m^2 or ft^2], > 0.
        loss_entry: entrance loss coefficient [-], >= 0.
        loss_exit: exit loss coefficient [-], >= 0 (default 1).
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (default
            44712, the M2 tide).
        perimeter: wetted perimeter [m or ft], > 0; the hydraulic radius of
            a trial area is area / perimeter.
        unit_system: 1 or "SI" (metres, the default), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, or its name (``"atlantic"``, ``"gulf"``,
            ``"pacific"`` for sets 0, 1, 2, Jarrett's fits of 1976), any
            other integer for the custom one given by ``prism_coef`` and
            ``prism_exp``, or ``(c, m)`` for that custom one at once.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.{nonlinear_args}
        criterion: the velocity the equilibria are found from: ``"flood"``
            (the flood peak, the library's, the default), ``"ebb"`` (the
            ebb peak) or ``"max"`` (the larger of the two at each trial
            area). The crossing is the last equilibrium of that curve, the
            inlet evaluated there in full.

    Returns:
        Sweep: the swept curves (``steps`` values each), the crossing
        (``cross_area``, ``cross_vel``, ``amp_ratio``; None when the curves
        do not cross), every equilibrium with its kind, and the inlet's
        series at the crossing area, and ``model``; with a model that
        reports further figures a :class:`NonlinearSweep`, with the
        crossing in full.

    Warns:
        InputWarning: ``prism_coef``/``prism_exp`` given with a built-in
            relation set (ignored), or a perimeter too short to hold the
            largest trial areas the sweep reaches (the message says which,
            and whether equilibria are among them).

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"perimeter: must be a
            positive finite number, got 0"``. Also when the inputs each pass
            their check but leave the model without a finite answer
            (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0, or an
            ``area_scale`` whose trial areas overflow), saying which inputs
            do; when the linear model is given an input only the nonlinear
            one takes; for an unknown ``model`` or ``criterion``.
        TypeError: an input of the wrong type: a number given as text or
            as a bool, a list for one number.
    """
    values = dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area_scale=area_scale,
        bay_area=bay_area, loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp, river_flow=river_flow, constituents=constituents,
        duration=duration, sea_level_file=sea_level_file, sea_level=sea_level)
    with _sea_level(values) as record:
        d = _zefcalc.sweep(_case_values(values), str(model), str(criterion))
    d["inputs"] = _inputs_with_record(d["inputs"], record, sea_level)
    _warn(d["warnings"])
    crossed = d["crossed"]
    extra: Dict[str, Any] = {"reading": d["reading"], "notes": tuple(d["notes"])}
    extra["model"] = d["model"]
    if "peak_ebb_vel" in d:
        extra["criterion"] = d["criterion"]
        extra["peak_ebb_vel"] = _frozen_array(d["peak_ebb_vel"])
    cls = Sweep
    if [f for f in d["figures"] if f not in _SERIES_PEAKS]:
        cls = NonlinearSweep
        extra["converged"] = d.get("converged", True)
        extra["crossing"] = _section_of(d["crossing"]) if crossed else None
    return cls(
        steps=d["steps"],
        sweep_area=_frozen_array(d["sweep_area"]),
        peak_vel=_frozen_array(d["peak_vel"]),
        equil_vel=_frozen_array(d["equil_vel"]),
        cross_area=d["cross_area"] if crossed else None,
        cross_vel=d["cross_vel"] if crossed else None,
        amp_ratio=d["amp_ratio"] if crossed else None,
        hyd_radius=d["hyd_radius"],
        time_axis=_frozen_array(d["time_axis"]),
        velocity=_frozen_array(d["velocity"]),
        sea_tide=_frozen_array(d["sea_tide"]) if crossed else None,
        bay_tide=_frozen_array(d["bay_tide"]) if crossed else None,
        equilibria=tuple(Equilibrium(area=a, velocity=v, kind=k, lower=i,
                                     refined_area=ra, refined_velocity=rv, jump=j)
                         for a, v, k, i, ra, rv, j in d["equilibria"]),
        inputs=d["inputs"],
        **extra,
    )


def models() -> Tuple[Dict[str, Any], ...]:
    """The registered models, in the registry's order, each as it describes
    itself: ``name``, ``description``, ``linearised`` (whether its friction
    is linearised), ``cost`` (``"instant"``, a closed form per area, or
    ``"iterative"``, a periodic state integrated per area), ``refused_keys``
    (the inputs it does not take), ``figures`` (the further figures its
    sections report, snake_case) and ``default``.

    >>> [m["name"] for m in models()] == list(MODELS)
    True
    """
    return tuple(_zefcalc.models())


#: The names of the registered models (``model=`` of :func:`section`,
#: :func:`sweep` and the studies), the library's ``"linear"`` first.
MODELS: Tuple[str, ...] = tuple(m["name"] for m in _zefcalc.models())

# The model a run takes when none is named.
_DEFAULT_MODEL = next(m["name"] for m in _zefcalc.models() if m["default"])

# One line per registered model, for the docstrings.
_MODEL_LIST = "".join(
    f"\n            ``\"{m['name']}\"``{' (the default)' if m['default'] else ''}: "
    f"{m['description']}; {m['cost']}."
    for m in _zefcalc.models())

# The nonlinear model's arguments, documented once for both.
for _f in (section, sweep):
    _f.__doc__ = ((_f.__doc__ or "").replace("{nonlinear_args}", _NONLINEAR_ARGS)
                  .replace("{model_list}", _MODEL_LIST))
del _f


def units(unit_system: UnitSystem) -> Dict[str, str]:
    """Unit symbols of lengths, areas and velocities in a unit system.

    >>> units("SI")
    {'length': 'm', 'area': 'm^2', 'velocity': 'm/s'}
    """
    return dict(_zefcalc.units(unit_system))


def read_case(path: "Union[str, os.PathLike]", mode: Optional[str] = None) -> Dict[str, Any]:
    """The inputs a TOML case file gives (the files the zefcalc tool reads),
    as keyword arguments of :func:`sweep`, :func:`section` or
    :func:`evolve`.

    Either spelling of the keys is read (``manningN`` or ``manning_n``); a
    file may give both ``area`` and ``areaScale`` so that it serves a
    section and a sweep, and ``mode`` chooses which is read. A relative
    ``seaLevelFile`` is taken from the case file's directory. An evolving
    case (a file with an ``[evolution]`` table, as ``zefcalc evolve``
    reads it) is read whole for :func:`evolve`, or its inlet alone for a
    sweep.

    Args:
        path: the case file.
        mode: ``"sweep"``, ``"section"`` or ``"evolve"``; by default
            ``"evolve"`` for a file with an ``[evolution]`` table and
            ``"sweep"`` for any other.

    Returns:
        dict: the checked inputs in snake_case, for ``sweep(**case)``,
        ``section(**case)`` or ``evolve(**case)`` (the inlet's inputs, the
        ``[evolution]`` keys in snake_case and ``events``, a list of the
        file's ``[[event]]`` tables).

    Warns:
        InputWarning: what the tool warns of for the case (an ignored
            ``prismCoef``, a short perimeter).

    Raises:
        ValueError: the file cannot be read, is not valid TOML, or its inputs
            are refused; each message names the file, the line and the key.

    >>> case = read_case("examples/typical_si_inlet.toml")
    >>> case["manning_n"], case["unit_system"]
    (0.03, 1)
    >>> round(sweep(**case).cross_area, 3)
    269.967
    """
    if mode is not None and not isinstance(mode, str):
        raise TypeError(f"mode: \"section\", \"sweep\" or \"evolve\", not {mode!r}")
    from ._evolve import _evolving_tables
    tables = _evolving_tables(os.fspath(path))
    if mode is None:
        mode = "evolve" if tables is not None else "sweep"
    if mode == "evolve" or (mode == "sweep" and tables is not None):
        if tables is None:
            raise ValueError(f"{os.fspath(path)}: not an evolving case (no [evolution] table); "
                             "read it with mode=\"sweep\" or \"section\"")
        d, said = _zefcalc.read_evolution(os.fspath(path))
        _warn(said)
        return {**d, **tables} if mode == "evolve" else dict(d)
    if mode == "section" and tables is not None:
        raise ValueError(f"{os.fspath(path)}: an evolving case sweeps its inlet; read it with "
                         "mode=\"evolve\" or \"sweep\"")
    d, said = _zefcalc.read_case(os.fspath(path), mode)
    _warn(said)
    return dict(d)
