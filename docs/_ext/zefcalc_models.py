"""The linear and the nonlinear model side by side, computed at build time.

- ``models`` (a ``zefcalc-table``): the equilibria of the example inlets by
  both models and their difference, and the peaks of flood and ebb at the
  stable area of each; it checks what the nonlinear model's page states:
  both models find an unstable and then a stable equilibrium, and at the
  stable area the library's ebb peak is the larger, the nonlinear model's
  flood peak; the two agree more closely on the unstable equilibrium than on
  the stable one; by the ebb peak the library's stable area grows and the
  nonlinear model's shrinks.
- ``models_diagram`` (a figure): both stability diagrams in one.
"""

import matplotlib.pyplot as plt

import zefcalc
import zefcalc_cases as cases
from zefcalc_validation import ValidationError


def _check(ok: bool, message: str) -> None:
    if not ok:
        raise ValidationError(message)


def _both(name: str):
    case = cases.load(name)
    return zefcalc.sweep(**case), zefcalc.sweep(**case, model="nonlinear")


def _stable(r):
    """The sweep's stable area: its largest stable equilibrium."""
    stable = [e for e in r.equilibria if e.stable]
    _check(bool(stable), "a sweep of the example has no stable equilibrium")
    return stable[-1]


def _largest(v) -> float:
    return float(max(v.max(), 0.0))


def models():
    rows = []
    for name, title in cases.SWEEP_CASES.items():
        lin, nl = _both(name)
        u = zefcalc.units(lin.inputs["unit_system"])
        area, vel = u["area"].replace("^2", "²"), u["velocity"]
        kinds = [e.kind for e in lin.equilibria]
        _check(kinds == ["unstable", "stable"] and [e.kind for e in nl.equilibria] == kinds,
               f"{name}: the models' equilibria are not an unstable and a stable one each")
        _check(nl.converged, f"{name}: the nonlinear sweep did not converge")
        for a, b in zip(lin.equilibria, nl.equilibria):
            rows.append([title, a.kind, f"{a.best_area:.4g} {area}", f"{b.best_area:.4g} {area}",
                         f"{100 * (b.best_area - a.best_area) / a.best_area:+.1f} %",
                         f"{a.best_velocity:.3f} / {b.best_velocity:.3f} {vel}"])
        # At each model's stable area: the library's largest flood and ebb
        # samples, the nonlinear model's continuous peaks.
        flood_l, ebb_l = _largest(lin.velocity), _largest(-lin.velocity)
        flood_n, ebb_n = nl.crossing.flood_peak_vel, nl.crossing.ebb_peak_vel
        _check(ebb_l > flood_l and flood_n > ebb_n,
               f"{name}: the larger peak at the stable area is not the library's ebb and "
               "the nonlinear model's flood")
        rows.append([title, "peaks at the stable area, flood / ebb",
                     f"{flood_l:.3f} / {ebb_l:.3f} {vel}", f"{flood_n:.3f} / {ebb_n:.3f} {vel}",
                     "", ""])
        shift = [abs(b.best_area / a.best_area - 1) for a, b in zip(lin.equilibria, nl.equilibria)]
        _check(shift[0] < shift[1], f"{name}: the models agree less on the unstable "
                                    "equilibrium than on the stable one")
        # By the ebb peak the stable areas move apart: the library's ebb is
        # its larger peak, the nonlinear model's its smaller.
        case = cases.load(name)
        lin_e = zefcalc.sweep(**case, criterion="ebb")
        nl_e = zefcalc.sweep(**case, model="nonlinear", criterion="ebb")
        _check(lin_e.cross_area > lin.cross_area and nl_e.cross_area < nl.cross_area,
               f"{name}: by the ebb peak the library's stable area does not grow and the "
               "nonlinear model's does not shrink")
        a, b = _stable(lin_e), _stable(nl_e)
        rows.append([title, "stable, by the ebb peak", f"{a.best_area:.4g} {area}",
                     f"{b.best_area:.4g} {area}",
                     f"{100 * (b.best_area - a.best_area) / a.best_area:+.1f} %",
                     f"{a.best_velocity:.3f} / {b.best_velocity:.3f} {vel}"])
    return (["inlet", "equilibrium", "linear", "nonlinear", "area difference",
             "velocity, linear / nonlinear"], rows)


def models_diagram(name: str):
    """The stability diagrams of examples/NAME.toml by both models."""
    lin, nl = _both(name)
    u = {k: v.replace("^2", "²") for k, v in zefcalc.units(lin.inputs["unit_system"]).items()}
    fig = plt.gcf()
    fig.set_size_inches(7.5, 4.2)
    ax = fig.add_subplot()
    for r, colour, label in ((lin, "tab:blue", "linear"), (nl, "tab:purple", "nonlinear")):
        ax.plot(r.sweep_area, r.peak_vel, color=colour, label=f"flood peak, {label} model")
        for e in r.equilibria:
            ax.plot(e.best_area, e.best_velocity, "o" if e.stable else "s", ms=7, color=colour,
                    mfc=colour if e.stable else "white", zorder=3)
    longer = nl if nl.steps > lin.steps else lin
    ax.plot(longer.sweep_area, longer.equil_vel, color="tab:red", ls="--",
            label="equilibrium velocity")
    ax.set_xlabel(f"cross-sectional area [{u['area']}]")
    ax.set_ylabel(f"velocity [{u['velocity']}]")
    ax.set_xlim(0, longer.sweep_area[-1])
    ax.set_ylim(bottom=0.0)
    ax.grid(alpha=0.3)
    ax.legend(loc="upper right")
    ax.set_title(f"{cases.SWEEP_CASES.get(name, name)}: both models "
                 "(circles stable, squares unstable)", fontsize=10)
    fig.tight_layout()
