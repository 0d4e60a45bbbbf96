"""Long work in blocks: rows (or samples) are run a block at a time, each
block sized to take about a quarter of a second, so that Ctrl-C (a
KeyboardInterrupt, which Python raises once the compiled core returns)
takes effect within a second, and progress is reported between blocks.

The rows of a block are independent of the block's size, so the results
are the same bits for any block sizes (the studies' own contract)."""

import time
from typing import Any, Callable, List, Optional, Tuple, Union

__all__: List[str] = []

#: What a ``progress`` argument takes: None (a tqdm bar when tqdm is
#: installed, shown once the work has lasted a second), False (none), True
#: (a tqdm bar at once; ImportError without tqdm) or a callable called as
#: ``progress(done, total)`` after each block.
ProgressArg = Optional[Union[bool, Callable[[int, int], Any]]]

_TARGET_SECONDS = 0.25  # the aim for one block: well inside a second
_GROWTH = 4  # the most a block grows over the one before


class _Reporter:
    def __init__(self, progress: ProgressArg, total: int, what: str) -> None:
        self._call: Optional[Callable[[int, int], Any]] = None
        self._bar: Any = None
        self._done = 0
        self._total = total
        if progress is False:
            return
        if callable(progress) and not isinstance(progress, bool):
            self._call = progress
            return
        if progress is not None and progress is not True:
            raise TypeError("progress: None, True, False or a callable progress(done, total), "
                            f"not {type(progress).__name__}")
        try:
            from tqdm.auto import tqdm
        except ImportError:
            if progress is True:
                raise ImportError("progress=True draws a tqdm bar, and tqdm is not installed "
                                  "(Debian: python3-tqdm; or pass a callable "
                                  "progress(done, total))") from None
            return
        self._bar = tqdm(total=total, unit=what, delay=0 if progress is True else 1.0,
                         leave=progress is True)

    @property
    def done(self) -> int:
        return self._done

    def advance(self, n: int) -> None:
        self._done += n
        if self._call is not None:
            self._call(self._done, self._total)
        if self._bar is not None:
            self._bar.update(n)

    def close(self) -> None:
        if self._bar is not None:
            self._bar.close()


def run_in_blocks(total: int, run: Callable[[int, int], Any], *, progress: ProgressArg,
                  what: str, first: int, limit: int,
                  fixed: Optional[int] = None) -> Tuple[List[Any], List[int]]:
    """``run(start, count)`` over 0 .. total-1 in blocks, in order: of
    ``fixed`` items each when given, else the first of ``first`` items and
    each next one sized from the last one's time to take about a quarter of
    a second (no fewer than ``first``, which keeps every thread busy, and at
    most ``limit`` items, which bounds the memory of a block).
    Returns the blocks' results and their starts."""
    parts: List[Any] = []
    starts: List[int] = []
    reporter = _Reporter(progress, total, what)
    try:
        size = max(1, fixed or first)
        start = 0
        while start < total:
            count = min(size, total - start)
            began = time.perf_counter()
            parts.append(run(start, count))
            spent = time.perf_counter() - began
            starts.append(start)
            start += count
            reporter.advance(count)
            if fixed is None:
                wanted = count * _TARGET_SECONDS / max(spent, 1e-6)
                size = int(max(first, min(limit, count * _GROWTH, wanted)))
    finally:
        reporter.close()
    return parts, starts
