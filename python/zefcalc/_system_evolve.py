"""A system's inlets through time: :func:`zefcalc.evolve` given a system file
runs it as ``zefcalc evolve`` does, every inlet under the law in years
L_j dA_j/dt = M_j ((uhat_j / ueq_j)^p - 1) at once (the nonlinear network
solved at each step, to a relative 1e-8), with the file's events per
channel and, with ``stormRate``, the Monte Carlo of Poisson storms at every
inlet (docs/theory/systems.rst). The figures are the tool's JSON, the same
bits."""

from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, Optional, Tuple
import json
import os
import warnings

from ._cases import InputWarning, units
from ._loading import _zefcalc
from ._progress import ProgressArg, _Reporter

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = ["SystemEvolution"]


@dataclass(frozen=True, eq=False)
class SystemEvolution:
    """What :func:`zefcalc.evolve` returns for a system file.

    Attributes:
        inlets: the inlets' names, in the file's order.
        areas: one row per reported year (index ``time`` [year]), one
            column per inlet: its area [m^2 or ft^2], 0 once closed.
        closure_year: per inlet the year it closed, or None.
        equilibria: one row per equilibrium of the law as run at year 0
            (dredged per year where given; searched as :func:`zefcalc.system`
            searches): each inlet's area (0 when
            closed), ``kind``, ``eigenvalue_1`` ... (complex, [1/year])
            and ``residual``.
        littoral_drift: per inlet its M [m^3/year or ft^3/year].
        equilibria_through_time: with trends, one row per equilibrium of
            the law of each tracked year: ``year``, each inlet's area (0
            when closed) and ``kind``; else None.
        stable_lost: with trends, per stable equilibrium of year 0 (with an
            inlet open) a pair of its areas by inlet and the year it is
            lost (None: it holds to the horizon); else None.
        volume_dredged: with dredging, one row per reported year (index
            ``time``), one column per dredged inlet: the volume dredged from
            it up to that year [m^3 or ft^3] (per year while open, or back
            to its ``dredgeToArea``); else None.
        notes: what the run did not apply (events after their inlet
            closed), also warned of as an ``InputWarning``.
        monte_carlo: with storms, one row per reported year (index
            ``time``), columns ``(figure, inlet)``: ``probability_closed``
            (the share of histories in which the inlet has closed by that
            year), ``q05``, ``median`` and ``q95`` of its area, and for each
            dredged inlet ``expected_dredged`` (the mean volume dredged up
            to that year); else None.
        probability_all_but_one_closed: with storms, per reported year the
            share of histories in which all inlets but one (or all) have
            closed; else None.
        histories: the Monte Carlo's histories (0 without storms).
        criterion: the peak compared with the equilibrium velocity.
        unit_system: the file's, 1 (SI) or 0 (English).
        raw: the study's JSON, as ``zefcalc evolve --format json`` writes it.
    """

    inlets: Tuple[str, ...]
    areas: "pandas.DataFrame"
    closure_year: Dict[str, Optional[float]]
    equilibria: "pandas.DataFrame"
    littoral_drift: Dict[str, float]
    volume_dredged: "Optional[pandas.DataFrame]"
    equilibria_through_time: "Optional[pandas.DataFrame]"
    stable_lost: Optional[Tuple[Tuple[Dict[str, float], Optional[float]], ...]]
    notes: Tuple[str, ...]
    monte_carlo: "Optional[pandas.DataFrame]"
    probability_all_but_one_closed: "Optional[pandas.Series]"
    histories: int
    criterion: str
    unit_system: int
    raw: Dict[str, Any]

    def __repr__(self) -> str:
        # The frames summarised (the raw JSON holds every figure).
        closed = {k: v for k, v in self.closure_year.items() if v is not None}
        return (f"SystemEvolution(inlets={self.inlets!r}, years=<{len(self.areas)} reported, "
                f"to {self.areas.index[-1]:g}>, closure_year={closed!r}, "
                f"equilibria=<{len(self.equilibria)}>, histories={self.histories}, "
                f"criterion={self.criterion!r}, unit_system={self.unit_system})")


def evolve_system(path: "str | os.PathLike[str]", criterion: str, threads: Optional[int],
                  progress: ProgressArg) -> SystemEvolution:
    """The study of :func:`zefcalc.evolve` on a system file."""
    import pandas as pd

    path = os.fspath(path)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise ValueError(f"{path}: cannot be read: {e.strerror}") from None
    # One bar (or one count from 0 to its total for a callable) per kind
    # of work, in the order run: the storm histories, then under trends the
    # years whose equilibria are searched.
    reporter: Optional[_Reporter] = None
    kind = ""

    def report(what: str, done: int, total: int) -> None:
        nonlocal reporter, kind
        if reporter is None or what != kind:
            if reporter is not None:
                reporter.close()
            reporter, kind = _Reporter(progress, total, what), what
        reporter.advance(done - reporter.done)

    try:
        text, said = _zefcalc.evolve_system(text, path, criterion, threads or 0, report)
    finally:
        if reporter is not None:
            reporter.close()
    for note in said:  # from the caller of zefcalc.evolve
        warnings.warn(note, InputWarning, stacklevel=3)
    d = json.loads(text)
    inlets = tuple(d["area"])
    time = pd.Index(d["time"], name="time")
    areas = pd.DataFrame({k: d["area"][k] for k in inlets}, index=time)
    rows = []
    for e in d["equilibria"]:
        row: Dict[str, Any] = {k: float(e["areas"][k]) for k in inlets}
        row["kind"] = e["kind"]
        for k, v in enumerate(e["eigenvalues"], start=1):
            row[f"eigenvalue_{k}"] = complex(v["re"], v["im"])
        row["residual"] = e["residual"]
        rows.append(row)
    eigen = [f"eigenvalue_{k}" for k in range(1, len(inlets) + 1)]
    equilibria = pd.DataFrame(rows, columns=[*inlets, "kind", *eigen, "residual"])
    dredged = None
    if "volumeDredged" in d:
        dredged = pd.DataFrame({k: d["volumeDredged"][k] for k in d["volumeDredged"]}, index=time)
    through = lost = None
    if "equilibriaThroughTime" in d:
        through = pd.DataFrame(
            [{"year": y["year"], **{k: float(e["areas"][k]) for k in inlets}, "kind": e["kind"]}
             for y in d["equilibriaThroughTime"] for e in y["equilibria"]],
            columns=["year", *inlets, "kind"])
        lost = tuple((dict(x["areas"]), x["year"]) for x in d["stableLost"])
    mc = all_but_one = None
    histories = 0
    if "monteCarlo" in d:
        m = d["monteCarlo"]
        histories = int(m["histories"])
        figures = {"probability_closed": "probabilityClosed", "q05": "q05", "median": "median",
                   "q95": "q95"}
        mc = pd.DataFrame({(f, k): m[j][k] for f, j in figures.items() for k in inlets},
                          index=time)
        for k, v in m.get("expectedDredged", {}).items():
            mc[("expected_dredged", k)] = v
        mc.columns.names = ["figure", "inlet"]
        all_but_one = pd.Series(m["probabilityAllButOneClosed"], index=time,
                                name="probability_all_but_one_closed")
    return SystemEvolution(
        inlets=inlets, areas=areas, closure_year=dict(d["closureYear"]), equilibria=equilibria,
        littoral_drift=dict(d["law"]["littoralDrift"]), volume_dredged=dredged,
        equilibria_through_time=through, stable_lost=lost, notes=tuple(d.get("notes", [])),
        monte_carlo=mc, probability_all_but_one_closed=all_but_one, histories=histories,
        criterion=d["criterion"], raw=d,
        unit_system=0 if units(d["unitSystem"])["length"] == "ft" else 1)
