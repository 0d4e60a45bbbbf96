"""How sure the stability verdict is: :func:`uncertainty` samples the inputs
of a sweep case from distributions and sweeps every sample, on all cores or
over a Dask cluster, through the study layer's uncertainty study (the same
as ``zefcalc uncertainty``)."""

import math
import os
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, Mapping, Optional, Sequence, Tuple, Union

from ._cases import _case_values, _is_number, _type_name, _warn, _with_defaults, units
from ._loading import _zefcalc, np
from ._progress import ProgressArg, run_in_blocks

if TYPE_CHECKING:  # pragma: no cover
    import pandas

__all__ = ["uncertainty", "Uncertainty"]

_LOCAL_BLOCK = 16384  # samples computed at once without a client

DistributionSpec = Union[str, Sequence[Any]]


@dataclass(frozen=True, eq=False)
class Uncertainty:
    """The result of :func:`uncertainty`.

    A sample is stable when its stability diagram has at least one stable
    equilibrium (the peak velocity falls through the equilibrium velocity
    there); its stable area is the largest one. Whether the library's
    crossing (the last one of the diagram) is itself stable is counted apart.

    Attributes:
        samples: one row per sample, indexed by the sample's number
            (``sample``, 0, 1, ...): the sampled inputs, ``valid`` (inputs in their allowed range), ``stable``,
            ``stable_area`` and ``stable_velocity`` (NaN without a stable
            area), ``last_crossing_stable`` and ``converged``.
        probability_stable: share of the valid samples with at least one
            stable equilibrium.
        stable_area: the 5, 25, 50, 75 and 95 % quantiles of the stable
            area over the stable samples, a Series indexed ``q05`` ...
            ``q95``.
        stable_velocity: the same of the velocity at the stable area.
        deterministic_area: the stable area of the case itself, every input
            at its own value (None when it has no stable area).
        deterministic_velocity: the velocity there.
        deterministic_reading: the case's own reading, as :func:`zefcalc.sweep`
            gives it and the tool's ``uncertainty`` prints it after "The case
            itself": where its samples cannot show the curves, why, "no
            verdict", and a smaller ``area_scale`` checked to resolve them.
        deterministic_resolved: whether the case's own samples carry a
            verdict.
        deterministic_checked_area_scale: when they do not, the
            ``area_scale`` the reader checked resolves them (None when none
            was found).
        deterministic_notes: what decided the case's own reading, as
            :func:`zefcalc.sweep`'s ``notes`` (the areas that cannot carry a
            river first); its warnings are warned of (as ``InputWarning``),
            as :func:`zefcalc.sweep` warns of them.
        sobol: with ``sobol=True``, per input (the index; a group of
            correlated inputs is one factor, named by its inputs joined by
            commas, ``"prism_coef,prism_exp"``) the first-order
            and total indices of the stable area and their bootstrap
            intervals (``first``, ``total``, ``first_low``, ``first_high``,
            ``total_low``, ``total_high``); else None.
        sobol_rows: rows the indices rest on (every evaluation stable).
        refused: samples whose inputs fell outside their allowed range.
        probability_last_crossing_stable: share of the valid samples whose
            last crossing (the library's) is stable.
        unconverged: valid samples whose sweep did not converge at every
            step (the nonlinear model).
        unresolved: valid samples whose sweep's samples cannot show the
            curves (as :func:`zefcalc.sweep` reads them, no verdict): left
            out of the probability and the quantiles; their ``resolved`` is
            False in ``samples``.
        unit_system: the case's, 1 (SI: m, m^2) or 0 (English: ft, ft^2).
    """

    samples: "pandas.DataFrame"
    probability_stable: float
    stable_area: "pandas.Series"
    stable_velocity: "pandas.Series"
    deterministic_area: Optional[float]
    deterministic_velocity: Optional[float]
    sobol: Optional["pandas.DataFrame"]
    sobol_rows: int
    refused: int
    probability_last_crossing_stable: float = float("nan")
    unconverged: int = 0
    unresolved: int = 0
    unit_system: int = 1
    deterministic_reading: str = ""
    deterministic_resolved: bool = True
    deterministic_checked_area_scale: Optional[float] = None
    deterministic_notes: Tuple[str, ...] = ()

    def __repr__(self) -> str:
        q = self.stable_area
        return (f"Uncertainty(samples=<{len(self.samples)} rows>, "
                f"probability_stable={self.probability_stable!r}, "
                f"stable_area=<q05 {q['q05']:.4g}, q50 {q['q50']:.4g}, q95 {q['q95']:.4g}>, "
                f"deterministic_area={self.deterministic_area!r}, "
                f"sobol={'None' if self.sobol is None else list(self.sobol.index)}, "
                f"refused={self.refused}, unresolved={self.unresolved}, unit_system={self.unit_system})")


_DISTRIBUTION_FORMS = ('"kind:p1,p2,..." (such as "lognormal:0.03,0.25") or a sequence '
                       '(kind, p1, p2, ...) (such as ("lognormal", 0.03, 0.25))')


def _group(names: Any, spec: Any) -> Tuple[str, str]:
    """A group of correlated inputs as the study layer reads it: its names
    joined by commas (``ln(name)`` for a normal over ln of the input) and
    ``"mvnormal:MEANS;COVARIANCE"``. ``spec`` is a :class:`RelationFit`
    (for ``("prism_coef", "prism_exp")``: its joint normal of (ln c, m)),
    ``("mvnormal", mean, covariance)`` or that text."""
    from ._calibrate import RelationFit
    names = [str(n) for n in names]
    label = ",".join(names)
    if isinstance(spec, RelationFit):
        if [n.replace("prismCoef", "prism_coef").replace("prismExp", "prism_exp")
                for n in names] != ["prism_coef", "prism_exp"]:
            raise ValueError(f"distributions: {label}: a fit gives (ln c, m) of A = c P^m: "
                             "name the group (\"prism_coef\", \"prism_exp\")")
        names = [f"ln({names[0]})", names[1]]
        spec = spec.joint_normal()
    label = ",".join(names)
    if isinstance(spec, str):
        return label, spec
    if (isinstance(spec, (tuple, list)) and len(spec) == 3 and spec[0] == "mvnormal"):
        mean = np.asarray(spec[1], dtype=np.float64)
        cov = np.asarray(spec[2], dtype=np.float64)
        if mean.ndim != 1 or cov.shape != (mean.size, mean.size):
            raise ValueError(f"distributions: {label}: mvnormal takes {len(names)} means and "
                             f"a {len(names)} x {len(names)} covariance, got shapes "
                             f"{mean.shape} and {cov.shape}")
        return label, ("mvnormal:" + ",".join(map(repr, mean.tolist())) + ";"
                       + ",".join(map(repr, cov.ravel().tolist())))
    raise TypeError(f"distributions: {label}: a group takes a RelationFit, "
                    "(\"mvnormal\", mean, covariance) or \"mvnormal:MEANS;COVARIANCE\", not "
                    f"{_type_name(spec)}")


def _distribution_text(name: str, spec: DistributionSpec) -> str:
    """A distribution as the study layer reads it, "kind:p1,p2"."""
    if isinstance(spec, str):
        return spec
    if not isinstance(spec, (tuple, list)) or not spec or not isinstance(spec[0], str):
        raise TypeError(f"distributions: {name}: give {_DISTRIBUTION_FORMS}, "
                        f"not {_type_name(spec)}")
    for p in spec[1:]:
        if not _is_number(p):
            raise TypeError(f"distributions: {name}: the parameters of {spec[0]} must be "
                            f"numbers, not {_type_name(p)} ({p!r})")
    return spec[0] + ":" + ",".join(repr(float(p)) for p in spec[1:])


def _unit_system_of(values: Mapping[str, Any]) -> int:
    """The case's unit system as a number, 1 (SI) or 0 (English)."""
    given = values.get("unit_system", values.get("unitSystem", 1))
    return 0 if units(given)["length"] == "ft" else 1


def _block(values, dists, options, start, count, threads=0):
    """One block of samples: the task that runs on a Dask worker."""
    return _zefcalc.uncertainty_block(values, dists, options, start, count, threads)


def uncertainty(
    *,
    distributions: Mapping[str, DistributionSpec],
    samples: int = 10000,
    seed: int = 1,
    sampling: str = "lhs",
    sobol: bool = False,
    bootstrap: int = 200,
    confidence: float = 0.95,
    model: str = "linear",
    criterion: str = "flood",
    client: Any = None,
    threads: Optional[int] = None,
    chunk_size: Optional[int] = None,
    no_limit: bool = False,
    progress: ProgressArg = None,
    **inputs: Any,
) -> Uncertainty:
    """The probability that the inlet has a stable equilibrium, and the
    spread of its stable area, for inputs known only as distributions.

    Args:
        distributions: per uncertain input (a sweep input such as
            ``manning_n``, or ``friction_scale``, a factor on the whole loss),
            its distribution as ``"lognormal:0.03,0.25"`` or ``("lognormal",
            0.03, 0.25)``: ``normal:MEAN,SD``, ``lognormal:MEDIAN,LOGSD``,
            ``uniform:LOW,HIGH``, ``triangular:LOW,MODE,HIGH``,
            ``truncnormal:MEAN,SD,LOW,HIGH``. Correlated inputs are drawn
            together from a multivariate normal: the key a tuple of names
            (``"ln(name)"`` for a normal over the input's log), the value
            ``("mvnormal", mean, covariance)``; a :class:`RelationFit` for
            ``("prism_coef", "prism_exp")`` gives the joint normal of its
            (ln c, m), so that c and m keep the fit's correlation. The
            case then needs a custom relation (``relation_set=fit.relation``).
        samples: number of samples (with ``sobol``, (inputs + 2) sweeps each).
        seed: the seed; the same seed gives the same bits on any number of
            threads, workers and chunks.
        sampling: ``"lhs"`` (Latin hypercube) or ``"mc"`` (plain Monte Carlo).
        sobol: also the Sobol indices of the stable area.
        bootstrap: bootstrap replicates of the Sobol intervals.
        confidence: confidence of the Sobol intervals.
        model: ``"linear"`` (the library's model, the default) or
            ``"nonlinear"``.
        criterion: the velocity each sample's equilibria are found from,
            as :func:`zefcalc.sweep` takes it: ``"flood"`` (the default),
            ``"ebb"`` or ``"max"``.
        client: a ``dask.distributed.Client``: the samples are computed in
            chunks over the cluster and gathered in order.
        threads: threads to use without a client (default: one per core).
        chunk_size: samples per Dask task (default: about four tasks per
            worker thread) or per block without a client (default: blocks
            of about a quarter of a second, so that Ctrl-C takes effect
            within a second, of at most 16384 samples).
        no_limit: run a study of more than 1e8 sweeps (refused otherwise,
            as ``zefcalc uncertainty`` refuses it without ``--no-limit``).
        progress: as :func:`zefcalc.study` takes it: None (a tqdm bar when
            tqdm is installed, once the study has lasted a second), False,
            True or a callable ``progress(done, total)`` of the samples.
        **inputs: the sweep case, as :func:`zefcalc.sweep` takes it (with
            its defaults).

    Returns:
        Uncertainty: the summary and the ``samples`` DataFrame.

    Raises:
        ValueError: an input or distribution that is not valid (the message
            names it), ``confidence`` not above 0 and below 1, more than 1e8
            sweeps without ``no_limit``.
        TypeError: a distribution that is neither text nor a sequence (kind,
            parameters...), a parameter or an input of the wrong type.
    """
    import pandas as pd

    for name, v in (("samples", samples), ("bootstrap", bootstrap)):
        if isinstance(v, bool) or not isinstance(v, int) or v < 1:
            raise ValueError(f"{name}: must be a positive integer, got {v!r}")
    if isinstance(seed, bool) or not isinstance(seed, int) or not 0 <= seed < 2 ** 64:
        raise ValueError(f"seed: must be an integer from 0 to 2**64 - 1, got {seed!r}")
    for name, v in (("threads", threads), ("chunk_size", chunk_size)):
        if v is not None and (isinstance(v, bool) or not isinstance(v, int) or v < 1):
            raise ValueError(f"{name}: must be a positive integer, got {v!r}")
    if isinstance(confidence, (bool, np.bool_)) or not _is_number(confidence):
        raise TypeError(f"confidence: a number above 0 and below 1, not {confidence!r}")
    if not isinstance(distributions, Mapping) or not distributions:
        raise ValueError("distributions: give at least one input and its distribution")
    dists = [_group(k, v) if isinstance(k, tuple) else (str(k), _distribution_text(str(k), v))
             for k, v in distributions.items()]
    values = _case_values(_with_defaults(inputs))
    options = dict(samples=samples, seed=seed, sampling=sampling, sobol=bool(sobol),
                   bootstrap=bootstrap, confidence=float(confidence), model=model,
                   no_limit=bool(no_limit), criterion=str(criterion))
    study = _zefcalc.UncertaintyStudy(values, dists, options)

    if client is None:
        # In blocks of about a quarter of a second: Ctrl-C within a second,
        # and progress between blocks.
        def run(start: int, count: int) -> Dict[str, Any]:
            part = _block(values, dists, options, start, count, threads or 0)
            study.add(part)
            return part

        parts, _ = run_in_blocks(samples, run, progress=progress, what="sample",
                                 first=threads or os.cpu_count() or 1, limit=_LOCAL_BLOCK,
                                 fixed=chunk_size)
    else:
        if chunk_size is None:
            workers = sum(client.nthreads().values()) or 1
            chunk_size = max(64, math.ceil(samples / (4 * workers)))
        starts = list(range(0, samples, chunk_size))
        sizes = [min(chunk_size, samples - s) for s in starts]
        n = len(starts)
        futures = client.map(_block, [values] * n, [dists] * n, [options] * n, starts, sizes,
                             [1] * n, pure=False)
        parts = client.gather(futures)
        for part in parts:
            study.add(part)
    r = study.result()
    names = list(r["names"])

    frame = pd.DataFrame(index=pd.RangeIndex(samples, name="sample"))
    values_all = np.concatenate([p["values"] for p in parts]) if parts else np.zeros((0, len(names)))
    for i, name in enumerate(names):
        frame[name] = values_all[:, i]
    valid = np.concatenate([p["valid"] for p in parts])
    stable = np.concatenate([p["stable"] for p in parts])
    frame["valid"] = valid
    frame["stable"] = stable
    frame["stable_area"] = np.where(stable, np.concatenate([p["area"] for p in parts]), np.nan)
    frame["stable_velocity"] = np.where(stable, np.concatenate([p["velocity"] for p in parts]),
                                        np.nan)
    frame["last_crossing_stable"] = np.concatenate([p["last_stable"] for p in parts])
    frame["converged"] = np.concatenate([p["converged"] for p in parts])
    frame["resolved"] = np.concatenate([p["resolved"] for p in parts])
    sobol_frame = None
    if sobol:
        sobol_frame = pd.DataFrame(
            list(r["sobol"]), index=pd.Index(list(r["sobol_names"]), name="input"),
            columns=["first", "total", "first_low", "first_high", "total_low", "total_high"])
    stable_case = r["deterministic_stable"]
    _warn(r["deterministic_warnings"])
    return Uncertainty(
        samples=frame, probability_stable=r["probability_stable"],
        stable_area=pd.Series(dict(r["stable_area"]), name="stable_area", dtype=np.float64),
        stable_velocity=pd.Series(dict(r["stable_velocity"]), name="stable_velocity",
                                  dtype=np.float64),
        deterministic_area=r["deterministic_area"] if stable_case else None,
        deterministic_velocity=r["deterministic_velocity"] if stable_case else None,
        deterministic_reading=r["deterministic_reading"],
        deterministic_resolved=r["deterministic_resolved"],
        deterministic_checked_area_scale=(
            None if math.isnan(r["deterministic_checked_area_scale"])
            else r["deterministic_checked_area_scale"]),
        deterministic_notes=tuple(r["deterministic_notes"]),
        sobol=sobol_frame, sobol_rows=r["sobol_rows"], refused=r["refused"],
        probability_last_crossing_stable=r["probability_last_crossing_stable"],
        unconverged=r["unconverged"], unresolved=r["unresolved"],
        unit_system=_unit_system_of(values))
