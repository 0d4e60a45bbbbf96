"""The result classes of :func:`zefcalc.section` and :func:`zefcalc.sweep`:
frozen dataclasses whose series are read-only float64 arrays. The results of a
model that reports further figures are subclasses with them."""

from dataclasses import dataclass, field, fields, make_dataclass
from typing import Any, Dict, Optional, Tuple

import warnings

from ._loading import _zefcalc, np

__all__ = ["Equilibrium", "Section", "Sweep", "NonlinearSection", "NonlinearSweep", "FIGURES"]

# A field shown by repr() only when it differs from its default.
_QUIET = {"quiet": True}


def _frozen_array(a: Any) -> np.ndarray:
    arr = np.array(a, dtype=np.float64)
    arr.flags.writeable = False
    return arr


def _series_frame(time_axis: np.ndarray, **columns: Optional[np.ndarray]) -> Any:
    """Time series as a DataFrame with a TimedeltaIndex (``time_axis`` is in
    hours); series that are None are left out."""
    import pandas as pd
    index = pd.to_timedelta(np.asarray(time_axis), unit="h")
    index.name = "time"
    return pd.DataFrame({k: v for k, v in columns.items() if v is not None}, index=index)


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
            if f.metadata.get("quiet") and (v is None or (isinstance(v, str) and v == f.default)):
                continue
            if isinstance(v, np.ndarray):
                parts.append(f"{f.name}=<{v.shape[0]} values>")
            elif isinstance(v, _Result):
                parts.append(f"{f.name}={type(v).__name__}(...)")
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
        refined_area: the root of the model's own curves between those two
            trial areas (to about 1e-10 of the area), the area the sweep's
            ``reading`` and the tool give; None where it was not found
            (``area`` is then the one to read).
        refined_velocity: the velocity there; None likewise.
        jump: True where the model's peak curve jumps across the equilibrium
            velocity at ``refined_area`` rather than crossing it (the
            library's curve does where its overtide lag turns by 180
            degrees): the sign change still holds an inlet there (stable)
            or drives it off (unstable), and ``refined_velocity`` is the
            equilibrium velocity there; the reading's notes say so.
    """

    area: float
    velocity: float
    kind: str
    lower: int
    refined_area: Optional[float] = field(default=None, metadata=_QUIET)
    refined_velocity: Optional[float] = field(default=None, metadata=_QUIET)
    jump: bool = field(default=False, metadata=_QUIET)

    @property
    def stable(self) -> bool:
        """True for a stable equilibrium."""
        return self.kind == "stable"

    @property
    def best_area(self) -> float:
        """The area to show: ``refined_area`` where found, else ``area``
        (as the tool's table, its plot and the reading give it)."""
        return self.area if self.refined_area is None else self.refined_area

    @property
    def best_velocity(self) -> float:
        """The velocity at :attr:`best_area`."""
        return self.velocity if self.refined_velocity is None else self.refined_velocity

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
        model: the model that gave it (``"linear"``, the library's, by
            default).
    """

    hyd_radius: float
    amp_ratio: float
    equil_vel: float
    area: float
    time_axis: np.ndarray
    sea_tide: np.ndarray
    bay_tide: np.ndarray
    velocity: np.ndarray
    inputs: Dict[str, Any]

    #: Which model gave the result, as the registry names it (:data:`MODELS`).
    model: str = field(default="linear", metadata=_QUIET)

    def to_frame(self) -> "Any":
        """The sea tide, bay tide and velocity over two days as a pandas
        DataFrame indexed by time (a ``TimedeltaIndex``, 0 to 48 hours in
        half hours)."""
        return _series_frame(self.time_axis, sea_tide=self.sea_tide, bay_tide=self.bay_tide,
                             velocity=self.velocity)


#: Every figure of a section, from the native layer's one table of them
#: (its names, old name, meaning, units, whether models report it and
#: whether calibration measures it), in its order.
FIGURES: Tuple[Dict[str, Any], ...] = tuple(dict(f) for f in _zefcalc.figures())


def _figure_line(f: Dict[str, Any]) -> str:
    english, si = f["units"]
    unit = (f" [{si}]" if si == english else f" [{si} or {english}]") if si else " [-]"
    line = f"        {f['name']}: {f['meaning']}{unit}."
    if f["old_name"]:
        line += f" ``{f['old_name']}`` before (still read for one release)."
    return line


def _old_name(name: str, old: str) -> property:
    """The figure ``name`` under its old name, which says so when read."""

    def get(self: Any) -> Any:
        warnings.warn(_zefcalc.old_figure_name(old), DeprecationWarning, stacklevel=2)
        return getattr(self, name)

    return property(get, doc=f"``{name}`` under its old name (for one release).")


_NONLINEAR_DOC = """One inlet cross-section of a model that reports further figures, the
    result of :func:`section` with such a model (harmonic, nonlinear,
    keulegan: each model's ``figures`` in :func:`models`); ``model`` names
    it. A figure the model does not report is None.

    The nonlinear model keeps the friction quadratic and the channel's
    inertia, and reports its periodic state (for a sea tide that repeats
    after one period; otherwise the whole periods after a spin-up).
    Besides the fields of :class:`Section` (``amp_ratio`` is, as for every
    model, the bay's amplitude of the main constituent over the sea's; the
    series start at the sea tide's phase 0), its figures, by the names of
    every front end:

    Attributes:
""" + "\n".join(_figure_line(f) for f in FIGURES if f["reported"]) + """
        converged: False when the periodic state was not found to the
            solver's tolerance: the figures are then less accurate than
            stated.
    """

# The fields are the figures models report, as the native table names
# them; each old name a property that warns.
NonlinearSection = make_dataclass(
    "NonlinearSection",
    [(f["name"], Optional[float], field(default=None, metadata=_QUIET))
     for f in FIGURES if f["reported"]]
    + [("converged", Optional[bool], field(default=None, metadata=_QUIET))],
    bases=(Section,), frozen=True, eq=False, repr=False,
    namespace={"__doc__": _NONLINEAR_DOC,
               **{f["old_name"]: _old_name(f["name"], f["old_name"])
                  for f in FIGURES if f["reported"] and f["old_name"]}})
NonlinearSection.__module__ = __name__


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
        criterion: the velocity the equilibria and the crossing are of:
            ``"flood"`` (``peak_vel``, the library's), ``"ebb"``
            (``peak_ebb_vel``) or ``"max"`` (the larger of the two).
        peak_ebb_vel: the ebb peak (magnitude) at each trial area [m/s or
            ft/s], for a criterion other than flood and from a model that
            gives it at every step; None otherwise.
        model: the model that gave it (``"linear"``, the library's, by
            default).
        reading: what the equilibria say about the inlet's future, as
            ``zefcalc sweep`` reads it after "Reading: " (e.g. "an inlet
            smaller than 58.23 m^2 (unstable) tends to close; one larger
            than 58.23 m^2 settles at 270 m^2 (stable)"), or why the samples
            cannot carry a verdict, with a smaller ``area_scale`` that does.
        notes: what decided the reading, one sentence each: the areas that
            cannot carry the river, a reading by the larger peak that
            differs, the library's overtide phase.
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
    inputs: Dict[str, Any]
    criterion: str = field(default="flood", metadata=_QUIET)
    peak_ebb_vel: Optional[np.ndarray] = field(default=None, metadata=_QUIET)
    reading: str = field(default="", metadata=_QUIET)
    notes: Tuple[str, ...] = field(default=(), metadata=_QUIET)
    #: Which model gave the result, as the registry names it (:data:`MODELS`).
    model: str = field(default="linear", metadata=_QUIET)

    @property
    def crossed(self) -> bool:
        """True when the two curves cross (``cross_area`` is not None)."""
        return self.cross_area is not None

    def to_frame(self) -> "Any":
        """The swept curves as a pandas DataFrame indexed by the trial area
        (``area``): ``peak_vel``, ``equil_vel`` and, where the sweep has it,
        ``peak_ebb_vel``.

        >>> import warnings; warnings.simplefilter("ignore", InputWarning)
        >>> r = sweep(**read_case("examples/typical_si_inlet.toml"))
        >>> curves = r.to_frame()
        >>> curves.index.name, list(curves.columns)
        ('area', ['peak_vel', 'equil_vel'])
        >>> round(float(curves.peak_vel.idxmax()), 1)     # the area of the largest peak
        150.1
        """
        import pandas as pd
        columns = {"peak_vel": self.peak_vel, "equil_vel": self.equil_vel}
        if self.peak_ebb_vel is not None:
            columns["peak_ebb_vel"] = self.peak_ebb_vel
        return pd.DataFrame(columns, index=pd.Index(self.sweep_area, name="area"))

    def series(self) -> "Any":
        """The series at the crossing area (the velocity at the last trial
        area without a crossing) as a DataFrame indexed by time, as
        :meth:`Section.to_frame`."""
        return _series_frame(self.time_axis, sea_tide=self.sea_tide, bay_tide=self.bay_tide,
                             velocity=self.velocity)



@dataclass(frozen=True, eq=False, repr=False)
class NonlinearSweep(Sweep):
    """An area sweep of a model that reports further figures (harmonic,
    nonlinear, keulegan), the result of :func:`sweep` with such a model:
    the library's trial areas and stop rule on the flood peak, ``peak_vel``
    the flood peak and ``peak_ebb_vel`` the ebb peak of each, the
    equilibria of the ``criterion``'s curve.

    Attributes:
        converged: False when the periodic state was not found to the
            solver's tolerance at a trial area or at the crossing.
        crossing: the inlet at the crossing area in full, a
            :class:`NonlinearSection`; None without a crossing.
    """

    converged: bool = True
    crossing: Optional[NonlinearSection] = None
