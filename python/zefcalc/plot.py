"""Plots for reports, in matplotlib, drawn as the zefcalc tool draws them:
the stability diagram of a sweep, the tides and the velocity of a section,
the flow diagram of two inlets of a system and the spread of the stable
area of an uncertainty study.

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

__all__ = ["stability", "tides", "flow", "uncertainty"]

# The tool's colours (tools/zefcalc/plot): matplotlib's tab10 blue, green,
# red and purple, and its orange.
BLUE, ORANGE, GREEN, RED, PURPLE = "#1f77b4", "#e67300", "#2ca02c", "#d62728", "#9467bd"
GRID, PATH_GREY, ARROW_GREY = "#d7d7d7", "#464646", "#787878"


def _axes(ax: Any, size: tuple = (8.0, 5.0)) -> Any:
    if ax is not None:
        return ax
    import matplotlib.pyplot as plt
    return plt.figure(figsize=size, constrained_layout=True).add_subplot()


def _unit(text: str) -> str:
    """'m^2' in mathtext: 'm$^2$'."""
    return text.replace("^2", "$^2$").replace("^3", "$^3$")


def _units(result: Any) -> dict:
    return {k: _unit(v) for k, v in units(result.inputs["unit_system"]).items()}


def _grid(ax: Any) -> None:
    ax.grid(True, which="major", color=GRID, lw=0.8)
    ax.set_axisbelow(True)


def stability(sweep: Any, ax: Any = None) -> Any:
    """The stability diagram of a :func:`zefcalc.sweep`: the peak velocity
    (dots at the sweep's steps) and the equilibrium velocity against the
    area on a log axis, each equilibrium marked and numbered (green circle
    stable, red square unstable) and listed in the legend.

    >>> ax = zefcalc.plot.stability(zefcalc.sweep(**case))   # doctest: +SKIP
    """
    ax = _axes(ax)
    u = _units(sweep)
    area = np.asarray(sweep.sweep_area)
    # The first interval (0.001 to 0.101 of the area scale) spans two
    # decades: the curves are not drawn across it, as the tool does not.
    gap = np.flatnonzero(np.diff(np.log10(area)) > 0.5) + 1
    label = {"flood": "peak flood velocity", "ebb": "peak ebb velocity",
             "max": "larger of the flood and ebb peaks"}[sweep.criterion]
    peak = sweep.peak_vel if sweep.criterion == "flood" or sweep.peak_ebb_vel is None else (
        sweep.peak_ebb_vel if sweep.criterion == "ebb"
        else np.maximum(sweep.peak_vel, sweep.peak_ebb_vel))
    for k, (x, y) in enumerate(zip(np.split(area, gap), np.split(peak, gap))):
        ax.plot(x, y, color=BLUE, lw=2.2, marker="o", ms=2.5,
                label=f"{label} (dots: sweep steps)" if k == 0 else None)
    for k, (x, y) in enumerate(zip(np.split(area, gap), np.split(sweep.equil_vel, gap))):
        ax.plot(x, y, color=ORANGE, lw=2.2, ls="--",
                label="equilibrium velocity" if k == 0 else None)
    top = max(float(np.nanmax(peak)), 0.0)
    top = max(top, min(float(np.nanmax(sweep.equil_vel)), 2.0 * top))
    for n, e in enumerate(sweep.equilibria, start=1):
        colour = GREEN if e.stable else RED
        ax.plot(e.area, e.velocity, "o" if e.stable else "s", ms=10, mfc="none",
                mec=colour, mew=2.0, zorder=4,
                label=f"{n}  {e.kind} equilibrium: A = {e.area:.4g} {u['area']}, "
                      f"V = {e.velocity:.3g} {u['velocity']}")
        ax.plot(e.area, e.velocity, "o", ms=2.5, color="black", zorder=5)
        ax.annotate(str(n), (e.area, e.velocity), textcoords="offset points",
                    xytext=(8, 8), color=colour, fontsize=10)
        top = max(top, e.velocity)
    if not sweep.equilibria:
        ax.plot([], [], " ", label="no equilibrium: the curves do not cross")
    ax.set_xscale("log")
    ax.set_ylim(0.0, 1.6 * (top if top > 0 else 1.0))
    ax.set_xlabel(f"Inlet cross-sectional area [{u['area']}]")
    ax.set_ylabel(f"Velocity [{u['velocity']}]")
    # The default model's diagram is the library's; any other says whose.
    model = "" if sweep.model == _DEFAULT_MODEL else f" of the {sweep.model} model"
    ax.set_title(f"Stability diagram{model}: {sweep.steps} sweep steps")
    _grid(ax)
    ax.legend(loc="upper left", fontsize=8.5, framealpha=1.0)
    return ax


def tides(result: Any, ax: Any = None) -> Any:
    """The sea tide, the bay tide and the inlet velocity over two days, of a
    :func:`zefcalc.section` or of a sweep at its crossing area: levels on
    the left axis, the velocity (positive into the bay) on the right."""
    ax = _axes(ax, (8.0, 4.0))
    u = _units(result)
    t = np.asarray(result.time_axis)
    if result.sea_tide is not None:
        ax.plot(t, result.sea_tide, color=BLUE, lw=2.0, label="sea tide")
        ax.plot(t, result.bay_tide, color=GREEN, lw=2.0, label="bay tide")
    ax.set_xlabel("Time [h]")
    ax.set_ylabel(f"Level [{u['length']}]")
    ax.set_xlim(t[0], t[-1])
    ax.set_xticks(np.arange(0, t[-1] + 1, 6))
    _grid(ax)
    vel = ax.twinx()
    vel.plot(t, result.velocity, color=RED, lw=1.8, ls="--", label="inlet velocity")
    vel.axhline(0.0, color=GRID, lw=0.8)
    vel.set_ylabel(f"Velocity [{u['velocity']}]")
    lines = ax.get_lines() + vel.get_lines()[:1]
    ax.legend(lines, [ln.get_label() for ln in lines], loc="upper center",
              bbox_to_anchor=(0.5, -0.14), ncol=3, frameon=False)
    where = getattr(result, "cross_area", None)
    area = where if where is not None else getattr(result, "area", None)
    ax.set_title("Tides and inlet velocity" +
                 (f" at A = {area:.4g} {u['area']}" if area is not None else ""))
    return ax


def flow(system: Any, ax: Any = None, unit_system: Any = "SI") -> Any:
    """The flow diagram of two inlets of a :func:`zefcalc.system`: the
    direction of the evolution of their areas (grey arrows), where either
    inlet is in equilibrium (blue and purple, r = 0), the paths
    (separatrices dashed, trajectories grey) and the equilibria of the
    plane (green stable, orange saddle, white with a red edge unstable),
    numbered as in ``system.equilibria``. ``unit_system`` is that of the
    system's ``[sea]`` table, for the axes' units.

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
        ax.plot(p1, p2, color="black" if sep else PATH_GREY, lw=2.0 if sep else 1.4,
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
    unit = _unit(units(unit_system)["area"])
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlim(lo1, hi1)
    ax.set_ylim(lo2, hi2)
    ax.set_xlabel(f"Area of {f.inlets[0]} [{unit}]")
    ax.set_ylabel(f"Area of {f.inlets[1]} [{unit}]")
    ax.set_title("Flow diagram of the inlets' areas")
    _grid(ax)
    ax.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=8.5, framealpha=1.0)
    return ax


def uncertainty(result: Any, ax: Any = None, bins: Optional[int] = None,
                unit_system: Any = "SI") -> Any:
    """The spread of the stable area of a :func:`zefcalc.uncertainty` study:
    a histogram of the stable samples' areas, the median (solid) and the 5
    and 95 % quantiles (dashed), the case itself (orange), and the
    probability of a stable equilibrium in the title; ``unit_system`` is
    the case's, for the axis' unit."""
    ax = _axes(ax, (7.0, 4.2))
    stable = result.samples.stable_area.dropna().to_numpy()
    if stable.size:
        ax.hist(stable, bins=bins or min(50, max(10, int(np.sqrt(stable.size)))),
                color=BLUE, alpha=0.75, edgecolor="white", label="stable samples")
    for q, ls, text in (("q05", "--", "5 %"), ("q50", "-", "median"), ("q95", "--", "95 %")):
        if np.isfinite(result.stable_area[q]):
            ax.axvline(result.stable_area[q], color="black", ls=ls, lw=1.2,
                       label=f"{text}: {result.stable_area[q]:.4g}")
    if result.deterministic_area is not None:
        ax.axvline(result.deterministic_area, color=ORANGE, lw=2.0,
                   label=f"the case itself: {result.deterministic_area:.4g}")
    ax.set_xlabel(f"Stable area [{_unit(units(unit_system)['area'])}]")
    ax.set_ylabel("Samples")
    ax.set_title(f"Stable area: P(stable) = {result.probability_stable:.3f} "
                 f"over {len(result.samples)} samples")
    _grid(ax)
    ax.legend(fontsize=8.5, framealpha=1.0)
    return ax
