"""Systems of several inlets: :func:`system` finds every equilibrium of the
inlets' areas, with its stability, and the flow field of two of them.

The areas follow the law of one inlet, for each inlet j with its own
channel: L_j dA_j/dt = M_j ((uhat_j / ueq_j)^p - 1), time in years, M_j
the inlet's littoral drift [m^3/year or ft^3/year] (docs/theory/systems.rst).
A system given no drift at all takes a unit drift at every inlet: its rates
and eigenvalues are then per unit of drift (``System.drift_given`` False)."""

from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Mapping, Optional, Sequence, Tuple, Union
import os

from ._inputs import system_tables
from ._loading import _zefcalc, np
from ._results import _frozen_array

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = ["system", "System", "FlowField"]


@dataclass(frozen=True, eq=False)
class FlowField:
    """The evolution of two inlets' areas over the plane of their areas.

    Attributes:
        inlets: the names of the two inlets (the first along ``area1``).
        area1: the grid's areas of the first inlet, log-spaced over its
            search range [m^2 or ft^2].
        area2: those of the second.
        rate1: the first inlet's d ln A / dt = (dA/dt) / A by the law at
            ``(area1[i], area2[j])``, indexed ``[j, i]`` (as
            ``numpy.meshgrid(area1, area2)``) [1/year, or per unit of
            drift]; NaN where no periodic state was found; zero on the
            inlet's equilibrium curve.
        rate2: the second inlet's.
        others: every inlet's area, NaN for the two of the plane.
        paths: ``(kind, area1, area2)`` for each path of the evolution:
            ``"separatrix"`` (the border between areas that end in
            different states) or ``"trajectory"``.
    """

    inlets: Tuple[str, str]
    area1: np.ndarray
    area2: np.ndarray
    rate1: np.ndarray
    rate2: np.ndarray
    others: np.ndarray
    paths: Tuple[Tuple[str, np.ndarray, np.ndarray], ...]

    def dadt(self) -> Tuple[np.ndarray, np.ndarray]:
        """dA/dt of the two inlets on the grid [m^2/year or ft^2/year, or
        per unit of drift], ``[j, i]`` as the rates."""
        a1, a2 = np.meshgrid(self.area1, self.area2)
        return a1 * self.rate1, a2 * self.rate2


@dataclass(frozen=True, eq=False)
class System:
    """What :func:`system` returns.

    Attributes:
        inlets: the inlets' names, in the case's order.
        channels: one row per channel at the given areas (index: name):
            ``kind`` (``"inlet"`` or ``"connection"``), ``area``,
            ``flood_peak_vel``, ``ebb_peak_vel`` (and, for one release,
            ``peak_flood_vel``, ``peak_ebb_vel``), ``tidal_prism``,
            and, NaN for a connection, ``equil_vel``, ``littoral_drift``
            (M_j [m^3/year or ft^3/year]; NaN where none is given),
            ``excess`` (uhat / ueq - 1) and ``rate`` (the law's dA/dt
            [m^2/year or ft^2/year, or per unit of drift]), named and meant
            as in ``zefcalc system --format json``. (``rate`` was uhat /
            ueq - 1 before the law was in years: that is ``excess`` now.)
        basins: one row per basin (index: name): ``amp_ratio``, ``range``.
        equilibria: one row per equilibrium: each inlet's area (a column per
            inlet, named as the inlet; 0 when closed), ``kind``
            (``"stable"``, ``"unstable"`` or ``"saddle"``), ``eigenvalue_1``
            ... ``eigenvalue_n`` (complex, [1/year, or per unit of drift], in order
            of real part) and
            ``residual`` (the largest ``|uhat / ueq - 1|`` of the open
            inlets).
        jacobians: per equilibrium the evolution's Jacobian dA_i/dt over
            A_j [1/year, or per unit of drift] (a closed inlet's row holds
            its rate on the
            diagonal; an open inlet's entries for a closed one are NaN).
        field: the flow field of two inlets, or None (one inlet, or
            ``field=False``).
        criterion: the peak compared with the equilibrium velocity.
        evaluations: the network solves of the equilibrium search.
        unconverged: of them, those without a periodic state.
        unit_system: the case's, 1 (SI: m, m^2) or 0 (English: ft, ft^2).
        drift_given: whether any inlet has a littoral drift (else every
            inlet takes 1 m^3/year or ft^3/year, and the rates are per unit
            of drift).
    """

    inlets: Tuple[str, ...]
    channels: "pandas.DataFrame"
    basins: "pandas.DataFrame"
    equilibria: "pandas.DataFrame"
    jacobians: Tuple[np.ndarray, ...]
    field: Optional[FlowField]
    criterion: str
    evaluations: int
    unconverged: int
    unit_system: int = 1
    drift_given: bool = True

    def __repr__(self) -> str:
        # The frames and the flow field summarised: in full they run to
        # a hundred thousand characters.
        kinds = ", ".join(self.equilibria["kind"]) if len(self.equilibria) else "none"
        field = "None" if self.field is None else (
            f"<{len(self.field.area1)} x {len(self.field.area2)} of {', '.join(self.field.inlets)}>")
        return (f"System(inlets={self.inlets!r}, equilibria=<{len(self.equilibria)}: {kinds}>, "
                f"field={field}, criterion={self.criterion!r}, "
                f"evaluations={self.evaluations}, unconverged={self.unconverged}, "
                f"unit_system={self.unit_system})")


def system(
    case: Union[Mapping[str, Any], str, "os.PathLike[str]"],
    *,
    criterion: str = "flood",
    pair: Optional[Sequence[str]] = None,
    field: bool = True,
    grid: int = 40,
    points: Optional[int] = None,
    threads: Optional[int] = None,
    no_limit: bool = False,
) -> System:
    """A system of several inlets: its equilibria, their stability, and the
    flow field of two inlets.

    The sea, one or more basins and the channels joining them, each inlet
    with its own area-prism relation, as the ``zefcalc system`` case file
    has them. The areas of the inlets evolve as L_j dA_j/dt = M_j
    ((uhat_j / ueq_j)^p - 1), in years (the module's head); an equilibrium
    is a set of
    areas where every open inlet runs at its equilibrium velocity, the
    others closed.

    Args:
        case: the path of a system file (TOML), or a dict of its tables:
            ``{"sea": {...}, "basin": [{...}, ...], "channel": [{...}, ...]}``
            with the keys of the file in either spelling (``bay_area`` or
            ``bayArea``); ``sea`` may hold a list ``constituent`` of dicts
            with ``amplitude``, ``period``, ``phase``.
        criterion: ``"flood"`` (default), ``"ebb"`` or ``"max"``: which peak
            velocity of an inlet is compared with its equilibrium velocity.
        pair: the two inlets of the flow field (default: the first two);
            the others are held at the areas of an equilibrium (the stable
            one with them open and the most inlets open, if any).
        field: whether to compute the flow field (it takes ``grid`` squared
            network solves).
        grid: points per axis of the flow field.
        points: points per open inlet of the equilibrium search's scan
            (default: 48 for one, 24 for two, fewer for more).
        threads: threads to use (default: one per core).
        no_limit: run an equilibrium search of more than a million network
            solves (its grid must still fit 16 GiB), as ``--no-limit``.

    Returns:
        System: the channels and basins at the given areas and the
        equilibria as DataFrames, the flow field as arrays.

    Raises:
        ValueError: a problem with the case (naming the table, its name and
            the key) or with the other arguments.
    """
    import pandas as pd

    if isinstance(case, os.PathLike):
        case = os.fspath(case)
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise ValueError(f"threads: must be a positive integer, got {threads!r}")
    if points is not None and (isinstance(points, bool) or not isinstance(points, int) or points < 2):
        raise ValueError(f"points: must be an integer of at least 2, got {points!r}")
    if isinstance(grid, bool) or not isinstance(grid, int) or grid < 2:
        raise ValueError(f"grid: must be an integer of at least 2, got {grid!r}")
    if pair is not None:
        pair = list(pair)
    if isinstance(case, Mapping):
        case = system_tables(case)
    d = _zefcalc.system(case, criterion, pair, grid, points or 0, threads or 0, bool(field),
                         bool(no_limit))

    inlets = tuple(d["inlets"])
    channels = pd.DataFrame.from_dict(d["channels"], orient="index")
    channels.index.name = "name"
    basins = pd.DataFrame.from_dict(d["basins"], orient="index")
    basins.index.name = "name"
    rows = []
    for e in d["equilibria"]:
        row = {name: float(a) for name, a in zip(inlets, e["areas"])}
        row["kind"] = e["kind"]
        for k, v in enumerate(e["eigenvalues"], start=1):
            row[f"eigenvalue_{k}"] = complex(v)
        row["residual"] = e["residual"]
        rows.append(row)
    eigen = [f"eigenvalue_{k}" for k in range(1, len(inlets) + 1)]
    equilibria = pd.DataFrame(rows, columns=[*inlets, "kind", *eigen, "residual"])
    jacobians = tuple(_frozen_array(e["jacobian"]) for e in d["equilibria"])

    flow = None
    if "field" in d:
        f = d["field"]
        flow = FlowField(
            inlets=(inlets[f["first"]], inlets[f["second"]]),
            area1=_frozen_array(f["area1"]),
            area2=_frozen_array(f["area2"]),
            rate1=_frozen_array(f["rate1"]),
            rate2=_frozen_array(f["rate2"]),
            others=_frozen_array(f["areas"]),
            paths=tuple((kind, _frozen_array(a1), _frozen_array(a2)) for kind, a1, a2 in f["paths"]),
        )
    return System(inlets=inlets, channels=channels, basins=basins, equilibria=equilibria,
                  jacobians=jacobians, field=flow, criterion=d["criterion"],
                  evaluations=int(d["evaluations"]), unconverged=int(d["unconverged"]),
                  unit_system=int(d["unit_system"]), drift_given=bool(d["drift_given"]))
