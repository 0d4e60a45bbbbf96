"""Calibration: :func:`calibrate` fits inputs of a section case so that the
model reproduces measured quantities, through the study layer's
calibration (the same as ``zefcalc calibrate``)."""

from dataclasses import dataclass
from typing import Any, Dict, Mapping, Optional, Sequence, Tuple, Union

from ._cases import _case_values, _warn
from ._loading import _zefcalc

__all__ = ["calibrate", "quantities", "Calibration", "FIT_INPUTS", "QUANTITIES"]

#: Inputs :func:`calibrate` can fit.
FIT_INPUTS: Tuple[str, ...] = ("manning_n", "loss_entry", "loss_exit", "channel_length",
                               "friction_scale")
#: Measurable quantities of a section, as :func:`calibrate` takes them.
QUANTITIES: Tuple[str, ...] = ("amp_ratio", "bay_range", "peak_vel", "peak_flood_vel",
                               "peak_ebb_vel", "tidal_prism", "lag_high_water")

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


def _targets(targets: Mapping[str, Measurement]) -> list:
    out = []
    for name, m in targets.items():
        if isinstance(m, (tuple, list)):
            if len(m) != 2:
                raise ValueError(f"targets: {name}: give a value or (value, uncertainty)")
            value, sd = float(m[0]), float(m[1])
        else:
            value, sd = float(m), None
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
            sample of the velocity, the library's peak), ``peak_flood_vel``,
            ``peak_ebb_vel`` [m/s or ft/s], ``tidal_prism`` [m^3 or ft^3],
            ``lag_high_water`` [degrees of the main period].
        model: ``"linear"`` (the library's model, the default) or
            ``"nonlinear"``.
        allow_misfit: return a least-squares fit that misses a target by
            more than its uncertainty (1e-6 relative without one) instead
            of raising ValueError; the misses are then in ``notes``.
        **inputs: the section case, as :func:`zefcalc.section` takes it.

    Returns:
        Calibration: the fitted inputs, the quantities reached, residuals,
        standard errors (with uncertainties on every target) and the
        calibrated case in ``inputs``.

    Raises:
        ValueError: an input out of range, or a target no value of the
            input reaches (with the range that is reachable), or a fit that
            misses a target (unless ``allow_misfit``).
    """
    names = [fit] if isinstance(fit, str) else list(fit)
    d = _zefcalc.calibrate(_case_values(inputs), names, _targets(targets), model)
    _warn(d["warnings"])
    misfits = list(d["misfits"])
    if misfits and not allow_misfit:
        raise ValueError("no values of the fitted inputs meet every target; the "
                         "least-squares fit misses " + "; ".join(misfits) +
                         " (allow_misfit=True returns this fit)")
    d["notes"] = list(d["notes"]) + ["misses " + m for m in misfits]
    return Calibration(
        fitted=dict(d["fitted"]), achieved=dict(d["achieved"]), residual=dict(d["residual"]),
        standard_errors=dict(d["standard_errors"]) if d["standard_errors"] is not None else None,
        iterations=d["iterations"], evaluations=d["evaluations"], method=d["method"],
        notes=tuple(d["notes"]), inputs=dict(d["inputs"]))


def quantities(*, model: str = "linear", **inputs: Any) -> Dict[str, float]:
    """The measurable quantities of a section (those :func:`calibrate` fits
    to), as the model gives them: ``amp_ratio``, ``bay_range``, ``peak_vel``,
    ``peak_flood_vel``, ``peak_ebb_vel``, ``tidal_prism`` and
    ``lag_high_water``, in the units of the case.

    >>> q = quantities(**section_inputs)   # doctest: +SKIP
    >>> q["lag_high_water"]                # degrees of the main period
    """
    d = dict(_zefcalc.quantities(_case_values(inputs), model))
    _warn(d.pop("warnings"))
    return d
