"""The inlet's area through time: :func:`evolve` integrates van de Kreeke's
law L dA/dt = M ((uhat / ueq)^p - 1) under the littoral drift, with events,
dredging, trends in the forcing and random storms; given a system file, the
areas of its inlets (_system_evolve.py)."""

from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, Mapping, Optional, Sequence, Union
import json
import os

from ._cases import _DEFAULT_MODEL, _warn, units
from ._loading import _zefcalc
from ._progress import ProgressArg, _Reporter
from ._system_evolve import SystemEvolution, evolve_system

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = ["evolve", "Evolution", "SystemEvolution"]

# The [evolution] keys, in snake_case; every other keyword is an input of
# the inlet (as for sweep).
_EVOLUTION_KEYS = (
    "littoral_drift", "transport_exponent", "start_area", "years", "closed_area",
    "output_step", "dredge_to_area", "dredge_volume_per_year", "tide_amp_trend",
    "bay_area_trend", "channel_length_trend", "storm_rate", "storm_volume", "histories",
    "seed",
)


def _snake(name: str) -> str:
    return "".join("_" + c.lower() if c.isupper() else c for c in name)


def _evolving_tables(path: str) -> Optional[Dict[str, Any]]:
    """The ``[evolution]`` keys (snake_case) and the ``[[event]]`` tables
    (as ``events``) of a case file, for :func:`evolve`; None for a file
    without an ``[evolution]`` table, or one that is not TOML (whose reader
    then names the fault). The values are checked by the evolution study,
    as the case file's are by ``zefcalc evolve``."""
    import tomllib
    try:
        with open(path, "rb") as f:
            doc = tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError):
        return None
    evolution = doc.get("evolution")
    if not isinstance(evolution, dict):
        return None
    out: Dict[str, Any] = {_snake(k): v for k, v in evolution.items()}
    events = doc.get("event", [])
    out["events"] = [{_snake(k): v for k, v in e.items()} for e in events] \
        if isinstance(events, list) else events
    return out


@dataclass(frozen=True, eq=False)
class Evolution:
    """What :func:`evolve` returns.

    Attributes:
        history: one row per reported year (index ``time`` [year]):
            ``area`` (0 once closed), ``peak_vel`` and ``equil_vel`` (NaN
            once closed), ``closed``, ``volume_dredged`` (up to that year).
        closure_year: the year the inlet closed, or None.
        volume_dredged: over the whole horizon [m^3 or ft^3].
        equilibria: the law's equilibria at year 0: ``area``,
            ``sweep_area`` (the stability diagram's), ``kind``,
            ``eigenvalue`` [1/year] and ``time_scale`` [year] (the e-folding
            time of recovery of a stable one, the growth time of an unstable
            one).
        monte_carlo: with storms, one row per reported year:
            ``probability_closed``, ``q05`` ... ``q95`` of the area,
            ``expected_dredged``; None without.
        start_area: the area at year 0 (the default resolved).
        closed_area: the area below which the inlet is closed (the default
            resolved).
        model: the model of the law.
        criterion: the peak velocity of the law.
        raw: the study's JSON, as ``zefcalc evolve --format json`` writes it.
        unit_system: the case's, 1 (SI: m, m^2) or 0 (English: ft, ft^2).
    """

    history: "pandas.DataFrame"
    closure_year: Optional[float]
    volume_dredged: float
    equilibria: "pandas.DataFrame"
    monte_carlo: Optional["pandas.DataFrame"]
    start_area: float
    closed_area: float
    model: str
    criterion: str
    raw: Mapping[str, Any]
    unit_system: int = 1

    def __repr__(self) -> str:
        # The frames summarised, the raw JSON left out: in full they run to
        # tens of thousands of characters.
        h = self.history
        return (f"Evolution(history=<{len(h)} times, {h.index[0]:g} to {h.index[-1]:g} years>, "
                f"closure_year={self.closure_year!r}, volume_dredged={self.volume_dredged!r}, "
                f"equilibria=<{len(self.equilibria)}: {', '.join(self.equilibria['kind'])}>, "
                f"monte_carlo={'None' if self.monte_carlo is None else 'DataFrame(...)'}, "
                f"start_area={self.start_area!r}, closed_area={self.closed_area!r}, "
                f"model={self.model!r}, criterion={self.criterion!r}, "
                f"unit_system={self.unit_system})")


def evolve(
    system: "Optional[Union[str, os.PathLike[str]]]" = None,
    /,
    *,
    littoral_drift: Optional[float] = None,
    years: Optional[float] = None,
    events: Sequence[Mapping[str, float]] = (),
    model: Optional[str] = None,
    criterion: str = "flood",
    threads: Optional[int] = None,
    progress: ProgressArg = None,
    **inputs: Any,
) -> "Union[Evolution, SystemEvolution]":
    """The inlet's area through time, or the areas of a system's inlets.

    Args:
        system: the path of a system file with an ``[evolution]`` table
            and ``[[event]]`` tables naming their channel, as ``zefcalc
            evolve`` takes it: the result is then a
            :class:`zefcalc.SystemEvolution` (the tool's JSON, the same
            bits), and only ``criterion``, ``threads`` and ``progress`` may
            be given besides (its progress that of the storm histories and
            then, under trends, of the years whose equilibria are searched,
            each counted from its start to its total; Ctrl-C stops the
            storm histories at the end of a hundredth of them, a year's
            search at the end of a line of its grid). Without it, one inlet
            from the keywords below.
        littoral_drift: M, the littoral drift into the channel [m^3/year
            or ft^3/year].
        years: the horizon.
        events: dicts of ``year`` and either ``volume`` (deposited in the
            channel: the area drops by volume / channel_length) or
            ``to_area``.
        model: one of :data:`zefcalc.MODELS` (default: the registry's
            default, the library's ``"linear"``).
        criterion: ``"flood"``, ``"ebb"`` or ``"max"``.
        threads: threads of the Monte Carlo (default: one per core).
        progress: of the storm histories, as :func:`zefcalc.study` takes
            it: None (a tqdm bar when tqdm is installed, once the work has
            lasted a second), False, True or a callable
            ``progress(done, total)``. Ctrl-C stops the histories within
            a second (those under way finish) and raises
            ``KeyboardInterrupt``.
        **inputs: the inlet's inputs as for :func:`sweep` (``area_scale``,
            ``perimeter`` ...), and the optional keys of the case file's
            [evolution] table in snake_case: ``transport_exponent`` (3),
            ``start_area`` (the stable equilibrium), ``closed_area`` (the
            sweep's first trial area), ``output_step`` (years / 100),
            ``dredge_to_area`` or ``dredge_volume_per_year``, the trends per
            year ``tide_amp_trend``, ``bay_area_trend``,
            ``channel_length_trend``, and storms: ``storm_rate`` (per year),
            ``storm_volume`` (a distribution, ``"lognormal:2e4,0.5"``),
            ``histories`` (1000) and ``seed`` (1).

    Raises:
        ValueError: a problem with an input, naming it; for one inlet, a
            sweep of the case whose samples cannot show the curves (its
            reading, as :func:`zefcalc.sweep` gives it, and a smaller
            ``area_scale`` to try).

    Warns:
        InputWarning: what the run does not use, as the tool warns of it
            (``storm_volume`` without a positive ``storm_rate``: no random
            storms); for one inlet, the warnings and notes of the reading of
            its sweep, and what its history notes (an area held where the
            model's peak jumps across the equilibrium velocity, a deposit
            larger than the channel held, events after closure), as the
            tool's ``evolve`` says them.
    """
    import pandas as pd

    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise ValueError(f"threads: must be a positive integer, got {threads!r}")
    if system is not None:
        # A model other than the default is an input the file cannot take.
        named = None if model in (None, _DEFAULT_MODEL) else model
        given = [k for k, v in (("littoral_drift", littoral_drift), ("years", years),
                                ("events", events or None), ("model", named))
                 if v is not None] + list(inputs)
        if given:
            raise ValueError(f"{given[0]}: a system file holds its own inputs; write it there")
        return evolve_system(system, criterion, threads, progress)
    for name, v in (("littoral_drift", littoral_drift), ("years", years)):
        if v is None:
            raise ValueError(f"{name}: is missing (or give a system file)")
    evolution = {"littoral_drift": littoral_drift, "years": years}
    values = {}
    for key, value in inputs.items():
        (evolution if key in _EVOLUTION_KEYS else values)[key] = value
    reporter: Optional[_Reporter] = None

    def report(done: int, total: int) -> None:
        nonlocal reporter
        if reporter is None:
            reporter = _Reporter(progress, total, "history")
        reporter.advance(done - reporter.done)

    try:
        text, said = _zefcalc.evolve(values, evolution, [dict(e) for e in events],
                                     _DEFAULT_MODEL if model is None else model,
                                     criterion, threads or 0, report)
    finally:
        if reporter is not None:
            reporter.close()
    _warn(said)
    d = json.loads(text)
    nan = float("nan")

    def floats(xs):
        return [nan if x is None else float(x) for x in xs]

    history = pd.DataFrame({
        "area": d["area"],
        "peak_vel": floats(d["peakVel"]),
        "equil_vel": floats(d["equilVel"]),
        "closed": d["closed"],
        "volume_dredged": d["volumeDredged"],
    }, index=pd.Index(d["time"], name="time"))
    equilibria = pd.DataFrame(
        [{"area": e["area"], "sweep_area": e["sweepArea"], "kind": e["kind"],
          "eigenvalue": e["eigenvalue"], "time_scale": e["timeScale"]} for e in d["equilibria"]],
        columns=["area", "sweep_area", "kind", "eigenvalue", "time_scale"])
    mc = None
    if "monteCarlo" in d:
        m = d["monteCarlo"]
        cols = {"probability_closed": m["probabilityClosed"]}
        for q in ("q05", "q25", "q50", "q75", "q95"):
            cols[q] = m[q]
        cols["expected_dredged"] = m["expectedDredged"]
        mc = pd.DataFrame(cols, index=pd.Index(d["time"], name="time"))
    ev = d["evolution"]
    return Evolution(history=history, closure_year=d["closureYear"],
                     volume_dredged=float(d["volumeDredged"][-1]), equilibria=equilibria,
                     monte_carlo=mc, start_area=float(ev["startArea"]),
                     closed_area=float(ev["closedArea"]), model=d["model"],
                     criterion=d["criterion"], raw=d,
                     unit_system=0 if units(d["unitSystem"])["length"] == "ft" else 1)
