"""One case at a time: :func:`section` (the library's ZefCalib, or the
nonlinear model), :func:`sweep` (ZefCalc, or the nonlinear model) and the
unit symbols of a unit system. Inputs are checked by the study layer, as
the zefcalc tool checks them."""

import os
import warnings
from typing import Any, Dict, Mapping, Optional, Sequence, Tuple, Union

from ._loading import _zefcalc, np
from ._results import (Equilibrium, NonlinearSection, NonlinearSweep, Section, Sweep,
                       _frozen_array)

__all__ = ["section", "sweep", "units", "InputWarning", "SECTION_INPUTS", "SWEEP_INPUTS"]


class InputWarning(UserWarning):
    """An input that is accepted but ignored or questionable: ``prism_coef``
    or ``prism_exp`` given with a built-in relation set (ignored), or a
    perimeter too short to hold the area (of all cross-sections of area A
    the half-circle has the least wetted perimeter, sqrt(2 pi A)). The
    message names the input; the zefcalc tool prints the same warnings."""


InputWarning.__module__ = "zefcalc"


def _warn(messages: Any) -> None:
    for message in messages:
        warnings.warn(message, InputWarning, stacklevel=3)

UnitSystem = Union[int, str]
#: A constituent: a mapping of amplitude, period and phase, or a sequence
#: (amplitude, period[, phase]).
Constituent = Union[Mapping[str, float], Sequence[float]]

# (snake_case, camelCase, section input, sweep input, required with a
# built-in relation, SI unit, English unit)
_KEYS = tuple(_zefcalc.keys())

#: Input names of :func:`section`, in the tools' order.
SECTION_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[2])
#: Input names of :func:`sweep` and :func:`study`, in the tools' order.
SWEEP_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[3])

# Needed by a custom relation, the nonlinear model or the harmonic tide
# only: None stands for not given.
_OPTIONAL = tuple(k[0] for k in _KEYS if k[3] and not k[4]) + ("tide_amp", "tide_amp2")


def _case_values(values: Dict[str, Any]) -> Dict[str, Any]:
    """The keyword arguments of one case as the compiled core takes them."""
    out = {}
    for name, v in values.items():
        if v is None and name in _OPTIONAL:
            continue  # not given
        if name == "constituents":
            if isinstance(v, np.ndarray):
                v = v.tolist()  # rows of (amplitude, period[, phase])
        elif name == "sea_level_file":
            if isinstance(v, os.PathLike):
                v = os.fspath(v)
        elif isinstance(v, np.ndarray) and v.ndim > 0:
            raise ValueError(
                f"{name}: one number expected, got an array of shape {v.shape} "
                "(zefcalc.study runs many cases)")
        out[name] = v
    return out


def _section_of(d: Dict[str, Any]) -> Section:
    """The result class of a section's dict: the nonlinear model's has its
    further figures."""
    common = dict(
        hyd_radius=d["hyd_radius"],
        amp_ratio=d["amp_ratio"],
        equil_vel=d["equil_vel"],
        area=d["area"],
        time_axis=_frozen_array(d["time_axis"]),
        sea_tide=_frozen_array(d["sea_tide"]),
        bay_tide=_frozen_array(d["bay_tide"]),
        velocity=_frozen_array(d["velocity"]),
        inputs=d["inputs"],
    )
    if d["model"] != "nonlinear":
        return Section(**common)
    return NonlinearSection(
        **common,
        **{k: d[k] for k in ("peak_flood_vel", "peak_ebb_vel", "tidal_prism",
                             "lag_high_water", "keulegan_k", "king_k1", "king_k2",
                             "bay_range", "sea_range", "mean_bay_level",
                             "mean_velocity", "converged")},
        river_flow=d.get("river_flow", 0.0))


_NONLINEAR_ARGS = """
        river_flow: river inflow into the bay [m^3/s or ft^3/s], >= 0
            (nonlinear model only; default 0).
        constituents: the sea tide as harmonic constituents instead of
            ``tide_amp`` and ``tide_amp2`` (nonlinear model only): a list of
            mappings ``{"amplitude": a, "period": T, "phase": deg}`` or of
            sequences ``(a, T[, deg])``, each ``a sin(2 pi t / T - phase)``,
            amplitude in m or ft (>= 0, one at least > 0), period in s,
            phase a lag in degrees (default 0). ``period`` stays the main
            period that the figures are given per.
        duration: the span [s] that constituents whose periods are not
            whole fractions of ``period`` are reported over (default 15
            days); constituents only.
        sea_level_file: the sea tide as a measured record instead (nonlinear
            model only): a CSV file of time [s] and level [m or ft], one
            sample a row (an optional first row of names, ``#`` comments),
            read from the working directory when relative; it must span
            two periods at least (one to start from rest).
        model: ``"linear"`` (the library's, the default) or ``"nonlinear"``
            (quadratic friction and the channel's inertia)."""


def section(
    *,
    tide_amp: Optional[float] = None,
    tide_amp2: Optional[float] = None,
    area: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float,
    channel_length: float,
    manning_n: float,
    period: float,
    perimeter: float,
    unit_system: UnitSystem,
    relation_set: int,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
    river_flow: Optional[float] = None,
    constituents: Optional[Sequence[Constituent]] = None,
    duration: Optional[float] = None,
    sea_level_file: "Optional[Union[str, os.PathLike]]" = None,
    model: str = "linear",
) -> Section:
    """Evaluate one inlet cross-section (the library's ZefCalib, or the
    nonlinear model).

    Lengths are in m with ``unit_system`` 1 / ``"SI"`` and in ft with 0 /
    ``"English"``; areas in their squares; the period in seconds.

    Args:
        tide_amp: sea-tide amplitude of the main constituent [m or ft], > 0.
        tide_amp2: sea-tide amplitude of the constituent at twice the
            frequency [m or ft], >= 0.
        area: inlet cross-sectional area [m^2 or ft^2], > 0.
        bay_area: bay surface area [m^2 or ft^2], > 0.
        loss_entry: entrance loss coefficient [-], >= 0.
        loss_exit: exit loss coefficient [-], >= 0.
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (e.g. 44712
            for the M2 tide).
        perimeter: wetted perimeter of the cross-section [m or ft], > 0.
        unit_system: 1 or "SI" (metres), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, any other integer for the custom one given by
            ``prism_coef`` and ``prism_exp``.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.{nonlinear_args}

    Returns:
        Section: hydraulic radius, amplitude ratio, equilibrium velocity and
        the sea-tide, bay-tide and velocity series over two days; with the
        nonlinear model a :class:`NonlinearSection`, with its further
        figures.

    Warns:
        InputWarning: ``prism_coef``/``prism_exp`` given with a built-in
            relation set (ignored), or a perimeter too short to hold the
            area.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"manning_n: must be a
            finite number not below 0, got -0.03"``. Also when the inputs
            each pass their check but leave the model without a finite
            answer (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0),
            saying which inputs do; when the linear model is given an input
            only the nonlinear one takes; for an unknown ``model``.
    """
    d = _zefcalc.section(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area=area, bay_area=bay_area,
        loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp, river_flow=river_flow, constituents=constituents,
        duration=duration, sea_level_file=sea_level_file)), str(model))
    _warn(d["warnings"])
    return _section_of(d)


def sweep(
    *,
    tide_amp: Optional[float] = None,
    tide_amp2: Optional[float] = None,
    area_scale: float,
    bay_area: float,
    loss_entry: float,
    loss_exit: float,
    channel_length: float,
    manning_n: float,
    period: float,
    perimeter: float,
    unit_system: UnitSystem,
    relation_set: int,
    prism_coef: Optional[float] = None,
    prism_exp: Optional[float] = None,
    river_flow: Optional[float] = None,
    constituents: Optional[Sequence[Constituent]] = None,
    duration: Optional[float] = None,
    sea_level_file: "Optional[Union[str, os.PathLike]]" = None,
    model: str = "linear",
    criterion: str = "flood",
) -> Sweep:
    """Sweep the inlet area and find its equilibria (the library's ZefCalc,
    or the nonlinear model over the same trial areas).

    Trial areas are factor x ``area_scale`` for the factors 0.001, 0.101,
    0.201, ... up to 20 (at most 200 steps). For each one the peak inlet
    velocity over two days and the equilibrium velocity of the area-prism
    relation are recorded; the sweep stops once the peak has stopped rising
    and fallen below 0.33 m/s (1 ft/s). The last crossing of the two curves
    is the library's equilibrium, and the inlet is evaluated in full there.

    Lengths are in m with ``unit_system`` 1 / ``"SI"`` and in ft with 0 /
    ``"English"``; areas in their squares; the period in seconds.

    Args:
        tide_amp: sea-tide amplitude of the main constituent [m or ft], > 0.
        tide_amp2: sea-tide amplitude of the constituent at twice the
            frequency [m or ft], >= 0.
        area_scale: area per unit of the sweep factor [m^2 or ft^2], > 0:
            the sweep runs up to about 20 x area_scale.
        bay_area: bay surface area [m^2 or ft^2], > 0.
        loss_entry: entrance loss coefficient [-], >= 0.
        loss_exit: exit loss coefficient [-], >= 0.
        channel_length: inlet channel length [m or ft], > 0.
        manning_n: Manning roughness coefficient (s/m^(1/3) in SI), >= 0.
        period: tidal period of the main constituent [s], > 0 (e.g. 44712
            for the M2 tide).
        perimeter: wetted perimeter [m or ft], > 0; the hydraulic radius of
            a trial area is area / perimeter.
        unit_system: 1 or "SI" (metres), 0 or "English" (feet).
        relation_set: area-prism relation A = c P^m: 0, 1, 2 or 3 for a
            built-in relation, any other integer for the custom one given by
            ``prism_coef`` and ``prism_exp``.
        prism_coef: coefficient c of a custom relation, > 0; required only
            when ``relation_set`` is outside 0..3.
        prism_exp: exponent m of a custom relation, > 0; likewise.{nonlinear_args}
        criterion: the velocity the equilibria are found from: ``"flood"``
            (the flood peak, the library's, the default), ``"ebb"`` (the
            ebb peak) or ``"max"`` (the larger of the two at each trial
            area). The crossing is the last equilibrium of that curve, the
            inlet evaluated there in full.

    Returns:
        Sweep: the swept curves (``steps`` values each), the crossing
        (``cross_area``, ``cross_vel``, ``amp_ratio``; None when the curves
        do not cross), every equilibrium with its kind, and the inlet's
        series at the crossing area; with the nonlinear model a
        :class:`NonlinearSweep`, with the crossing in full.

    Warns:
        InputWarning: ``prism_coef``/``prism_exp`` given with a built-in
            relation set (ignored), or a perimeter too short to hold the
            largest trial areas the sweep reaches (the message says which,
            and whether equilibria are among them).

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"perimeter: must be a
            positive finite number, got 0"``. Also when the inputs each pass
            their check but leave the model without a finite answer
            (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0, or an
            ``area_scale`` whose trial areas overflow), saying which inputs
            do; when the linear model is given an input only the nonlinear
            one takes; for an unknown ``model`` or ``criterion``.
    """
    d = _zefcalc.sweep(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area_scale=area_scale,
        bay_area=bay_area, loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp, river_flow=river_flow, constituents=constituents,
        duration=duration, sea_level_file=sea_level_file)), str(model), str(criterion))
    _warn(d["warnings"])
    crossed = d["crossed"]
    extra: Dict[str, Any] = {}
    if d["criterion"] != "flood" or d["model"] == "nonlinear":
        extra["criterion"] = d["criterion"]
        extra["peak_ebb_vel"] = _frozen_array(d["peak_ebb_vel"])
    cls = Sweep
    if d["model"] == "nonlinear":
        cls = NonlinearSweep
        extra["converged"] = d["converged"]
        extra["crossing"] = _section_of(d["crossing"]) if crossed else None
    return cls(
        steps=d["steps"],
        sweep_area=_frozen_array(d["sweep_area"]),
        peak_vel=_frozen_array(d["peak_vel"]),
        equil_vel=_frozen_array(d["equil_vel"]),
        cross_area=d["cross_area"] if crossed else None,
        cross_vel=d["cross_vel"] if crossed else None,
        amp_ratio=d["amp_ratio"] if crossed else None,
        hyd_radius=d["hyd_radius"],
        time_axis=_frozen_array(d["time_axis"]),
        velocity=_frozen_array(d["velocity"]),
        sea_tide=_frozen_array(d["sea_tide"]) if crossed else None,
        bay_tide=_frozen_array(d["bay_tide"]) if crossed else None,
        equilibria=tuple(Equilibrium(area=a, velocity=v, kind=k, lower=i)
                         for a, v, k, i in d["equilibria"]),
        inputs=d["inputs"],
        **extra,
    )


# The nonlinear model's arguments, documented once for both.
for _f in (section, sweep):
    _f.__doc__ = (_f.__doc__ or "").replace("{nonlinear_args}", _NONLINEAR_ARGS)
del _f


def units(unit_system: UnitSystem) -> Dict[str, str]:
    """Unit symbols of lengths, areas and velocities in a unit system.

    >>> units("SI")
    {'length': 'm', 'area': 'm^2', 'velocity': 'm/s'}
    """
    return dict(_zefcalc.units(unit_system))
