#!/usr/bin/env python3
"""Stability diagram of a tidal inlet, drawn with matplotlib from zefcalc.sweep.

The left panel is the classic diagram: the peak inlet velocity over two
days of tide and the equilibrium velocity of the area-prism relation, both
against the inlet's cross-sectional area, with every equilibrium marked
(green circle: stable, red square: unstable). The right panel shows the sea
tide, the bay tide and the inlet velocity at the stable area. Both are
drawn by zefcalc.plot, as the zefcalc tool draws them.

    PYTHONPATH=build/debug/python /usr/bin/python3 examples/stability_diagram.py \
        --output build/stability_diagram.png
"""

import argparse
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import zefcalc  # noqa: E402
import zefcalc.plot  # noqa: E402

# The typical SI inlet: a 5 km^2 bay behind a 500 m channel, M2 tide.
TYPICAL_INLET = dict(
    tide_amp=0.5, tide_amp2=0.05, area_scale=100.0, bay_area=5e6,
    loss_entry=0.1, loss_exit=1.0, channel_length=500.0, manning_n=0.03,
    period=44712.0, perimeter=50.0, unit_system="SI", relation_set=0)


def draw(inlet, output):
    r = zefcalc.sweep(**inlet)
    fig, (ax, ax_t) = plt.subplots(1, 2, figsize=(13, 4.6), constrained_layout=True)
    zefcalc.plot.stability(r, ax)
    if r.crossed:
        zefcalc.plot.tides(r, ax_t)
    else:
        ax_t.text(0.5, 0.5, "the curves do not cross", ha="center", transform=ax_t.transAxes)
        ax_t.set_axis_off()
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
        print(f"{e.kind:>8} equilibrium: area {e.best_area:.2f} {u['area']}, "
              f"velocity {e.best_velocity:.3f} {u['velocity']}")
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
