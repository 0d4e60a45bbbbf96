"""Hydraulics of a tidal inlet: bay response, inlet velocity and stability.

The inlet model of the ZefCalc library, from Python:

- :func:`section` evaluates one inlet cross-section (the library's ZefCalib):
  the bay's amplitude ratio, the inlet velocity, sea tide and bay tide over
  two days, the hydraulic radius and the equilibrium velocity of the
  area-prism relation.
- :func:`sweep` sweeps the cross-sectional area (ZefCalc): the curves of peak
  inlet velocity and of equilibrium velocity against area, their crossing
  (the stable equilibrium the library reports), every equilibrium of the
  stability diagram, and the inlet evaluated at the crossing area.
- :func:`study` sweeps many cases at once, on all cores or on a Dask cluster,
  and returns a pandas DataFrame with one row per case.
- :func:`read_case` reads the TOML case files of the zefcalc tool.
- :func:`fit_relation` fits the area-prism relation of a coast to a survey
  of its inlets.
- :func:`grid` sweeps every combination of some inputs' values into an
  xarray Dataset.
- :func:`calibrate` fits inputs of a section (roughness, losses, channel
  length, a factor on the whole loss) to measured quantities.
- :func:`uncertainty` samples uncertain inputs of a sweep and gives the
  probability of a stable equilibrium, the spread of the stable area and
  its Sobol indices, with every sample in a DataFrame.
- :func:`system` takes a system of several inlets and basins (the nonlinear
  model): every equilibrium of the inlets' areas with its stability, and the
  flow field of two inlets.
- :func:`evolve` follows the inlet's area through time under the littoral
  drift (van de Kreeke's law), with events, dredging, trends and random
  storms: the history, the time scales of its equilibria, and with storms
  the probability of closure and the quantiles of the area by year.

Each of them takes ``model="nonlinear"`` for the nonlinear inlet model
beside the library's linearised one: quadratic friction and the channel's
inertia solved for the periodic state, with a river flow and a sea tide of
any constituents or a measured record; its results
(:class:`NonlinearSection`, :class:`NonlinearSweep`) add the peaks of flood
and ebb, the tidal prism, the lag of high water and the dimensionless
numbers. A sweep's ``criterion`` chooses the velocity its equilibria are
found from (the flood peak, as the library's, the ebb peak, or the larger).

Units follow ``unit_system``: 1 or ``"SI"`` for metres and seconds, 0 or
``"English"`` for feet and seconds. Lengths (tide amplitudes, channel length,
perimeter, hydraulic radius) are in m or ft, areas in m^2 or ft^2,
velocities in m/s or ft/s, the tidal period in seconds and the time axis of
the series in hours (0, 0.5, ..., 48).

Inputs are checked as the zefcalc command-line tool checks them; a bad value
raises ValueError naming the argument, and so do inputs that leave the model
without a finite answer (no friction and no losses, say). Results are the library's own, bit
for bit.

Example::

    import zefcalc
    r = zefcalc.sweep(tide_amp=0.5, tide_amp2=0.05, area_scale=100,
                      bay_area=5e6, loss_entry=0.1, loss_exit=1.0,
                      channel_length=500, manning_n=0.03, period=44712,
                      perimeter=50, unit_system="SI", relation_set=0)
    r.cross_area        # about 270 m^2
"""

from . import _build
from ._loading import _zefcalc
from ._results import FIGURES, Equilibrium, NonlinearSection, NonlinearSweep, Section, Sweep
from ._cases import (DEFAULTS, MODELS, RELATION_SETS, SECTION_INPUTS, SWEEP_INPUTS,
                     InputWarning, models, read_case, section, sweep, units)
from ._study import STUDY_OUTPUTS, study
from ._calibrate import (FIT_INPUTS, QUANTITIES, Calibration, RelationFit, calibrate,
                         fit_relation, quantities)
from ._uncertainty import Uncertainty, uncertainty
from ._system import FlowField, System, system
from ._grid import grid
from ._sections import sections
from ._evolve import Evolution, evolve
from ._system_evolve import SystemEvolution

__all__ = [
    "section",
    "sections",
    "sweep",
    "study",
    "calibrate",
    "quantities",
    "uncertainty",
    "Calibration",
    "Uncertainty",
    "fit_relation",
    "RelationFit",
    "read_case",
    "grid",
    "RELATION_SETS",
    "MODELS",
    "models",
    "DEFAULTS",
    "FIT_INPUTS",
    "QUANTITIES",
    "FIGURES",
    "system",
    "evolve",
    "Evolution",
    "SystemEvolution",
    "units",
    "Section",
    "Sweep",
    "NonlinearSection",
    "NonlinearSweep",
    "Equilibrium",
    "InputWarning",
    "System",
    "FlowField",
    "SECTION_INPUTS",
    "SWEEP_INPUTS",
    "STUDY_OUTPUTS",
    "SERIES_LENGTH",
    "MAX_SWEEP_STEPS",
]

__version__: str = _build.VERSION

#: The built-in relation sets by name, for ``relation_set``, ``"atlantic"``,
#: ``"gulf"`` and ``"pacific"`` (Jarrett's fits of 1976, sets 0, 1, 2).
RELATION_SETS = RELATION_SETS
#: The defaults of inputs that have one, ``period`` 44712 s (the M2
#: tide), ``loss_exit`` 1 (the jet loses its whole velocity head) and
#: ``unit_system`` ``"SI"``.
DEFAULTS = DEFAULTS
#: Every figure of a section, one dict each in the order of the tool's
#: output: ``name`` (the attribute and key in Python), ``json`` (the name
#: in the tool's JSON, CSV and ``--target``), ``old_name`` and
#: ``old_json`` (the name before, still read for one release; None),
#: ``meaning``, ``units`` (English, SI), ``reported`` (a model's section
#: reports it where it can) and ``measurable`` (one of :data:`QUANTITIES`).
FIGURES = FIGURES
#: The registered models' names, ``model=`` of every run (:func:`models`
#: says what each is).
MODELS = MODELS

#: Samples of every time series (two days in half-hour steps).
SERIES_LENGTH: int = _zefcalc.SERIES_LENGTH
#: Greatest number of steps of an area sweep.
MAX_SWEEP_STEPS: int = _zefcalc.MAX_SWEEP_STEPS

# Shown, documented and pickled as members of the package itself.
for _public in (Equilibrium, Section, Sweep, NonlinearSection, NonlinearSweep, section,
                sweep, study, units, FlowField, System, system, read_case, fit_relation,
                RelationFit, grid, Evolution, SystemEvolution, evolve, sections, models):
    _public.__module__ = __name__
del _public
