"""The result classes of :func:`zefcalc.section` and :func:`zefcalc.sweep`:
frozen dataclasses whose series are read-only float64 arrays."""

from dataclasses import dataclass, fields
from typing import Any, Dict, Optional, Tuple, Union

from ._loading import np

__all__ = ["Equilibrium", "Section", "Sweep"]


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


# Shown, documented and pickled as members of the package itself.
for _cls in (Equilibrium, Section, Sweep):
    _cls.__module__ = "zefcalc"
del _cls
