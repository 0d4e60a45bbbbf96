"""Hydraulics of a tidal inlet: bay response, inlet velocity and stability.

The inlet model of the ZefCalc library, from Python:

- :func:`section` evaluates one inlet cross-section (the library's ZefCalib):
  the bay's amplitude ratio, the inlet velocity, sea tide and bay tide over
  two days, the hydraulic radius and the equilibrium velocity of the
  area-prism relation.
- :func:`sweep` sweeps the cross-sectional area (ZefCalc): the curves of peak
  inlet velocity and of equilibrium velocity against area, their crossing
  (the stable equilibrium the library reports), every equilibrium of the
  stability diagram, and the inlet evaluated at the crossing area.
- :func:`study` sweeps many cases at once, on all cores or on a Dask cluster,
  and returns a pandas DataFrame with one row per case.

Units follow ``unit_system``: 1 or ``"SI"`` for metres and seconds, 0 or
``"English"`` for feet and seconds. Lengths (tide amplitudes, channel length,
perimeter, hydraulic radius) are in m or ft, areas in m^2 or ft^2,
velocities in m/s or ft/s, the tidal period in seconds and the time axis of
the series in hours (0, 0.5, ..., 48).

Inputs are checked as the zefcalc command-line tool checks them; a bad value
raises ValueError naming the argument. Results are the library's own, bit
for bit.

Example::

    import zefcalc
    r = zefcalc.sweep(tide_amp=0.5, tide_amp2=0.05, area_scale=100,
                      bay_area=5e6, loss_entry=0.1, loss_exit=1.0,
                      channel_length=500, manning_n=0.03, period=44712,
                      perimeter=50, unit_system="SI", relation_set=0)
    r.cross_area        # about 270 m^2
"""

import math
import os
import sys
from dataclasses import dataclass, fields
from typing import TYPE_CHECKING, Any, Dict, Mapping, Optional, Tuple, Union

from . import _build


def _import_numpy():
    try:
        import numpy
        return numpy
    except ImportError:
        pass
    # Another interpreter of the same Python version as the one the compiled
    # core was built for (a pyenv or virtualenv python3 first on PATH, say)
    # that has no NumPy of its own: use the packages of the build's
    # interpreter, after this interpreter's own.
    if sys.version_info[:2] == tuple(_build.PYTHON_VERSION_INFO[:2]):
        for d in _build.SITE_PACKAGES:
            if os.path.isdir(d) and d not in sys.path:
                sys.path.append(d)
    import numpy
    return numpy


try:
    np = _import_numpy()
    from . import _zefcalc
except ImportError as _e:  # pragma: no cover - depends on the interpreter
    raise ImportError(
        f"zefcalc cannot be loaded by {sys.executable} ({_e}); it was built "
        f"for {_build.PYTHON_EXECUTABLE} (Python {_build.PYTHON_VERSION}), "
        "with NumPy (Debian: python3-numpy). Run it with that interpreter.") from _e

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = [
    "section",
    "sweep",
    "study",
    "units",
    "Section",
    "Sweep",
    "Equilibrium",
    "SECTION_INPUTS",
    "SWEEP_INPUTS",
    "STUDY_OUTPUTS",
    "SERIES_LENGTH",
    "MAX_SWEEP_STEPS",
]

__version__: str = _build.VERSION

#: Samples of every time series (two days in half-hour steps).
SERIES_LENGTH: int = _zefcalc.SERIES_LENGTH
#: Greatest number of steps of an area sweep.
MAX_SWEEP_STEPS: int = _zefcalc.MAX_SWEEP_STEPS

UnitSystem = Union[int, str]

# (snake_case, camelCase, section input, sweep input, SI unit, English unit)
_KEYS = tuple(_zefcalc.keys())
_BY_NAME = {}
for _k in _KEYS:
    _BY_NAME[_k[0]] = _k
    _BY_NAME[_k[1]] = _k
del _k

#: Input names of :func:`section`, in the tools' order.
SECTION_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[2])
#: Input names of :func:`sweep` and :func:`study`, in the tools' order.
SWEEP_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[3])
#: Result columns that :func:`study` adds after the inputs.
STUDY_OUTPUTS: Tuple[str, ...] = ("steps", "cross_area", "cross_vel", "amp_ratio", "status")

_OPTIONAL = ("prism_coef", "prism_exp")  # needed for a custom relation only
_LABEL_COLUMN = "name"  # a study column passed through as the case's label
_LOCAL_BLOCK = 16384  # rows converted and run at once by a study without a client


# --------------------------------------------------------------------------
# Result types
# --------------------------------------------------------------------------


def _frozen_array(a: Any) -> np.ndarray:
    arr = np.array(a, dtype=np.float64)
    arr.flags.writeable = False
    return arr


class _Result:
    """Equality and a short repr for result classes holding arrays."""

    __hash__ = None  # type: ignore[assignment]  # arrays are not hashable

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        for f in fields(self):  # type: ignore[arg-type]
            a, b = getattr(self, f.name), getattr(other, f.name)
            if isinstance(a, np.ndarray) or isinstance(b, np.ndarray):
                if not (isinstance(a, np.ndarray) and isinstance(b, np.ndarray)):
                    return False
                if not np.array_equal(a, b, equal_nan=True):
                    return False
            elif a != b:
                return False
        return True

    def __repr__(self) -> str:
        parts = []
        for f in fields(self):  # type: ignore[arg-type]
            v = getattr(self, f.name)
            if f.name == "inputs":
                continue
            if isinstance(v, np.ndarray):
                parts.append(f"{f.name}=<{v.shape[0]} values>")
            elif isinstance(v, tuple) and f.name == "equilibria":
                parts.append(f"{f.name}=[{', '.join(repr(e) for e in v)}]")
            else:
                parts.append(f"{f.name}={v!r}")
        return f"{type(self).__name__}({', '.join(parts)})"

    def __setstate__(self, state: Dict[str, Any]) -> None:
        # Unpickled arrays are writable again; keep them read-only.
        for k, v in state.items():
            if isinstance(v, np.ndarray):
                v = v.copy()
                v.flags.writeable = False
            object.__setattr__(self, k, v)


@dataclass(frozen=True, eq=False, repr=False)
class Equilibrium(_Result):
    """One equilibrium of an inlet: a crossing of the peak-velocity curve and
    the equilibrium-velocity curve of a sweep.

    Attributes:
        area: cross-sectional area at the crossing [m^2 or ft^2].
        velocity: velocity at the crossing [m/s or ft/s].
        kind: ``"stable"`` where the peak velocity falls through the
            equilibrium velocity as the area grows (a disturbed inlet returns
            to this area), ``"unstable"`` where it rises through it (a
            disturbed inlet closes or grows to the stable area).
        lower: index into the sweep arrays of the sample before the
            crossing; the crossing lies between ``sweep_area[lower]`` and
            ``sweep_area[lower + 1]``.
    """

    area: float
    velocity: float
    kind: str
    lower: int

    @property
    def stable(self) -> bool:
        """True for a stable equilibrium."""
        return self.kind == "stable"

    def __repr__(self) -> str:
        return f"Equilibrium(area={self.area!r}, velocity={self.velocity!r}, kind={self.kind!r})"


@dataclass(frozen=True, eq=False, repr=False)
class Section(_Result):
    """One inlet cross-section evaluated, the result of :func:`section`.

    Lengths are in m (SI) or ft (English), areas in their squares,
    velocities in m/s or ft/s. Every series has :data:`SERIES_LENGTH` (97)
    float64 samples, one per entry of ``time_axis``.

    Attributes:
        hyd_radius: hydraulic radius, area / perimeter [m or ft].
        amp_ratio: bay/sea amplitude ratio of the main tidal constituent [-].
        equil_vel: equilibrium velocity that the area-prism relation assigns
            to the area [m/s or ft/s].
        area: the section's cross-sectional area [m^2 or ft^2].
        time_axis: sample times, hours 0, 0.5, ..., 48.
        sea_tide: sea level over two days [m or ft].
        bay_tide: bay level over two days [m or ft].
        velocity: inlet velocity over two days, positive flooding into the
            bay [m/s or ft/s].
        inputs: the checked inputs the section was computed from (snake_case
            names; ``unit_system`` as 0 or 1).
    """

    hyd_radius: float
    amp_ratio: float
    equil_vel: float
    area: float
    time_axis: np.ndarray
    sea_tide: np.ndarray
    bay_tide: np.ndarray
    velocity: np.ndarray
    inputs: Dict[str, Union[float, int]]


@dataclass(frozen=True, eq=False, repr=False)
class Sweep(_Result):
    """An area sweep, the result of :func:`sweep`.

    The sweep evaluates trial areas factor x ``area_scale`` for factors
    0.001, 0.101, ... (at most :data:`MAX_SWEEP_STEPS`, 200), and stops once
    the peak velocity has stopped rising and fallen below the stop velocity
    (0.33 m/s or 1 ft/s). Lengths are in m (SI) or ft (English), areas in
    their squares, velocities in m/s or ft/s.

    Attributes:
        steps: number of sweep steps made (1 ... 200).
        sweep_area: the trial areas, ``steps`` values [m^2 or ft^2].
        peak_vel: peak inlet velocity over two days at each trial area
            [m/s or ft/s].
        equil_vel: equilibrium velocity of the area-prism relation at each
            trial area [m/s or ft/s].
        cross_area: area of the last crossing of the two curves, the
            library's equilibrium [m^2 or ft^2]; None when they do not cross.
        cross_vel: velocity at that crossing [m/s or ft/s]; None when none.
        amp_ratio: bay/sea amplitude ratio at the crossing area [-]; None
            when there is no crossing.
        hyd_radius: hydraulic radius at the crossing area, or at the last
            trial area when there is no crossing [m or ft].
        time_axis: sample times of the series, hours 0, 0.5, ..., 48.
        velocity: inlet velocity over two days at the crossing area, or at
            the last trial area when there is no crossing [m/s or ft/s].
        sea_tide: sea level over two days [m or ft]; None when there is no
            crossing.
        bay_tide: bay level over two days at the crossing area [m or ft];
            None when there is no crossing.
        equilibria: every crossing of the two curves in order of increasing
            area, each with its kind (stable or unstable); the last one is
            the library's crossing.
        inputs: the checked inputs the sweep was computed from (snake_case
            names; ``unit_system`` as 0 or 1).
    """

    steps: int
    sweep_area: np.ndarray
    peak_vel: np.ndarray
    equil_vel: np.ndarray
    cross_area: Optional[float]
    cross_vel: Optional[float]
    amp_ratio: Optional[float]
    hyd_radius: float
    time_axis: np.ndarray
    velocity: np.ndarray
    sea_tide: Optional[np.ndarray]
    bay_tide: Optional[np.ndarray]
    equilibria: Tuple[Equilibrium, ...]
    inputs: Dict[str, Union[float, int]]

    @property
    def crossed(self) -> bool:
        """True when the two curves cross (``cross_area`` is not None)."""
        return self.cross_area is not None


# --------------------------------------------------------------------------
# Single cases
# --------------------------------------------------------------------------


def _case_values(values: Dict[str, Any]) -> Dict[str, Any]:
    """The keyword arguments of one case as the compiled core takes them."""
    out = {}
    for name, v in values.items():
        if v is None and name in _OPTIONAL:
            continue  # not given: only a custom relation needs it
        if isinstance(v, np.ndarray) and v.ndim > 0:
            raise ValueError(
                f"{name}: one number expected, got an array of shape {v.shape} "
                "(zefcalc.study runs many cases)")
        out[name] = v
    return out


def section(
    *,
    tide_amp: float,
    tide_amp2: float,
    area: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float,
    channel_length: float,
    manning_n: float,
    period: float,
    perimeter: float,
    unit_system: UnitSystem,
    relation_set: int,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
) -> Section:
    """Evaluate one inlet cross-section (the library's ZefCalib).

    Lengths are in m with ``unit_system`` 1 / ``"SI"`` and in ft with 0 /
    ``"English"``; areas in their squares; the period in seconds.

    Args:
        tide_amp: sea-tide amplitude of the main constituent [m or ft], > 0.
        tide_amp2: sea-tide amplitude of the constituent at twice the
            frequency [m or ft], >= 0.
        area: inlet cross-sectional area [m^2 or ft^2], > 0.
        bay_area: bay surface area [m^2 or ft^2], > 0.
        loss_entry: entrance loss coefficient [-], >= 0.
        loss_exit: exit loss coefficient [-], >= 0.
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (e.g. 44712
            for the M2 tide).
        perimeter: wetted perimeter of the cross-section [m or ft], > 0.
        unit_system: 1 or "SI" (metres), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, any other integer for the custom one given by
            ``prism_coef`` and ``prism_exp``.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.

    Returns:
        Section: hydraulic radius, amplitude ratio, equilibrium velocity and
        the sea-tide, bay-tide and velocity series over two days.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"manning_n: must be a
            finite number not below 0, got -0.03"``.
    """
    d = _zefcalc.section(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area=area, bay_area=bay_area,
        loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp)))
    return Section(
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


def sweep(
    *,
    tide_amp: float,
    tide_amp2: float,
    area_scale: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float,
    channel_length: float,
    manning_n: float,
    period: float,
    perimeter: float,
    unit_system: UnitSystem,
    relation_set: int,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
) -> Sweep:
    """Sweep the inlet area and find its equilibria (the library's ZefCalc).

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
        loss_exit: exit loss coefficient [-], >= 0.
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (e.g. 44712
            for the M2 tide).
        perimeter: wetted perimeter [m or ft], > 0; the hydraulic radius of
            a trial area is area / perimeter.
        unit_system: 1 or "SI" (metres), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, any other integer for the custom one given by
            ``prism_coef`` and ``prism_exp``.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.

    Returns:
        Sweep: the swept curves (``steps`` values each), the crossing
        (``cross_area``, ``cross_vel``, ``amp_ratio``; None when the curves
        do not cross), every equilibrium with its kind, and the inlet's
        series at the crossing area.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"perimeter: must be a
            positive finite number, got 0"``.
    """
    d = _zefcalc.sweep(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area_scale=area_scale,
        bay_area=bay_area, loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp)))
    crossed = d["crossed"]
    return Sweep(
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
        equilibria=tuple(Equilibrium(area=a, velocity=v, kind=k, lower=i)
                         for a, v, k, i in d["equilibria"]),
        inputs=d["inputs"],
    )


def units(unit_system: UnitSystem) -> Dict[str, str]:
    """Unit symbols of lengths, areas and velocities in a unit system.

    >>> units("SI")
    {'length': 'm', 'area': 'm^2', 'velocity': 'm/s'}
    """
    if isinstance(unit_system, str):
        name = unit_system.strip().lower()
        if name not in ("si", "english"):
            raise ValueError(f'unit_system: unknown unit system "{unit_system}" '
                             '(use 0 or "English", 1 or "SI")')
        code = 1 if name == "si" else 0
    elif isinstance(unit_system, (bool, np.bool_)) or unit_system not in (0, 1):
        raise ValueError(f"unit_system: unknown unit system {unit_system!r} "
                         '(use 0 or "English", 1 or "SI")')
    else:
        code = int(unit_system)
    return dict(_zefcalc.units(code))


# --------------------------------------------------------------------------
# Studies of many cases
# --------------------------------------------------------------------------


def _study_chunk(columns: Dict[str, Any], rows: int, threads: int = 1) -> Dict[str, Any]:
    """Sweeps of one chunk of a study: the task that runs on a Dask worker."""
    d = _zefcalc.study(columns, rows, threads)
    d["status"] = np.asarray(d["status"], dtype=object)
    return d


def _concat(parts: list) -> Dict[str, np.ndarray]:
    return {k: np.concatenate([p[k] for p in parts]) for k in STUDY_OUTPUTS}


def _column(values: Any) -> np.ndarray:
    arr = np.asarray(values)
    if arr.dtype.kind == "b":
        arr = arr.astype(object)  # refused by value, with its type named
    if arr.dtype.kind not in "fiu":
        arr = arr.astype(object)
    return arr


def _study_columns(frame: "pandas.DataFrame") -> Tuple[Dict[str, np.ndarray], list]:
    """The input columns of a study frame, checked as a whole."""
    columns: Dict[str, np.ndarray] = {}
    given = {}
    keep = []
    for name in frame.columns:
        if not isinstance(name, str):
            raise ValueError(f"column {name!r}: column names must be input names")
        if name == _LABEL_COLUMN:
            keep.append(name)
            continue
        info = _BY_NAME.get(name)
        if info is None:
            raise ValueError(
                f"{name}: unknown input (a study takes {', '.join(SWEEP_INPUTS)}"
                f" and a label column {_LABEL_COLUMN!r})")
        if not info[3]:
            raise ValueError(f"{name}: not a sweep input (a study sweeps; use area_scale)")
        snake = info[0]
        if snake in given:
            raise ValueError(f"{snake}: given twice (as {given[snake]!r} and {name!r})")
        given[snake] = name
        keep.append(name)
        columns[name] = _column(frame[name].to_numpy())
    missing = [k for k in SWEEP_INPUTS if k not in given and k not in _OPTIONAL]
    if missing:
        raise ValueError(f"{missing[0]}: missing (no column"
                         + (f"; also missing: {', '.join(missing[1:])})" if len(missing) > 1 else ")"))
    return columns, keep


def study(
    cases: "Union[pandas.DataFrame, Mapping[str, Any]]",
    *,
    client: Any = None,
    threads: Optional[int] = None,
    chunk_size: Optional[int] = None,
) -> "pandas.DataFrame":
    """Sweep many inlet cases: a sensitivity or Monte Carlo study.

    Every case (row) is swept as :func:`sweep` sweeps it and summarised by
    its number of steps and its crossing. Rows are independent: a row whose
    inputs are refused gets the reason in ``status`` and the others complete.

    Args:
        cases: a pandas DataFrame, or a mapping of equal-length arrays (or
            scalars, broadcast to every row), with one column per input of
            :func:`sweep`: ``tide_amp``, ``tide_amp2``, ``area_scale``,
            ``bay_area``, ``loss_entry``, ``loss_exit``, ``channel_length``,
            ``manning_n``, ``period``, ``perimeter``, ``unit_system``,
            ``relation_set`` and, for rows with a custom relation,
            ``prism_coef`` and ``prism_exp`` (the tool's camelCase names are
            accepted too). A column ``name`` is passed through as a label.
            A missing value (None, NaN) counts as not given.
        client: a ``dask.distributed.Client``. Without one the cases run on
            all cores of this machine in C++ threads, without the GIL; with
            one they are split into chunks that are mapped over the cluster
            and gathered in order, so the same call scales to a cluster.
        threads: threads to use without a client (default: one per core).
        chunk_size: rows per Dask task (default: about four tasks per worker
            thread); without a client, rows run at once (default 16384).

    Returns:
        pandas.DataFrame: one row per case in input order, with the input's
        index: the input columns as given, then ``steps`` (int), ``cross_area``
        [m^2 or ft^2], ``cross_vel`` [m/s or ft/s] and ``amp_ratio`` [-]
        (NaN without a crossing) and ``status``: ``"ok"``, ``"no crossing"``
        or ``"error: "`` and what is wrong with the row's inputs.

    Raises:
        ValueError: the cases as a whole are unusable: an unknown or
            repeated column, a required column missing, columns of
            different lengths.
    """
    import pandas as pd

    if isinstance(cases, pd.DataFrame):
        frame = cases
    elif isinstance(cases, Mapping):
        try:
            frame = pd.DataFrame(dict(cases))
        except ValueError as e:
            if all(np.ndim(v) == 0 for v in cases.values()):
                frame = pd.DataFrame(dict(cases), index=[0])
            else:
                raise ValueError(f"cases: columns of different lengths ({e})") from None
    else:
        raise TypeError("cases must be a pandas DataFrame or a mapping of columns, "
                        f"not {type(cases).__name__}")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise ValueError(f"threads: must be a positive integer, got {threads!r}")
    if chunk_size is not None and (isinstance(chunk_size, bool) or not isinstance(chunk_size, int) or chunk_size < 1):
        raise ValueError(f"chunk_size: must be a positive integer, got {chunk_size!r}")

    columns, keep = _study_columns(frame)
    rows = len(frame)

    if client is None:
        # In blocks, so that the converted inputs of a very long study
        # need not all be held at once.
        block = chunk_size or _LOCAL_BLOCK
        parts = [_study_chunk({k: v[s:s + block] for k, v in columns.items()},
                              min(block, rows - s), threads or 0)
                 for s in range(0, rows, block)]
        d = _concat(parts) if parts else _study_chunk(columns, 0, 1)
    else:
        if chunk_size is None:
            workers = sum(client.nthreads().values()) or 1
            chunk_size = max(16, math.ceil(rows / (4 * workers)))
        starts = range(0, rows, chunk_size)
        chunks = [{k: v[s:s + chunk_size] for k, v in columns.items()} for s in starts]
        sizes = [min(chunk_size, rows - s) for s in starts]
        futures = client.map(_study_chunk, chunks, sizes, pure=False) if chunks else []
        parts = client.gather(futures) if futures else []
        d = _concat(parts) if parts else _study_chunk(columns, 0, 1)

    out = frame[keep].copy()
    out["steps"] = np.asarray(d["steps"], dtype=np.int64)
    out["cross_area"] = d["cross_area"]
    out["cross_vel"] = d["cross_vel"]
    out["amp_ratio"] = d["amp_ratio"]
    out["status"] = np.asarray(d["status"], dtype=object)
    return out
