#!/usr/bin/env python3
"""Times zefcalc.study on N random cases: one thread, all cores, and local
Dask clusters (threads in one process, worker processes), and checks that
every run gives the same frame.

    PYTHONPATH=build/release/python /usr/bin/python3 python/benchmarks/study_cases.py 10000
"""

import sys
import time

import numpy as np
import pandas as pd

import zefcalc


def cases(n, seed=1):
    rng = np.random.default_rng(seed)
    return pd.DataFrame(dict(
        tide_amp=rng.uniform(0.2, 1.5, n), tide_amp2=rng.uniform(0.0, 0.1, n),
        area_scale=rng.uniform(20.0, 400.0, n), bay_area=rng.uniform(1e6, 5e7, n),
        loss_entry=0.1, loss_exit=1.0, channel_length=rng.uniform(200.0, 2000.0, n),
        manning_n=rng.uniform(0.015, 0.05, n), period=44712.0,
        perimeter=rng.uniform(30.0, 200.0, n), unit_system="SI", relation_set=0))


def timed(f):
    t = time.perf_counter()
    r = f()
    return r, time.perf_counter() - t


def main():
    import os
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    frame = cases(n)
    cores = os.cpu_count() or 1
    one, t1 = timed(lambda: zefcalc.study(frame, threads=1))
    local, tl = timed(lambda: zefcalc.study(frame))
    pd.testing.assert_frame_equal(one, local)
    print(f"{n} cases, {cores} cores; statuses {local.status.value_counts().to_dict()}, "
          f"mean steps {local.steps.mean():.1f}")
    print(f"  one thread          {t1:8.3f} s")
    print(f"  all cores           {tl:8.3f} s")

    import distributed
    for processes, workers, per in [(False, 1, cores), (True, max(1, cores // 3), 3)]:
        extra = {"host": "127.0.0.1"} if processes else {}
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=per,
                                      processes=processes, dashboard_address=None,
                                      **extra) as cluster, \
                distributed.Client(cluster) as client:
            zefcalc.study(frame.head(64), client=client)  # warm the workers
            remote, td = timed(lambda: zefcalc.study(frame, client=client))
        pd.testing.assert_frame_equal(remote, local)
        kind = "processes" if processes else "threads"
        print(f"  dask {workers} x {per} {kind:<9} {td:8.3f} s  (same frame)")


if __name__ == "__main__":
    main()
