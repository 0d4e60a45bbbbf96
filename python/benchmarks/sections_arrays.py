#!/usr/bin/env python3
"""Times zefcalc.sections over N areas of the example section against a
loop of zefcalc.section() calls, each on one thread and on several (the
loop's threads share the GIL, sections() runs without it), and checks that
both give the same bits.

    PYTHONPATH=build/release/python /usr/bin/python3 python/benchmarks/sections_arrays.py 20000
"""

import sys
import threading
import time
import warnings

import numpy as np

import zefcalc

SECTION = dict(tide_amp=0.5, tide_amp2=0.05, bay_area=5e6, loss_entry=0.1, loss_exit=1.0,
               channel_length=500.0, manning_n=0.03, period=44712.0, perimeter=60.0,
               unit_system="SI", relation_set=0)


def best(f, repeat=3):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return min(times)


def loop(areas, threads):
    out = np.empty(len(areas))

    def part(idx):
        for i in idx:
            out[i] = zefcalc.section(area=float(areas[i]), **SECTION).amp_ratio

    ts = [threading.Thread(target=part, args=(c,))
          for c in np.array_split(np.arange(len(areas)), threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    return out


def main(n):
    warnings.simplefilter("ignore", zefcalc.InputWarning)
    areas = np.geomspace(50.0, 2000.0, n)
    want = zefcalc.sections(area=areas, progress=False, **SECTION).amp_ratio.to_numpy()
    assert np.array_equal(loop(areas, 1), want), "sections() differs from section()"
    for threads in (1, 8):
        print(f"{n} section() calls on {threads} thread(s): "
              f"{best(lambda: loop(areas, threads), 1):.3f} s")
        print(f"sections() of {n} areas on {threads} thread(s): "
              f"{best(lambda: zefcalc.sections(area=areas, threads=threads, progress=False, **SECTION)):.3f} s")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 20000)
