"""Figures of the manual, drawn at build time from the library with matplotlib.

Each function draws into the current figure; the pages call them from
``.. plot::`` directives (matplotlib.sphinxext.plot_directive).
"""

import matplotlib.pyplot as plt
import numpy as np

import zefcalc
import zefcalc_cases as cases
import zefcalc_validation as validation
from zefcalc_models import models_diagram  # noqa: F401  (for the pages' plot directives)


def _units(r):
    return {k: v.replace("^2", "²") for k, v in zefcalc.units(r.inputs["unit_system"]).items()}


def stability_diagram(name: str, arrows: bool = True):
    """The stability diagram of examples/NAME.toml, with every equilibrium."""
    case = cases.load(name)
    r = zefcalc.sweep(**case)
    u = _units(r)
    fig = plt.gcf()
    fig.set_size_inches(7.5, 4.2)
    ax = fig.add_subplot()
    ax.plot(r.sweep_area, r.peak_vel, color="tab:blue", label="peak inlet velocity")
    ax.plot(r.sweep_area, r.equil_vel, color="tab:red", ls="--", label="equilibrium velocity")
    for e in r.equilibria:
        ax.plot(e.area, e.velocity, "o" if e.stable else "s", ms=8, color="black",
                mfc="black" if e.stable else "white", zorder=3)
        ax.annotate(f"{e.kind}\n{e.area:.1f} {u['area']}", (e.area, e.velocity),
                    textcoords="offset points", xytext=(8, 10), fontsize=9)
    if arrows and r.equilibria:
        # Which way the area goes between the equilibria: up where the inlet
        # runs faster than its equilibrium velocity, down where slower.
        edges = [r.sweep_area[0]] + [e.area for e in r.equilibria] + [r.sweep_area[-1]]
        y = 0.06 * max(r.peak_vel.max(), r.equil_vel[-1])
        for a, b in zip(edges, edges[1:]):
            mid = 0.5 * (a + b)
            k = int(np.argmin(np.abs(r.sweep_area - mid)))
            grows = r.peak_vel[k] > r.equil_vel[k]
            x0, x1 = (a + 0.25 * (b - a), b - 0.25 * (b - a))
            ax.annotate("", xy=(x1 if grows else x0, y), xytext=(x0 if grows else x1, y),
                        arrowprops=dict(arrowstyle="->", color="tab:green", lw=1.5))
            wide = (b - a) > 0.15 * (edges[-1] - edges[0])
            label = ("scours, grows" if grows else "silts, shrinks") if wide else (
                "grows" if grows else "closes" if a == edges[0] else "shrinks")
            ax.text(mid, y * 1.5, label, ha="center", fontsize=8, color="tab:green")
    ax.set_xlabel(f"cross-sectional area [{u['area']}]")
    ax.set_ylabel(f"velocity [{u['velocity']}]")
    ax.set_ylim(bottom=0.0)
    ax.set_xlim(0, r.sweep_area[-1])
    ax.grid(alpha=0.3)
    ax.legend(loc="upper right")
    ax.set_title(f"{cases.SWEEP_CASES.get(name, name)}: {r.steps} sweep steps", fontsize=10)
    fig.tight_layout()
    return r


def tide_at_crossing(name: str):
    """Sea tide, bay tide and inlet velocity over two days at the stable area."""
    r = zefcalc.sweep(**cases.load(name))
    u = _units(r)
    fig = plt.gcf()
    fig.set_size_inches(7.5, 3.6)
    ax = fig.add_subplot()
    ax.plot(r.time_axis, r.sea_tide, color="tab:blue", label="sea tide")
    ax.plot(r.time_axis, r.bay_tide, color="tab:green", label="bay tide")
    ax.set_ylabel(f"level [{u['length']}]")
    ax.set_xlabel("time [h]")
    ax.set_xlim(0, 48)
    ax.grid(alpha=0.3)
    ax2 = ax.twinx()
    ax2.plot(r.time_axis, r.velocity, color="tab:red", ls="--", label="inlet velocity")
    ax2.set_ylabel(f"velocity [{u['velocity']}]")
    lines = ax.get_lines() + ax2.get_lines()
    ax.legend(lines, [ln.get_label() for ln in lines], loc="upper center",
              bbox_to_anchor=(0.5, -0.18), fontsize=8, ncol=3, frameon=False)
    ax.set_title(f"at the stable area {r.cross_area:.1f} {u['area']} "
                 f"(amplitude ratio {r.amp_ratio:.3f})", fontsize=10)
    fig.tight_layout()


def amplitude_ratio():
    """r against the friction parameter theta for several beta, with library points."""
    fig = plt.gcf()
    fig.set_size_inches(7.5, 4.0)
    ax = fig.add_subplot()
    theta = np.logspace(-2, 2.5, 300)
    # r depends on beta through (1 - beta)^2 only: beta and 2 - beta draw
    # the same curve, so only values below 1 are drawn.
    for beta, color in ((0.0, "tab:blue"), (0.5, "tab:orange"), (0.8, "tab:green"),
                        (0.95, "tab:red")):
        D = (1 - beta) ** 2
        r = np.sqrt((np.sqrt(D * D + theta ** 2) - D) / (theta ** 2 / 2))
        ax.plot(theta, r, color=color, label=f"β = {beta:g}")
    # The library's amplitude ratio for sections of the typical SI inlet of
    # many areas and roughnesses, placed at their own theta.
    base = cases.section_inputs(cases.load("typical_si_inlet"), 300.0)
    pts = []
    for area in np.geomspace(20, 3000, 12):
        for n in (0.015, 0.03, 0.06):
            p = {**base, "area": float(area), "perimeter": float(area) / 5.0, "manning_n": n,
                 "tide_amp2": 0.0}
            s = zefcalc.section(**p)
            resp = validation.documented_response(p)
            pts.append((resp["theta"], s.amp_ratio, resp["beta"]))
    pts = np.array(pts)
    sc = ax.scatter(pts[:, 0], pts[:, 1], c=pts[:, 2], cmap="viridis", s=18, zorder=3,
                    edgecolor="black", linewidth=0.4, label="library (typical SI inlet)")
    fig.colorbar(sc, ax=ax, label="β of the library's points")
    ax.set_xscale("log")
    ax.set_xlabel("friction parameter θ")
    ax.set_ylabel("amplitude ratio r")
    ax.set_ylim(0, 2.2)
    ax.grid(alpha=0.3, which="both")
    ax.legend(loc="upper right", fontsize=8)
    fig.tight_layout()


def area_prism_relations():
    """The four built-in relations, prism against area, in SI units."""
    fig = plt.gcf()
    fig.set_size_inches(7.5, 4.0)
    ax = fig.add_subplot()
    area = np.geomspace(10, 1e5, 60)
    names = {0: "0: Atlantic coast", 1: "1: Gulf coast", 2: "2: Pacific coast", 3: "3"}
    for rel in range(4):
        prism = [validation.library_prism(float(a), 1, rel) for a in area]
        ax.loglog(prism, area, label=f"set {names[rel]}")
    ax.set_xlabel("tidal prism P [m³]")
    ax.set_ylabel("equilibrium area A [m²]")
    ax.grid(alpha=0.3, which="both")
    ax.legend(fontsize=8)
    fig.tight_layout()


def peak_sampling(name: str = "typical_si_inlet"):
    """The velocity at the stable area near its peak, continuous and sampled."""
    case = cases.load(name)
    r = zefcalc.sweep(**case)
    coef, w, _ = validation.fit_series(r.velocity, case["period"])
    k = int(np.argmax(r.velocity))
    t0 = validation.SAMPLE_HOURS[k]
    t = np.linspace(t0 - 2.5, t0 + 2.5, 400)
    fig = plt.gcf()
    fig.set_size_inches(7.5, 3.4)
    ax = fig.add_subplot()
    ax.plot(t, validation.continuous(coef, w, t), color="tab:blue",
            label="inlet velocity (continuous)")
    sel = np.abs(validation.SAMPLE_HOURS - t0) <= 2.5
    ax.plot(validation.SAMPLE_HOURS[sel], r.velocity[sel], "o", color="black", ms=5,
            label="half-hourly samples")
    peak = validation.continuous_peak(coef, w)
    ax.axhline(peak, color="tab:blue", lw=0.8, ls=":")
    ax.axhline(r.velocity[k], color="black", lw=0.8, ls=":")
    ax.set_xlabel("time [h]")
    ax.set_ylabel("velocity [m/s]")
    ax.set_title(f"peak {peak:.4f} m/s, largest sample {r.velocity[k]:.4f} m/s "
                 f"({100 * (1 - r.velocity[k] / peak):.2f} % below)", fontsize=10)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8, loc="lower center")
    fig.tight_layout()


def uncertainty_histogram(name: str, samples: int = 400):
    """The histogram of the stable area of examples/NAME.toml, its roughness
    and exit loss uncertain, with the quantiles and the case's own answer."""
    case = cases.load(name)
    u = zefcalc.uncertainty(distributions={"manning_n": "lognormal:0.03,0.25",
                                           "loss_exit": "uniform:0.8,1.2"},
                            samples=samples, seed=1, **case)
    units = {k: v.replace("^2", "²") for k, v in zefcalc.units(case["unit_system"]).items()}
    area = u.samples["stable_area"].dropna().to_numpy()
    fig = plt.gcf()
    fig.set_size_inches(7.5, 3.8)
    ax = fig.add_subplot()
    ax.hist(area, bins=30, color="tab:blue", alpha=0.75)
    for q, ls in (("q05", ":"), ("q50", "-"), ("q95", ":")):
        ax.axvline(u.stable_area[q], color="black", ls=ls, lw=1)
    if u.deterministic_area is not None:
        ax.axvline(u.deterministic_area, color="tab:red", lw=1.5, label="the case itself")
    ax.plot([], [], color="black", ls="-", lw=1, label="median")
    ax.plot([], [], color="black", ls=":", lw=1, label="5 % and 95 %")
    ax.set_xlabel(f"stable area [{units['area']}]")
    ax.set_ylabel("samples")
    ax.set_title(f"{cases.SWEEP_CASES.get(name, name)}: {samples} samples, "
                 f"P(stable) = {u.probability_stable:.3f}", fontsize=10)
    ax.grid(alpha=0.3)
    ax.legend(loc="upper left")
    fig.tight_layout()
    return u
