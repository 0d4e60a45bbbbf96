"""Plots for reports, in matplotlib, drawn as the zefcalc tool draws them:
the stability diagram of a sweep (several overlaid, one per model or
case), the tides and the velocity of a section, the flow diagram of two
inlets of a system, the spread of the stable area of an uncertainty study,
the area of an evolving inlet through time (a fan chart of its storms) and
a grid study's heat map. Every plot reads its units (and model) from the
result it draws, and takes ``ax``, ``label`` and ``color`` to be overlaid.

Each function draws into ``ax`` (a new figure when it is None) and returns
the axes; nothing is shown or saved, so the caller chooses the backend and
the file::

    import matplotlib.pyplot as plt
    import zefcalc, zefcalc.plot
    r = zefcalc.sweep(**zefcalc.read_case("examples/typical_si_inlet.toml"))
    zefcalc.plot.stability(r).figure.savefig("stability.png", dpi=150)

matplotlib is needed (Debian: python3-matplotlib); importing ``zefcalc``
does not import it.
"""

from typing import Any, Optional

from ._loading import np
from ._cases import _DEFAULT_MODEL, units

__all__ = ["stability", "models", "tides", "flow", "uncertainty", "history", "grid"]

# The tool's colours (tools/zefcalc/plot): matplotlib's tab10 blue, green,
# red and purple, and its orange.
BLUE, ORANGE, GREEN, RED, PURPLE = "#1f77b4", "#e67300", "#2ca02c", "#d62728", "#9467bd"
GRID, PATH_GREY, ARROW_GREY = "#d7d7d7", "#464646", "#787878"
# Colours of overlaid results, in turn (tab10 less the tool's marker colours).
_CYCLE = [BLUE, ORANGE, PURPLE, "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"]


def _axes(ax: Any, size: tuple = (8.0, 5.0)) -> Any:
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    return plt.figure(figsize=size, constrained_layout=True).add_subplot()


def _unit(text: str) -> str:
    """'m^2' in mathtext: 'm$^2$'."""
    return text.replace("^2", "$^2$").replace("^3", "$^3$")


def _unit_system(result: Any) -> Any:
    """The unit system a result was computed in: its own ``unit_system``
    (System, Uncertainty, Evolution, a grid's attributes) or its inputs'."""
    own = getattr(result, "unit_system", None)
    if own is not None:
        return own
    attrs = getattr(result, "attrs", None)
    if isinstance(attrs, dict) and "unit_system" in attrs:
        return attrs["unit_system"]
    inputs = getattr(result, "inputs", None) or {}
    return inputs.get("unit_system", "SI")


def _units(result: Any, unit_system: Any = None) -> dict:
    """Unit symbols in mathtext: of ``unit_system`` when given, else of the
    result's own unit system."""
    given = _unit_system(result) if unit_system is None else unit_system
    return {k: _unit(v) for k, v in units(given).items()}


def _named(label: Optional[str], text: str) -> str:
    """A legend entry, after the caller's label of the result drawn."""
    return f"{label}: {text}" if label else text


def _grid(ax: Any) -> None:
    ax.grid(True, which="major", color=GRID, lw=0.8)
    ax.set_axisbelow(True)


def stability(sweep: Any, ax: Any = None, label: Optional[str] = None,
              color: Optional[str] = None) -> Any:
    """The stability diagram of a :func:`zefcalc.sweep`: the peak velocity
    (dots at the sweep's steps) and the equilibrium velocity against the
    area on a log axis, each equilibrium marked and numbered (green circle
    stable, red square unstable) and listed in the legend.

    ``label`` names the sweep in the legend and ``color`` draws both of its
    curves (the peak solid, the equilibrium velocity dashed), so that
    sweeps drawn into one ``ax`` can be told apart (:func:`models` does so
    for several at once).

    >>> ax = zefcalc.plot.stability(zefcalc.sweep(**case))   # doctest: +SKIP
    """
    ax = _axes(ax)
    u = _units(sweep)
    area = np.asarray(sweep.sweep_area)
    # The first interval (0.001 to 0.101 of the area scale) spans two
    # decades: the curves are not drawn across it, as the tool does not.
    gap = np.flatnonzero(np.diff(np.log10(area)) > 0.5) + 1
    name = {"flood": "peak flood velocity", "ebb": "peak ebb velocity",
            "max": "larger of the flood and ebb peaks"}[sweep.criterion]
    peak = sweep.peak_vel if sweep.criterion == "flood" or sweep.peak_ebb_vel is None else (
        sweep.peak_ebb_vel if sweep.criterion == "ebb"
        else np.maximum(sweep.peak_vel, sweep.peak_ebb_vel))
    for k, (x, y) in enumerate(zip(np.split(area, gap), np.split(peak, gap))):
        ax.plot(x, y, color=color or BLUE, lw=2.2, marker="o", ms=2.5,
                label=_named(label, f"{name} (dots: sweep steps)") if k == 0 else None)
    for k, (x, y) in enumerate(zip(np.split(area, gap), np.split(sweep.equil_vel, gap))):
        ax.plot(x, y, color=color or ORANGE, lw=2.2 if color is None else 1.6, ls="--",
                label=_named(label, "equilibrium velocity") if k == 0 else None)
    top = max(float(np.nanmax(peak)), 0.0)
    top = max(top, min(float(np.nanmax(sweep.equil_vel)), 2.0 * top))
    # Each equilibrium where the table and the reading put it (refined).
    for n, e in enumerate(sweep.equilibria, start=1):
        colour = GREEN if e.stable else RED
        a, v = e.best_area, e.best_velocity
        ax.plot(a, v, "o" if e.stable else "s", ms=10, mfc="none",
                mec=colour, mew=2.0, zorder=4,
                label=_named(label, f"{n}  {e.kind} equilibrium"
                                    f"{' at a jump' if e.jump else ''}: "
                                    f"A = {a:.4g} {u['area']}, "
                                    f"V = {v:.3g} {u['velocity']}"))
        ax.plot(a, v, "o", ms=2.5, color="black", zorder=5)
        ax.annotate(str(n), (a, v), textcoords="offset points",
                    xytext=(8, 8), color=colour, fontsize=10)
        top = max(top, v)
    if not sweep.equilibria:
        ax.plot([], [], " ", label=_named(label, "no equilibrium: the curves do not cross"))
    ax.set_xscale("log")
    # From the first sample of the curves (the lone first step, two decades
    # below the rest, is left out unless an equilibrium lies there) to the
    # last, and up to the highest point drawn (of every sweep drawn into
    # these axes) with a tenth to spare.
    first = float(area[gap[0]]) if gap.size else float(area[0])
    first = min([first] + [e.best_area for e in sweep.equilibria])
    lo, hi = first / 1.2, float(area[-1]) * 1.2
    top = 1.1 * (top if top > 0 else 1.0)
    if getattr(ax, "_zefcalc_stability", None):
        plo, phi, ptop = ax._zefcalc_stability
        lo, hi, top = min(lo, plo), max(hi, phi), max(top, ptop)
    ax._zefcalc_stability = (lo, hi, top)
    ax.set_xlim(lo, hi)
    ax.set_ylim(0.0, top)
    ax.set_xlabel(f"Inlet cross-sectional area [{u['area']}]")
    ax.set_ylabel(f"Velocity [{u['velocity']}]")
    # The default model's diagram is the library's; any other says whose.
    model = "" if sweep.model == _DEFAULT_MODEL else f" of the {sweep.model} model"
    ax.set_title(f"Stability diagram{model}: {sweep.steps} sweep steps")
    _grid(ax)
    ax.legend(loc="best", fontsize=8.5, framealpha=0.9)
    return ax


def models(sweeps: Any, ax: Any = None) -> Any:
    """Stability diagrams overlaid: ``sweeps`` a mapping of label to sweep
    (``{"linear": s1, "nonlinear": s2}``) or a sequence of sweeps, labelled
    by their model. Each is drawn by :func:`stability` in a colour of its
    own. The sweeps must share a unit system."""
    items = list(sweeps.items()) if hasattr(sweeps, "items") else [(s.model, s) for s in sweeps]
    if not items:
        raise ValueError("sweeps: give at least one sweep to draw")
    systems = {units(_unit_system(s))["area"] for _, s in items}
    if len(systems) > 1:
        raise ValueError("sweeps: the sweeps are in different unit systems "
                         f"({', '.join(sorted(systems))}); draw them on axes of their own")
    ax = _axes(ax)
    for (label, s), colour in zip(items, _CYCLE * (1 + len(items) // len(_CYCLE))):
        stability(s, ax=ax, label=str(label), color=colour)
    ax.set_title("Stability diagrams")
    return ax


def tides(result: Any, ax: Any = None, label: Optional[str] = None,
          color: Optional[str] = None) -> Any:
    """The sea tide, the bay tide and the inlet velocity over two days, of a
    :func:`zefcalc.section` or of a sweep at its crossing area: levels on
    the left axis, the velocity (positive into the bay) on the right.
    ``label`` names the result in the legend; ``color`` draws its bay tide
    and velocity (for a second result drawn into the same ``ax``, whose
    sea tide is then the same)."""
    ax = _axes(ax, (8.0, 4.0))
    u = _units(result)
    t = np.asarray(result.time_axis)
    if result.sea_tide is not None:
        if color is None:
            ax.plot(t, result.sea_tide, color=BLUE, lw=2.0, label=_named(label, "sea tide"))
        ax.plot(t, result.bay_tide, color=color or GREEN, lw=2.0, label=_named(label, "bay tide"))
    ax.set_xlabel("Time [h]")
    ax.set_ylabel(f"Level [{u['length']}]")
    ax.set_xlim(t[0], t[-1])
    ax.set_xticks(np.arange(0, t[-1] + 1, 6))
    _grid(ax)
    twin = getattr(ax, "_zefcalc_velocity", None)
    vel = twin if twin is not None else ax.twinx()
    ax._zefcalc_velocity = vel
    vel.plot(t, result.velocity, color=color or RED, lw=1.8, ls="--",
             label=_named(label, "inlet velocity"))
    vel.axhline(0.0, color=GRID, lw=0.8)
    vel.set_ylabel(f"Velocity [{u['velocity']}]")
    lines = ax.get_lines() + [ln for ln in vel.get_lines() if not ln.get_label().startswith("_")]
    ax.legend(lines, [ln.get_label() for ln in lines], loc="upper center",
              bbox_to_anchor=(0.5, -0.14), ncol=3, frameon=False)
    where = getattr(result, "cross_area", None)
    area = where if where is not None else getattr(result, "area", None)
    ax.set_title("Tides and inlet velocity" +
                 (f" at A = {area:.4g} {u['area']}" if area is not None and twin is None else ""))
    return ax


def flow(system: Any, ax: Any = None, unit_system: Any = None, label: Optional[str] = None,
         color: Optional[str] = None) -> Any:
    """The flow diagram of two inlets of a :func:`zefcalc.system`: the
    direction of the evolution of their areas (grey arrows), where either
    inlet is in equilibrium (blue and purple, r = 0), the paths
    (separatrices dashed, trajectories grey) and the equilibria of the
    plane (green stable, orange saddle, white with a red edge unstable),
    numbered as in ``system.equilibria``. The axes' units are the
    system's own (``unit_system`` overrides them); ``label`` names the
    system in the title, ``color`` draws its trajectories.

    Raises:
        ValueError: the system has no flow field (one inlet, or
            ``field=False``).
    """
    f = system.field
    if f is None:
        raise ValueError("system: no flow field to draw (it needs two inlets and field=True)")
    ax = _axes(ax, (7.0, 6.0))
    a1, a2 = np.meshgrid(f.area1, f.area2)
    # Directions on the log plane: d(log A)/dt = r, scaled to one length.
    norm = np.hypot(f.rate1, f.rate2)
    with np.errstate(invalid="ignore", divide="ignore"):
        ux, uy = f.rate1 / norm, f.rate2 / norm
    step = max(1, len(f.area1) // 20)
    ax.quiver(a1[::step, ::step], a2[::step, ::step], ux[::step, ::step], uy[::step, ::step],
              color=ARROW_GREY, angles="xy", scale=28, width=0.0025, headwidth=4)
    ax.contour(a1, a2, f.rate1, levels=[0.0], colors=BLUE, linewidths=2.6)
    ax.contour(a1, a2, f.rate2, levels=[0.0], colors=PURPLE, linewidths=2.6)
    ax.plot([], [], color=BLUE, lw=2.6, label=f"{f.inlets[0]} in equilibrium (r = 0)")
    ax.plot([], [], color=PURPLE, lw=2.6, label=f"{f.inlets[1]} in equilibrium (r = 0)")
    seen = set()
    for kind, p1, p2 in f.paths:
        sep = kind == "separatrix"
        ax.plot(p1, p2, color="black" if sep else (color or PATH_GREY), lw=2.0 if sep else 1.4,
                ls="--" if sep else "-",
                label=(("separatrices" if sep else "trajectories") if kind not in seen else None))
        seen.add(kind)
    styles = {"stable": (GREEN, "black"), "saddle": (ORANGE, "black"), "unstable": ("white", RED)}
    lo1, hi1, lo2, hi2 = f.area1[0], f.area1[-1], f.area2[0], f.area2[-1]
    marked = set()
    for n, (_, e) in enumerate(system.equilibria.iterrows(), start=1):
        x, y = e[f.inlets[0]], e[f.inlets[1]]
        if not (lo1 <= x <= hi1 and lo2 <= y <= hi2):
            continue  # a closed inlet, or outside the plane drawn
        fill, edge = styles.get(e["kind"], ("white", "black"))
        ax.plot(x, y, "o", ms=10, mfc=fill, mec=edge, mew=2.0, zorder=5,
                label=f"{e['kind']} equilibrium" if e["kind"] not in marked else None)
        marked.add(e["kind"])
        ax.annotate(str(n), (x, y), textcoords="offset points", xytext=(8, 9), fontsize=9)
    unit = _units(system, unit_system)["area"]
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(lo1, hi1)
    ax.set_ylim(lo2, hi2)
    ax.set_xlabel(f"Area of {f.inlets[0]} [{unit}]")
    ax.set_ylabel(f"Area of {f.inlets[1]} [{unit}]")
    ax.set_title(_named(label, "Flow diagram of the inlets' areas"))
    _grid(ax)
    ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=8.5, framealpha=1.0)
    return ax


def uncertainty(result: Any, ax: Any = None, bins: Optional[int] = None,
                unit_system: Any = None, label: Optional[str] = None,
                color: Optional[str] = None) -> Any:
    """The spread of the stable area of a :func:`zefcalc.uncertainty` study:
    a histogram of the stable samples' areas, the median (solid) and the 5
    and 95 % quantiles (dashed), the case itself (orange), and the
    probability of a stable equilibrium in the title. The axis' unit is the
    study's own (``unit_system`` overrides it). ``label`` and ``color``
    name and colour the study, so that two studies (say, inputs sampled
    independently and jointly) can share ``ax``: the second one's histogram
    is drawn as an outline."""
    ax = _axes(ax, (7.0, 4.2))
    second = bool(getattr(ax, "_zefcalc_uncertainty", False))
    ax._zefcalc_uncertainty = True
    stable = result.samples.stable_area.dropna().to_numpy()
    colour = color or (BLUE if not second else PURPLE)
    if stable.size:
        ax.hist(stable, bins=bins or min(50, max(10, int(np.sqrt(stable.size)))),
                color=colour, alpha=0.75 if not second else 1.0,
                histtype="bar" if not second else "step", lw=None if not second else 1.8,
                edgecolor="white" if not second else colour,
                label=_named(label, "stable samples"))
    for q, ls, text in (("q05", "--", "5 %"), ("q50", "-", "median"), ("q95", "--", "95 %")):
        if np.isfinite(result.stable_area[q]):
            ax.axvline(result.stable_area[q], color="black" if color is None and not second
                       else colour, ls=ls, lw=1.2,
                       label=_named(label, f"{text}: {result.stable_area[q]:.4g}"))
    if result.deterministic_area is not None and not second:
        ax.axvline(result.deterministic_area, color=ORANGE, lw=2.0,
                   label=f"the case itself: {result.deterministic_area:.4g}")
    ax.set_xlabel(f"Stable area [{_units(result, unit_system)['area']}]")
    ax.set_ylabel("Samples")
    if not second:
        ax.set_title(_named(label, f"Stable area: P(stable) = {result.probability_stable:.3f} "
                                   f"over {len(result.samples)} samples"))
    else:
        ax.set_title("Stable area")
    _grid(ax)
    ax.legend(fontsize=8.5, framealpha=1.0)
    return ax


def history(evolution: Any, ax: Any = None, label: Optional[str] = None,
            color: Optional[str] = None) -> Any:
    """The area of a :func:`zefcalc.evolve` study through time: the history
    (``color``, ``label`` in the legend), the stable equilibrium of year 0
    (dotted), the closure year when the inlet closes, and with storms the
    fan chart of the Monte Carlo: the 5-95 % and 25-75 % bands of the area
    and its median."""
    ax = _axes(ax, (8.0, 4.2))
    u = _units(evolution)
    colour = color or BLUE
    mc = evolution.monte_carlo
    if mc is not None:
        t = mc.index.to_numpy()
        ax.fill_between(t, mc.q05, mc.q95, color=colour, alpha=0.15, lw=0,
                        label=_named(label, "5 to 95 % of the histories with storms"))
        ax.fill_between(t, mc.q25, mc.q75, color=colour, alpha=0.3, lw=0,
                        label=_named(label, "25 to 75 %"))
        ax.plot(t, mc.q50, color=colour, lw=1.4, ls="--", label=_named(label, "median"))
    h = evolution.history
    ax.plot(h.index, h.area, color=colour, lw=2.2,
            label=_named(label, "area" if mc is None else "area without storms"))
    stable = evolution.equilibria[evolution.equilibria.kind == "stable"]
    if len(stable):
        a = float(stable.area.iloc[-1])
        ax.axhline(a, color=GREEN if color is None else colour, lw=1.2, ls=":",
                   label=_named(label, f"stable equilibrium: {a:.4g} {u['area']}"))
    if evolution.closure_year is not None:
        ax.axvline(evolution.closure_year, color=RED, lw=1.2,
                   label=_named(label, f"closed in year {evolution.closure_year:.3g}"))
    ax.set_xlabel("Time [year]")
    ax.set_ylabel(f"Inlet cross-sectional area [{u['area']}]")
    ax.set_xlim(h.index[0], h.index[-1])
    ax.set_ylim(bottom=0.0)
    ax.set_title("The inlet's area through time")
    _grid(ax)
    ax.legend(fontsize=8.5, framealpha=0.9, loc="best")
    return ax


def grid(dataset: Any, variable: str = "stable_area", ax: Any = None,
         label: Optional[str] = None, color: Optional[str] = None) -> Any:
    """A heat map of a :func:`zefcalc.grid` study over its two inputs
    (``variable``: ``stable_area``, the reading's stable equilibrium, by
    default; ``unstable_area``, ``cross_area`` (the library's crossing),
    ``cross_vel`` or ``amp_ratio``), the first input across, cells without
    a value (no stable area, no crossing, or refused) left blank and
    counted in the title, the colour bar in the variable's units as the
    result gives them. ``color`` names a matplotlib colour map (default
    ``"viridis"``); ``label`` the study, in the title.

    Raises:
        ValueError: the grid does not have two inputs, or has no such
            variable.
    """
    if variable not in dataset.data_vars:
        raise ValueError(f"variable: the grid has no {variable!r} "
                         f"(use one of {', '.join(map(repr, dataset.data_vars))})")
    if len(dataset[variable].dims) != 2:
        raise ValueError(f"dataset: a heat map needs a grid over two inputs, this one has "
                         f"{len(dataset[variable].dims)}")
    ax = _axes(ax, (7.0, 5.0))
    x, y = dataset[variable].dims
    z = dataset[variable].transpose(y, x).to_numpy()
    xs, ys = dataset[x].to_numpy(), dataset[y].to_numpy()
    # One cell per combination, as a table of the grid has it (an axis may
    # be spaced unevenly, or hold names), the values on the ticks.
    mesh = ax.pcolormesh(np.arange(len(xs)), np.arange(len(ys)), z, shading="nearest",
                         cmap=color or "viridis")

    def ticks(values: Any) -> list:
        return [f"{v:g}" if isinstance(v, (int, float, np.number)) else str(v) for v in values]

    ax.set_xticks(np.arange(len(xs)), ticks(xs))
    ax.set_yticks(np.arange(len(ys)), ticks(ys))
    unit = dataset[variable].attrs.get("units")
    names = {"stable_area": "Stable area", "unstable_area": "Unstable area",
             "cross_area": "Crossing area", "cross_vel": "Velocity at the crossing",
             "amp_ratio": "Amplitude ratio at the crossing"}
    what = {"stable_area": "no stable area", "unstable_area": "no unstable area"}
    bar = ax.figure.colorbar(mesh, ax=ax)
    bar.set_label(names.get(variable, variable) +
                  (f" [{_unit(unit)}]" if unit and unit != "1" else ""))

    def axis_label(name: str) -> str:
        u = dataset[name].attrs.get("units")
        return name + (f" [{_unit(u)}]" if u else "")

    ax.set_xlabel(axis_label(x))
    ax.set_ylabel(axis_label(y))
    blank = int(np.count_nonzero(~np.isfinite(z)))
    title = names.get(variable, variable) + (f" ({blank} of {z.size} cells blank: "
                                             f"{what.get(variable, 'no crossing')} or refused)"
                                             if blank else "")
    ax.set_title(_named(label, title))
    return ax
