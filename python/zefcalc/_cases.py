"""One case at a time: :func:`section` (the library's ZefCalib),
:func:`sweep` (ZefCalc) and the unit symbols of a unit system. Inputs are
checked by the study layer, as the zefcalc tool checks them."""

from typing import Any, Dict, Optional, Tuple, Union

from ._loading import _zefcalc, np
from ._results import Equilibrium, Section, Sweep, _frozen_array

__all__ = ["section", "sweep", "units", "SECTION_INPUTS", "SWEEP_INPUTS"]

UnitSystem = Union[int, str]

# (snake_case, camelCase, section input, sweep input, required with a
# built-in relation, SI unit, English unit)
_KEYS = tuple(_zefcalc.keys())

#: Input names of :func:`section`, in the tools' order.
SECTION_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[2])
#: Input names of :func:`sweep` and :func:`study`, in the tools' order.
SWEEP_INPUTS: Tuple[str, ...] = tuple(k[0] for k in _KEYS if k[3])

# Needed by a custom relation only: None stands for not given.
_OPTIONAL = tuple(k[0] for k in _KEYS if k[3] and not k[4])


def _case_values(values: Dict[str, Any]) -> Dict[str, Any]:
    """The keyword arguments of one case as the compiled core takes them."""
    out = {}
    for name, v in values.items():
        if v is None and name in _OPTIONAL:
            continue  # not given: only a custom relation needs it
        if isinstance(v, np.ndarray) and v.ndim > 0:
            raise ValueError(
                f"{name}: one number expected, got an array of shape {v.shape} "
                "(zefcalc.study runs many cases)")
        out[name] = v
    return out


def section(
    *,
    tide_amp: float,
    tide_amp2: float,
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
) -> Section:
    """Evaluate one inlet cross-section (the library's ZefCalib).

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
        prism_exp: exponent m of a custom relation, > 0; likewise.

    Returns:
        Section: hydraulic radius, amplitude ratio, equilibrium velocity and
        the sea-tide, bay-tide and velocity series over two days.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"manning_n: must be a
            finite number not below 0, got -0.03"``. Also when the inputs
            each pass their check but leave the model without a finite
            answer (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0),
            saying which inputs do.
    """
    d = _zefcalc.section(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area=area, bay_area=bay_area,
        loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp)))
    return Section(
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


def sweep(
    *,
    tide_amp: float,
    tide_amp2: float,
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
) -> Sweep:
    """Sweep the inlet area and find its equilibria (the library's ZefCalc).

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
        prism_exp: exponent m of a custom relation, > 0; likewise.

    Returns:
        Sweep: the swept curves (``steps`` values each), the crossing
        (``cross_area``, ``cross_vel``, ``amp_ratio``; None when the curves
        do not cross), every equilibrium with its kind, and the inlet's
        series at the crossing area.

    Raises:
        ValueError: an input is missing its required value or out of range;
            the message names the argument, e.g. ``"perimeter: must be a
            positive finite number, got 0"``. Also when the inputs each pass
            their check but leave the model without a finite answer
            (``manning_n``, ``loss_entry`` and ``loss_exit`` all 0, or an
            ``area_scale`` whose trial areas overflow), saying which inputs
            do.
    """
    d = _zefcalc.sweep(_case_values(dict(
        tide_amp=tide_amp, tide_amp2=tide_amp2, area_scale=area_scale,
        bay_area=bay_area, loss_entry=loss_entry, loss_exit=loss_exit,
        channel_length=channel_length, manning_n=manning_n, period=period,
        perimeter=perimeter, unit_system=unit_system,
        relation_set=relation_set, prism_coef=prism_coef,
        prism_exp=prism_exp)))
    crossed = d["crossed"]
    return Sweep(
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
    )


def units(unit_system: UnitSystem) -> Dict[str, str]:
    """Unit symbols of lengths, areas and velocities in a unit system.

    >>> units("SI")
    {'length': 'm', 'area': 'm^2', 'velocity': 'm/s'}
    """
    return dict(_zefcalc.units(unit_system))
