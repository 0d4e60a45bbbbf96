"""Calibration: :func:`calibrate` fits inputs of a section case so that the
model reproduces measured quantities, through the study layer's
calibration (the same as ``zefcalc calibrate``)."""

from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Sequence, Tuple, Union

import math
import warnings

from ._cases import (_SNAKE, _case_values, _check_type, _inputs_with_record, _is_number,
                     _sea_level, _type_name, _warn, _with_defaults)
from ._loading import _zefcalc, np
from ._results import FIGURES

__all__ = ["calibrate", "quantities", "Calibration", "FIT_INPUTS", "QUANTITIES",
           "fit_relation", "RelationFit"]

#: Inputs :func:`calibrate` can fit.
FIT_INPUTS: Tuple[str, ...] = ("manning_n", "loss_entry", "loss_exit", "channel_length",
                               "friction_scale")
#: Measurable quantities of a section, as :func:`calibrate` takes them: the
#: measurable figures of the native table (:data:`zefcalc.FIGURES`).
QUANTITIES: Tuple[str, ...] = tuple(f["name"] for f in FIGURES if f["measurable"])
# The old names of the quantities (for one release), and their new ones.
_OLD_NAMES: Dict[str, str] = {f["old_name"]: f["name"] for f in FIGURES
                              if f["measurable"] and f["old_name"]}


class _Quantities(dict):
    """A dict of quantities that also holds each one's old name for one
    release, and warns when read by it."""

    def __getitem__(self, key: Any) -> Any:
        if key in _OLD_NAMES:
            warnings.warn(_zefcalc.old_figure_name(key), DeprecationWarning, stacklevel=2)
        return super().__getitem__(key)

Measurement = Union[float, Tuple[float, float]]


@dataclass(frozen=True)
class Calibration:
    """The result of :func:`calibrate`.

    Attributes:
        fitted: the fitted value of each input (``friction_scale`` as the
            factor on the whole loss).
        achieved: the model's value of each measured quantity at the fit.
        residual: achieved minus measured, per quantity.
        standard_errors: per input, when every measurement has an
            uncertainty; else None.
        iterations: iterations of the root finder (TOMS 748) or of
            Levenberg-Marquardt (``method``).
        evaluations: model evaluations in all.
        method: ``"toms748"`` or ``"levenberg-marquardt"``.
        notes: what the fit noticed (a quantity not monotone over the
            input's range, inputs the measurements cannot tell apart, ...).
        inputs: the calibrated case, as keyword arguments of
            :func:`zefcalc.section`.
        reading: with ``area_scale``, the verdict of the calibrated case's
            sweep (the flood sweep of the fitted inputs by the same model),
            as ``reading`` of :class:`zefcalc.Sweep` gives it; else None
            (and None where that sweep has no finite answer).
        reading_resolved: whether that sweep's samples resolve its curves
            (None without a reading).
        reading_checked_area_scale: the smaller area_scale the reader
            checked resolves them, where the verdict suggests one; else None.
        reading_notes: the reading's river and notes, as
            ``notes`` of :class:`zefcalc.Sweep`.
    """

    fitted: Dict[str, float]
    achieved: Dict[str, float]
    residual: Dict[str, float]
    standard_errors: Optional[Dict[str, float]]
    iterations: int
    evaluations: int
    method: str
    notes: Tuple[str, ...]
    inputs: Dict[str, Any]
    reading: Optional[str] = None
    reading_resolved: Optional[bool] = None
    reading_checked_area_scale: Optional[float] = None
    reading_notes: Tuple[str, ...] = ()


def _measured(name: str, what: str, v: Any) -> float:
    """A measured number: TypeError for another type, ValueError for NaN or
    an infinity."""
    if not _is_number(v):
        shown = f" ({v!r})" if isinstance(v, str) else ""
        raise TypeError(f"targets: {name}: the {what} must be a number, not "
                        f"{_type_name(v)}{shown}")
    x = float(v)
    if not math.isfinite(x):
        raise ValueError(f"targets: {name}: the {what} must be a finite number, got {x!r}")
    return x


def _targets(targets: Mapping[str, Measurement]) -> list:
    if not isinstance(targets, Mapping):
        raise TypeError("targets: a mapping of quantity to value or (value, uncertainty), "
                        f"not {_type_name(targets)}")
    out = []
    for name, m in targets.items():
        if isinstance(m, (tuple, list)):
            if len(m) != 2:
                raise ValueError(f"targets: {name}: give a value or (value, uncertainty)")
            value = _measured(name, "value", m[0])
            sd: Optional[float] = _measured(name, "uncertainty", m[1])
        else:
            value, sd = _measured(name, "value", m), None
        out.append((name, value, sd))
    return out


def calibrate(
    *,
    fit: Union[str, Sequence[str]],
    targets: Mapping[str, Measurement],
    model: str = "linear",
    allow_misfit: bool = False,
    **inputs: Any,
) -> Calibration:
    """Fit inputs of a section case to measurements.

    Finds the value of each input in ``fit`` for which the model's
    quantities of the section equal the measured ``targets``. One input and
    one measurement: the root of the quantity minus its target, bracketed
    over the input's physical range and refined by TOMS 748 (the target is
    reproduced to 1e-10 relative). More measurements: least squares
    (Levenberg-Marquardt) over the inputs.

    Args:
        fit: the input or inputs to fit: ``manning_n``, ``loss_entry``,
            ``loss_exit``, ``channel_length`` or ``friction_scale`` (a factor
            on the whole loss: entrance, exit and friction).
        targets: measured quantities, each a value or ``(value,
            uncertainty)`` (one standard deviation): ``amp_ratio`` [-],
            ``bay_range`` [m or ft], ``peak_vel`` (the largest half-hourly
            sample of the velocity, the library's peak), ``flood_peak_vel``,
            ``ebb_peak_vel`` [m/s or ft/s], ``tidal_prism`` [m^3 or ft^3],
            ``lag_high_water`` [degrees of the main period]
            (:data:`QUANTITIES`). The old names ``peak_flood_vel`` and
            ``peak_ebb_vel`` are read for one more release, with a
            DeprecationWarning; the result then names the quantity by both.
        model: ``"linear"`` (the library's model, the default) or
            ``"nonlinear"``.
        allow_misfit: return a least-squares fit that misses a target by
            more than its uncertainty (1e-6 relative without one) instead
            of raising ValueError; the misses are then in ``notes``.
        **inputs: the section case, as :func:`zefcalc.section` takes it
            (with its defaults); with ``area_scale`` [m^2 or ft^2] beside
            its area, a case that serves a sweep too, whose calibrated
            case's sweep is read (``reading``), as ``zefcalc calibrate``
            reads a case file holding both.

    Returns:
        Calibration: the fitted inputs, the quantities reached, residuals,
        standard errors (with uncertainties on every target), the
        calibrated case in ``inputs`` and, with ``area_scale``, the
        reading of its sweep.

    Raises:
        ValueError: an input out of range, a target that is not finite, or
            a target no value of the input reaches (with the range that is
            reachable); ``fit`` or ``targets`` empty; a fit that misses a
            target (unless ``allow_misfit``).
        TypeError: a target or an input of the wrong type (a number as
            text, say).

    Warns:
        InputWarning: what of the library's conventions decides the fit;
            with ``area_scale``, the warnings of the calibrated case's
            sweep's reading (each beginning "the calibrated case's sweep:").
    """
    names = [fit] if isinstance(fit, str) else list(fit)
    if not all(isinstance(n, str) for n in names):
        raise TypeError(f"fit: an input's name or a list of names, not {fit!r}")
    values = _with_defaults(inputs)
    scale_key = next((k for k in values if _SNAKE.get(k, k) == "area_scale"), None)
    area_scale = values.pop(scale_key) if scale_key is not None else None
    if area_scale is not None:
        _check_type("area_scale", area_scale)
        area_scale = float(area_scale)
    with _sea_level(values) as record:
        d = _zefcalc.calibrate(_case_values(values), names, _targets(targets), model,
                               area_scale)
    d["inputs"] = _inputs_with_record(dict(d["inputs"]), record, inputs.get("sea_level"))
    _warn(d["warnings"])
    for note in d["old_names"]:
        warnings.warn(note, DeprecationWarning, stacklevel=2)
    misfits = list(d["misfits"])
    if misfits and not allow_misfit:
        raise ValueError("no values of the fitted inputs meet every target; the "
                         "least-squares fit misses " + "; ".join(misfits) +
                         " (allow_misfit=True returns this fit)")
    d["notes"] = list(d["notes"]) + ["misses " + m for m in misfits]
    return Calibration(
        fitted=dict(d["fitted"]), achieved=_Quantities(d["achieved"]),
        residual=_Quantities(d["residual"]),
        standard_errors=dict(d["standard_errors"]) if d["standard_errors"] is not None else None,
        iterations=d["iterations"], evaluations=d["evaluations"], method=d["method"],
        notes=tuple(d["notes"]), inputs=dict(d["inputs"]), **_reading_fields(d["reading"]))


def _reading_fields(reading: Optional[Mapping[str, Any]]) -> Dict[str, Any]:
    if reading is None:
        return {}
    return {"reading": reading["verdict"], "reading_resolved": reading["resolved"],
            "reading_checked_area_scale": reading["checked_area_scale"],
            "reading_notes": tuple(reading["notes"])}


def quantities(*, model: str = "linear", **inputs: Any) -> Dict[str, float]:
    """The measurable quantities of a section (those :func:`calibrate` fits
    to), as the model gives them: ``amp_ratio``, ``bay_range``, ``peak_vel``,
    ``flood_peak_vel``, ``ebb_peak_vel``, ``tidal_prism`` and
    ``lag_high_water``, in the units of the case (and, for one release,
    ``peak_flood_vel`` and ``peak_ebb_vel`` too, which warn when read).

    >>> q = quantities(**section_inputs)   # doctest: +SKIP
    >>> q["lag_high_water"]                # doctest: +SKIP
    """
    values = _with_defaults(inputs)
    with _sea_level(values):
        d = _Quantities(_zefcalc.quantities(_case_values(values), model))
    _warn(d.pop("warnings"))
    return d


@dataclass(frozen=True)
class RelationFit:
    """The result of :func:`fit_relation`: O'Brien's relation A = c P^m
    fitted to inlets by ordinary least squares in ln A on ln P.

    Attributes:
        prism_coef: c (A in m^2 and P in m^3, or ft^2 and ft^3).
        prism_exp: m.
        coef_interval: the two-sided interval of c at ``confidence``
            (exp of that of ln c, from Student's t with ``points`` - 2
            degrees of freedom).
        exp_interval: that of m.
        se_log_coef: the standard error of ln c.
        se_exp: that of m.
        r2: R^2 of the log-log fit.
        residual_sd: standard deviation of ln A about the line.
        points: the number of inlets.
        confidence: the confidence of the intervals.
        covariance: the sampling covariance of (ln c, m), a 2 x 2 array,
            s^2 (X^T X)^-1 of the least squares; ln c and m of a survey
            are strongly correlated (``correlation``), so sampling them
            apart overstates the spread of any figure drawn from both.
    """

    prism_coef: float
    prism_exp: float
    coef_interval: Tuple[float, float]
    exp_interval: Tuple[float, float]
    se_log_coef: float
    se_exp: float
    r2: float
    residual_sd: float
    points: int
    confidence: float
    covariance: Any = field(default=None, compare=False)
    _figures: Any = field(default=None, repr=False, compare=False)

    @property
    def relation(self) -> Tuple[float, float]:
        """(c, m), as ``relation_set`` of :func:`zefcalc.sweep` takes it."""
        return (self.prism_coef, self.prism_exp)

    @property
    def correlation(self) -> float:
        """The correlation of ln c and m."""
        c = self.covariance
        return float(c[0, 1] / np.sqrt(c[0, 0] * c[1, 1]))

    def band(self, prism: Any, prediction: bool = True) -> "Tuple[np.ndarray, np.ndarray]":
        """The band of areas about the fitted line at each prism, at the
        fit's ``confidence``: the prediction band of one more inlet (by
        default; its area scatters about the line by ``residual_sd`` in
        ln A), or with ``prediction=False`` the confidence band of the line
        itself. Both from Student's t with ``points`` - 2 degrees of
        freedom, exp of the band in ln A.

        Returns:
            tuple: the low and the high areas [m^2 or ft^2], arrays of the
            prisms' shape.
        """
        p = np.asarray(prism, dtype=np.float64)
        line, half = _zefcalc.relation_band(self._figures, p.ravel().tolist(), bool(prediction))
        line, half = np.asarray(line).reshape(p.shape), np.asarray(half).reshape(p.shape)
        return np.exp(line - half), np.exp(line + half)

    def joint_normal(self) -> Tuple[str, List[float], List[List[float]]]:
        """The joint normal of (ln c, m), as :func:`zefcalc.uncertainty`
        takes it for ``("ln(prism_coef)", "prism_exp")``: ``("mvnormal",
        mean, covariance)``. (The fit itself may be given for
        ``("prism_coef", "prism_exp")``.)"""
        return ("mvnormal", [float(self._figures["log_coef"]), self.prism_exp],
                [list(map(float, row)) for row in self.covariance])


def fit_relation(inlets: Any = None, *, area: Any = None, prism: Any = None,
                 confidence: float = 0.95) -> RelationFit:
    """Fit the area-prism relation A = c P^m of a coast to a survey of its
    inlets (the same fit as ``zefcalc fit-relation``).

    Args:
        inlets: a DataFrame (or mapping) with columns ``area`` and ``prism``,
            one inlet a row (other columns are passed over); or give
            ``area`` and ``prism`` instead.
        area: equilibrium cross-sectional areas [m^2 or ft^2], > 0.
        prism: their tidal prisms [m^3 or ft^3], > 0.
        confidence: confidence of the intervals, above 0 and below 1.

    Returns:
        RelationFit: c and m with their intervals; ``fit.relation`` is the
        custom relation for :func:`zefcalc.sweep`.

    Raises:
        ValueError: fewer than 3 inlets, an area or prism that is not
            positive and finite, every inlet of one prism, a confidence
            outside (0, 1).
        TypeError: neither ``inlets`` nor ``area`` and ``prism``, or both.

    >>> fit = fit_relation(area=[100.0, 1000.0, 10000.0], prism=[1e6, 1e7, 1e8])
    >>> round(fit.prism_exp, 12), fit.points
    (1.0, 3)
    """
    if (inlets is None) == (area is None and prism is None):
        raise TypeError("fit_relation: give inlets (columns area and prism), or area and prism")
    if inlets is not None:
        try:
            area, prism = inlets["area"], inlets["prism"]
        except (KeyError, TypeError, IndexError):
            raise ValueError("inlets: columns area and prism are needed") from None
    elif area is None or prism is None:
        raise TypeError("fit_relation: give both area and prism")
    a = np.asarray(area, dtype=np.float64).ravel()
    p = np.asarray(prism, dtype=np.float64).ravel()
    if isinstance(confidence, (bool, np.bool_)) or not _is_number(confidence):
        raise TypeError(f"confidence: a number above 0 and below 1, not {confidence!r}")
    d = _zefcalc.fit_relation(a.tolist(), p.tolist(), float(confidence))
    return RelationFit(
        prism_coef=d["prism_coef"], prism_exp=d["prism_exp"],
        coef_interval=tuple(d["coef_interval"]), exp_interval=tuple(d["exp_interval"]),
        se_log_coef=d["se_log_coef"], se_exp=d["se_exp"], r2=d["r2"],
        residual_sd=d["residual_sd"], points=d["points"], confidence=d["confidence"],
        covariance=_frozen(np.array(d["covariance"], dtype=np.float64)), _figures=dict(d))


def _frozen(a: np.ndarray) -> np.ndarray:
    a.flags.writeable = False
    return a
