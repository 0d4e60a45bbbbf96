"""Studies of many cases: :func:`study` sweeps every row of a table of
cases on all cores, or over a Dask cluster, through the study layer's table
checks, row loop and thread pool."""

import difflib
import functools
import math
import os
import warnings
from typing import TYPE_CHECKING, Any, Dict, List, Mapping, Optional, Tuple, Union

from ._cases import _SNAKE, DEFAULTS, SWEEP_INPUTS, InputWarning
from ._inputs import _objects, table_columns
from ._progress import ProgressArg, run_in_blocks
from ._loading import _zefcalc, np

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = ["study", "STUDY_OUTPUTS"]

#: Result columns that :func:`study` adds after the inputs.
STUDY_OUTPUTS: Tuple[str, ...] = tuple(_zefcalc.STUDY_OUTPUTS)

_LOCAL_BLOCK = 16384  # rows converted and run at once by a study without a client


def _study_chunk(columns: Dict[str, Any], rows: int, threads: int = 1,
                 model: Optional[str] = None, criterion: str = "flood") -> Dict[str, Any]:
    """Sweeps of one chunk of a study: the task that runs on a Dask worker."""
    d = _zefcalc.study(columns, rows, threads, model, criterion)
    for text in ("status", "cross_kind", "reading"):
        d[text] = np.asarray(d[text], dtype=object)
    return d


def _concat(parts: list, starts: List[int]) -> Dict[str, Any]:
    d: Dict[str, Any] = {k: np.concatenate([p[k] for p in parts]) for k in STUDY_OUTPUTS}
    # Each kind of warning over all chunks: its rows and the first of them.
    found: Dict[str, List[int]] = {}
    for part, start in zip(parts, starts):
        for text, count, first in part["warnings"]:
            if text in found:
                found[text][0] += count
            else:
                found[text] = [count, start + first]
    d["warnings"] = [(text, c, f) for text, (c, f) in found.items()]
    return d


def _column(values: Any) -> np.ndarray:
    arr = np.asarray(values)
    if arr.dtype.kind == "b":
        arr = arr.astype(object)  # refused by value, with its type named
    if arr.dtype.kind not in "fiu":
        arr = arr.astype(object)
    return arr


def _squeezed(name: str) -> str:
    return name.lower().replace("_", "").replace("-", "").replace(" ", "")


# The names a column that is passed through must not be a slip of.
_KNOWN_COLUMNS = {_squeezed(n): n for n in SWEEP_INPUTS + (_zefcalc.MODEL_COLUMN,)}


def _refuse_misspelled(name: Any) -> None:
    """ValueError for a column that is passed through but looks like an
    input misspelt (``riverflow``, ``Manning_N``, ``bay_aera``): its values
    would be left out of every sweep without a word."""
    if not isinstance(name, str):
        return
    squeezed = _squeezed(name)
    match = _KNOWN_COLUMNS.get(squeezed)
    if match is None:
        close = difflib.get_close_matches(squeezed, list(_KNOWN_COLUMNS), n=1, cutoff=0.85)
        # A column that only adds to an input's name ("period_hours") is
        # taken to be a column of its own.
        if close and not squeezed.startswith(close[0]):
            match = _KNOWN_COLUMNS[close[0]]
    if match is not None:
        raise ValueError(f"cases: column {name!r} is not an input: did you mean {match!r}? "
                         "(rename it; a column meant to pass through unchanged needs a "
                         "name unlike the inputs')")


def _study_columns(frame: "pandas.DataFrame") -> Tuple[Dict[str, np.ndarray], list]:
    """The input columns of a study frame, once the study layer has accepted
    the columns as a whole, and the names of the result columns of an
    earlier study among them (recomputed). The model column is sent with the
    inputs; other columns are not."""
    # The inputs with a default are columns of every table (added by
    # table_columns) when the frame lacks them.
    given = {_SNAKE.get(n, n) for n in frame.columns if isinstance(n, str)}
    defaulted = [n for n in DEFAULTS if n not in given]
    roles = _zefcalc.check_columns(list(frame.columns) + defaulted)[:len(frame.columns)]
    for name, role in zip(frame.columns, roles):
        if role == "pass":
            _refuse_misspelled(name)
    inputs = {name: _column(frame[name].to_numpy())
              for name, role in zip(frame.columns, roles) if role in ("input", "model")}
    results = [name for name, role in zip(frame.columns, roles) if role == "result"]
    return inputs, results


def _scalar_pairs(cases: Mapping[str, Any]) -> Tuple[Dict[str, Any], Dict[str, Any]]:
    """A mapping's ``relation_set`` given as one (c, m) tuple, taken out to
    be broadcast to every row as the other scalars are (pandas would take
    the tuple for a column of two values)."""
    rest, pairs = dict(cases), {}
    for name, v in cases.items():
        if (isinstance(name, str) and name in ("relation_set", "relationSet")
                and isinstance(v, tuple)):
            pairs[name] = rest.pop(name)
    return rest, pairs


def _check_client(client: Any) -> None:
    try:
        from distributed import Client
    except ImportError:
        raise TypeError("client: a dask.distributed.Client is expected, and "
                        "dask.distributed is not installed") from None
    if not isinstance(client, Client):
        raise TypeError("client: a dask.distributed.Client is expected, not "
                        f"{type(client).__module__}.{type(client).__qualname__}")


def study(
    cases: "Union[pandas.DataFrame, Mapping[str, Any]]",
    *,
    client: Any = None,
    threads: Optional[int] = None,
    chunk_size: Optional[int] = None,
    model: Optional[str] = None,
    criterion: str = "flood",
    progress: ProgressArg = None,
) -> "pandas.DataFrame":
    """Sweep many inlet cases: a sensitivity or Monte Carlo study.

    Every case (row) is swept as :func:`sweep` sweeps it and summarised by
    its number of steps and its crossing. Rows are independent: a row whose
    inputs are refused gets the reason in ``status`` and the others complete.

    Args:
        cases: a pandas DataFrame, or a mapping of equal-length arrays (or
            scalars, broadcast to every row), with one column per input of
            :func:`sweep`: ``tide_amp``, ``tide_amp2``, ``area_scale``,
            ``bay_area``, ``loss_entry``, ``loss_exit``, ``channel_length``,
            ``manning_n``, ``period``, ``perimeter``, ``unit_system``,
            ``relation_set`` and, for rows with a custom relation,
            ``prism_coef`` and ``prism_exp`` (the tool's camelCase names are
            accepted too), and ``river_flow`` for the nonlinear model.
            Numbers may be Python or NumPy numbers (0-d arrays too),
            ``Fraction`` or ``Decimal``; in a column of mixed types (a
            pandas ``object`` column, as ``pd.read_csv`` gives for a column
            that holds a name) text is read as ``zefcalc batch`` reads a
            cell, so ``"0"`` is 0 there. ``relation_set`` takes a built-in
            set's name or ``(c, m)`` per row, as :func:`sweep` does;
            ``period``, ``loss_exit`` and ``unit_system`` have the defaults
            of :data:`DEFAULTS`. A missing value (None, NaN, ``pd.NA``, an
            empty text) counts as not given. A
            column ``model`` (``"linear"`` or ``"nonlinear"``) chooses each
            row's model. Other columns (site names, ids) are passed through
            unchanged; the result columns of an earlier study are
            recomputed, so a result frame can be studied again.
        client: a ``dask.distributed.Client``. Without one the cases run on
            all cores of this machine in C++ threads, without the GIL; with
            one they are split into chunks that are mapped over the cluster
            and gathered in order, so the same call scales to a cluster.
        threads: threads to use without a client (default: one per core).
        chunk_size: rows per Dask task (default: about four tasks per worker
            thread); without a client, rows run at once (default: blocks
            of about a quarter of a second, so that Ctrl-C takes effect
            within a second, of at most 16384 rows).
        progress: None (the default: a tqdm bar when tqdm is installed,
            shown once the study has lasted a second), False (none), True
            (a tqdm bar at once) or a callable ``progress(done, total)``
            called after each block of rows.
        model: the model of every row, ``"linear"`` (the default) or
            ``"nonlinear"``; not with a ``model`` column.
        criterion: the velocity the equilibria are found from, as
            :func:`sweep` takes it: ``"flood"`` (the default), ``"ebb"`` or
            ``"max"``.

    Returns:
        pandas.DataFrame: one row per case in input order, with the input's
        index: the columns as given (without the results of an earlier
        study), then ``steps`` (int), ``cross_area``
        [m^2 or ft^2], ``cross_vel`` [m/s or ft/s] and ``amp_ratio`` [-]
        (NaN without a crossing) and ``status``: ``"ok"``, ``"no crossing"``,
        ``"not converged"`` (the nonlinear model did not find the periodic
        state to its tolerance: the figures are given, less accurate than
        stated) or ``"error: "`` and what is wrong with the row's inputs
        (also when they leave the model without a finite answer, as
        :func:`sweep` refuses them, or when the row's model does not take
        them); then what the reading of the row's sweep says, as
        ``zefcalc sweep`` reads it: ``cross_kind`` (``"stable"`` or
        ``"unstable"``, the kind of that last crossing; ``""`` without one),
        ``stable_area`` (the largest stable equilibrium, refined on the
        model's curves) and ``unstable_area`` (the unstable one below it,
        where the areas that settle there begin), NaN where there is none
        or the samples cannot show the curves, and ``reading`` (the verdict,
        or why the samples cannot carry one).

    Warns:
        InputWarning: one per kind, with the number of rows: rows giving
            ``prism_coef``/``prism_exp`` with a built-in relation set
            (ignored), rows whose perimeter cannot hold the largest trial
            areas of their sweep.

    Raises:
        ValueError: the cases as a whole are unusable: a repeated input
            column, a section input (``area``), a required column missing,
            columns of different lengths, a column that looks like an input
            misspelt (``riverflow``: the message suggests ``river_flow``).
        TypeError: ``cases`` is neither a DataFrame nor a mapping, or
            ``client`` is not a ``dask.distributed.Client``.
    """
    import pandas as pd

    if isinstance(cases, pd.DataFrame):
        frame = cases
    elif isinstance(cases, Mapping):
        cases, pairs = _scalar_pairs(cases)
        try:
            frame = pd.DataFrame(dict(cases))
        except ValueError as e:
            if all(np.ndim(v) == 0 for v in cases.values()):
                frame = pd.DataFrame(dict(cases), index=[0])
            else:
                raise ValueError(f"cases: columns of different lengths ({e})") from None
        for name, pair in pairs.items():
            frame[name] = _objects([pair] * len(frame))
    else:
        raise TypeError("cases must be a pandas DataFrame or a mapping of columns, "
                        f"not {type(cases).__name__}")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise ValueError(f"threads: must be a positive integer, got {threads!r}")
    if chunk_size is not None and (isinstance(chunk_size, bool) or not isinstance(chunk_size, int) or chunk_size < 1):
        raise ValueError(f"chunk_size: must be a positive integer, got {chunk_size!r}")

    if model is not None and not isinstance(model, str):
        raise ValueError(f"model: a name expected (linear or nonlinear), got {model!r}")
    if not isinstance(criterion, str):
        raise ValueError(f"criterion: a name expected (flood, ebb or max), got {criterion!r}")
    if client is not None:
        _check_client(client)

    columns, earlier_results = _study_columns(frame)
    rows = len(frame)
    columns, refused = table_columns(columns, rows)
    run = functools.partial(_study_chunk, model=model, criterion=criterion)

    if client is None:
        # In blocks: a block of about a quarter of a second lets Ctrl-C in
        # and progress out between blocks, and the converted inputs of a
        # very long study need not all be held at once.
        parts, starts = run_in_blocks(
            rows, lambda s, n: run({k: v[s:s + n] for k, v in columns.items()}, n, threads or 0),
            progress=progress, what="case", first=threads or os.cpu_count() or 1,
            limit=_LOCAL_BLOCK, fixed=chunk_size)
    else:
        if chunk_size is None:
            workers = sum(client.nthreads().values()) or 1
            chunk_size = max(16, math.ceil(rows / (4 * workers)))
        starts = list(range(0, rows, chunk_size))
        chunks = [{k: v[s:s + chunk_size] for k, v in columns.items()} for s in starts]
        sizes = [min(chunk_size, rows - s) for s in starts]
        futures = client.map(run, chunks, sizes, pure=False) if chunks else []
        parts = client.gather(futures) if futures else []
    d = _concat(parts, starts) if parts else run(columns, 0, 1)

    for text, count, first in d["warnings"]:
        warnings.warn(f"{count} of {rows} {'row' if rows == 1 else 'rows'} {text} "
                      f"(the first: the row labelled "
                      f"{frame.index[first]!r}; zefcalc.sweep of it says more)",
                      InputWarning, stacklevel=2)

    # The results of an earlier study are recomputed: dropped here, and the
    # new ones added after the other columns, as for a first study.
    out = frame.drop(columns=earlier_results) if earlier_results else frame.copy()
    out["steps"] = np.asarray(d["steps"], dtype=np.int64)
    out["cross_area"] = d["cross_area"]
    out["cross_vel"] = d["cross_vel"]
    out["amp_ratio"] = d["amp_ratio"]
    status = np.asarray(d["status"], dtype=object)
    for row, why in refused.items():
        status[row] = "error: " + why
    out["status"] = status
    out["cross_kind"] = np.asarray(d["cross_kind"], dtype=object)
    out["stable_area"] = d["stable_area"]
    out["unstable_area"] = d["unstable_area"]
    out["reading"] = np.asarray(d["reading"], dtype=object)
    return out
