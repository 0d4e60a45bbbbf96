#!/usr/bin/env python3
"""Stability diagram of a tidal inlet, drawn with matplotlib from zefcalc.sweep.

The left panel is the classic diagram: the peak inlet velocity over two
days of tide and the equilibrium velocity of the area-prism relation, both
against the inlet's cross-sectional area, with every equilibrium marked
(filled: stable, hollow: unstable). The right panel shows the sea tide, the
bay tide and the inlet velocity at the stable area.

    PYTHONPATH=build/debug/python /usr/bin/python3 examples/stability_diagram.py \
        --output build/stability_diagram.png
"""

import argparse
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import zefcalc  # noqa: E402

# The typical SI inlet: a 5 km^2 bay behind a 500 m channel, M2 tide.
TYPICAL_INLET = dict(
    tide_amp=0.5, tide_amp2=0.05, area_scale=100.0, bay_area=5e6,
    loss_entry=0.1, loss_exit=1.0, channel_length=500.0, manning_n=0.03,
    period=44712.0, perimeter=50.0, unit_system="SI", relation_set=0)


def draw(inlet, output):
    r = zefcalc.sweep(**inlet)
    # "m^2" as a superscript in matplotlib's mathtext
    u = {k: v.replace("^2", "$^2$") for k, v in zefcalc.units(r.inputs["unit_system"]).items()}
    fig, (ax, ax_t) = plt.subplots(1, 2, figsize=(11, 4.2), constrained_layout=True)

    ax.plot(r.sweep_area, r.peak_vel, color="tab:blue", label="peak inlet velocity")
    ax.plot(r.sweep_area, r.equil_vel, color="tab:red", label="equilibrium velocity")
    for e in r.equilibria:
        ax.plot(e.area, e.velocity, "o", ms=8, color="black",
                mfc="black" if e.stable else "white", zorder=3)
        ax.annotate(f"{e.kind}\n{e.area:.0f} {u['area']}", (e.area, e.velocity),
                    textcoords="offset points", xytext=(8, 8), fontsize=9)
    ax.set_xlabel(f"cross-sectional area [{u['area']}]")
    ax.set_ylabel(f"velocity [{u['velocity']}]")
    ax.set_title(f"Stability diagram ({r.steps} sweep steps)")
    ax.set_ylim(bottom=0.0)
    ax.grid(alpha=0.3)
    ax.legend(loc="upper right")

    if r.crossed:
        ax_t.plot(r.time_axis, r.sea_tide, color="tab:blue", label="sea tide")
        ax_t.plot(r.time_axis, r.bay_tide, color="tab:green", label="bay tide")
        ax_t.set_ylabel(f"level [{u['length']}]")
        ax_v = ax_t.twinx()
        ax_v.plot(r.time_axis, r.velocity, color="tab:red", ls="--", label="inlet velocity")
        ax_v.set_ylabel(f"velocity [{u['velocity']}]")
        lines = ax_t.get_lines() + ax_v.get_lines()
        ax_t.legend(lines, [ln.get_label() for ln in lines], loc="upper center",
                    bbox_to_anchor=(0.5, -0.13), ncol=3, fontsize=9, frameon=False)
        ax_t.set_title(f"At the stable area {r.cross_area:.1f} {u['area']} "
                       f"(amplitude ratio {r.amp_ratio:.3f})")
    else:
        ax_t.text(0.5, 0.5, "the curves do not cross", ha="center", transform=ax_t.transAxes)
    ax_t.set_xlabel("time [h]")
    ax_t.set_xlim(0, 48)
    ax_t.grid(alpha=0.3)

    output.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(output, dpi=110)
    plt.close(fig)
    return r


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", type=Path, default=Path("build/stability_diagram.png"),
                        help="PNG file to write (default: %(default)s)")
    args = parser.parse_args()
    r = draw(TYPICAL_INLET, args.output)
    u = zefcalc.units(r.inputs["unit_system"])
    for e in r.equilibria:
        print(f"{e.kind:>8} equilibrium: area {e.area:.2f} {u['area']}, "
              f"velocity {e.velocity:.3f} {u['velocity']}")
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
