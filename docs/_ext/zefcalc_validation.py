"""Checks behind the manual's statements, computed from the library at build time.

Each function returns a table (a header row and rows of strings) for the
``zefcalc-table`` directive and raises ValidationError when what the manual
states does not hold, which stops the documentation build:

- equations: the equations of the theory pages, written out here in
  NumPy, give the library's results;
- peak_accuracy: the reported peak (the largest of the half-hourly samples)
  lies below the continuous peak by no more than the stated bound;
- crossing_accuracy: the reported crossing (straight lines between sweep
  steps) against the root found by bisection, and how its error falls as
  the sweep step shrinks;
- area_prism: the built-in relations, read back from the library, and how
  their SI and English coefficients agree.

The continuous velocity comes from the 97 samples themselves: the velocity
of the model is a constant-free sum of the two constituents, so a
least-squares fit of cos/sin at the two frequencies reproduces it exactly
(the fit's residual is part of the check).
"""

import math

import numpy as np

import zefcalc
import zefcalc_cases as cases


class ValidationError(RuntimeError):
    """A statement of the manual does not hold for the library."""


def f32(x: float) -> float:
    """A literal as the model holds it: the single-precision value, widened."""
    return float(np.float32(x))


PI_F = f32(math.pi)
FT = 0.3048  # metres per foot, exact


def _check(ok: bool, message: str) -> None:
    if not ok:
        raise ValidationError(message)


def _pct(x: float) -> str:
    """A small fraction as a percentage with two significant digits."""
    v = 100 * x
    return f"{v:.2g}" if v >= 1e-3 else f"{v:.1e}"


# --------------------------------------------------------------------------
# The equations of the theory pages
# --------------------------------------------------------------------------

GRAVITY = {1: f32(9.81), 0: f32(32.2)}


def documented_response(p: dict, friction_const: float = 8.0) -> dict:
    """Amplitude ratios and phases from the equations of the theory pages."""
    si = p["unit_system"] in (1, "SI")
    g = GRAVITY[1 if si else 0]
    a0, a1 = p["tide_amp"], p["tide_amp2"]
    A, Ab, L, n = p["area"], p["bay_area"], p["channel_length"], p["manning_n"]
    R = A / p["perimeter"]
    omega = f32(2 * math.pi) / p["period"]
    f = friction_const * g * n * n / R ** f32(1 / 3)
    K = p["loss_entry"] + p["loss_exit"] + f * L / (4 * R)
    beta = omega ** 2 * L * Ab / (g * A)
    theta = 16 / (3 * PI_F) * beta * K * a0 * Ab / (2 * A * L)
    D = (1 - beta) ** 2
    r = math.sqrt((math.sqrt(D * D + theta * theta) - D) / (theta * theta / 2))
    r2 = (a1 / a0) / math.sqrt((8 / 5 * theta * r) ** 2 + (1 - 4 * beta) ** 2)
    phi1 = math.atan(theta * (r / 2 - r2 / 5) / (1 - beta))
    phi2 = math.atan(8 / 5 * theta * r / (1 - 4 * beta)) - PI_F * 184 / 180
    return dict(R=R, omega=omega, f=f, K=K, beta=beta, theta=theta, r=r, r2=r2,
                phi1=phi1, phi2=phi2)


def documented_series(p: dict, resp: dict) -> dict:
    """Sea tide, bay tide and inlet velocity at the sample times."""
    # The sample times in days as the model holds them (single precision).
    t_days = np.array([f32(j / 48) for j in range(zefcalc.SERIES_LENGTH)])
    wt = f32(2 * math.pi) / (p["period"] / 86400.0) * t_days
    a0, a1 = p["tide_amp"], p["tide_amp2"]
    r, r2, phi1, phi2 = resp["r"], resp["r2"], resp["phi1"], resp["phi2"]
    sea = a0 * np.sin(wt) + a1 * np.sin(2 * wt)
    bay = a0 * r * np.sin(wt - phi1) + a0 * r2 * np.sin(2 * wt - phi2)
    vel = resp["omega"] * p["bay_area"] / p["area"] * (
        a0 * r * np.cos(wt - phi1) + 2 * a0 * r2 * np.cos(2 * wt - phi2))
    return dict(sea_tide=sea, bay_tide=bay, velocity=vel)


def documented_equil_vel(area: float, period: float, unit_system: int, relation_set: int) -> float:
    c, m = RELATIONS[relation_set][1 if unit_system in (1, "SI") else 0], RELATIONS[relation_set][2]
    prism = (area / f32(c)) ** f32(1 / f32(m))
    return prism * PI_F / (area * period)


# Published coefficients (English, SI) and exponent of the built-in sets.
RELATIONS = {
    0: (7.75e-6, 3.039e-5, 1.05),
    1: (5.02e-4, 9.311e-4, 0.84),
    2: (1.19e-4, 2.833e-4, 0.91),
    3: (3.76e-4, 7.489e-4, 0.86),
}


def _equation_cases():
    base = cases.section_inputs(cases.load("typical_si_inlet"), 300.0)
    base["perimeter"] = 60.0
    english = cases.section_inputs(cases.load("typical_english_inlet"), 3200.0)
    out = []
    for area in (30.0, 300.0, 3000.0):
        for n in (0.02, 0.035):
            for a1 in (0.0, 0.05, 0.2):
                for rel in range(4):
                    out.append({**base, "area": area, "manning_n": n, "tide_amp2": a1,
                                "relation_set": rel})
    for area in (320.0, 3200.0, 32000.0):
        out.append({**english, "area": area})
    return out


def equations():
    worst = {k: 0.0 for k in ("amp_ratio", "hyd_radius", "equil_vel", "sea_tide",
                              "bay_tide", "velocity")}
    for p in _equation_cases():
        s = zefcalc.section(**p)
        resp = documented_response(p)
        series = documented_series(p, resp)
        got = dict(amp_ratio=s.amp_ratio, hyd_radius=s.hyd_radius, equil_vel=s.equil_vel,
                   sea_tide=s.sea_tide, bay_tide=s.bay_tide, velocity=s.velocity)
        want = dict(amp_ratio=resp["r"], hyd_radius=resp["R"],
                    equil_vel=documented_equil_vel(p["area"], p["period"], p["unit_system"],
                                                   p["relation_set"]),
                    **series)
        for k in worst:
            scale = np.max(np.abs(want[k]))
            worst[k] = max(worst[k], float(np.max(np.abs(np.asarray(got[k]) - want[k])) / scale))
    rows = []
    for k, v in worst.items():
        _check(v < 1e-12, f"the documented equation for {k} differs from the library by {v:.3g}")
        rows.append([f"``{k}``", f"{v:.1e}"])
    return ["result", "largest difference, relative to its largest value"], rows


# --------------------------------------------------------------------------
# The continuous velocity behind the samples
# --------------------------------------------------------------------------

# The sample times in hours at which the model evaluates its series: the
# single-precision days j/48 (the returned time axis is rounded to j/2 h).
SAMPLE_HOURS = np.array([f32(j / 48) for j in range(zefcalc.SERIES_LENGTH)]) * 24.0


def fit_series(y: np.ndarray, period_s: float, time_h: np.ndarray = SAMPLE_HOURS):
    """Cosine and sine amplitudes at the two frequencies, and the residual."""
    # The model's main frequency, per hour: its 2 pi is the single-precision one.
    w = f32(2 * math.pi) / (period_s / 86400.0) / 24.0
    basis = np.column_stack([np.cos(w * time_h), np.sin(w * time_h),
                             np.cos(2 * w * time_h), np.sin(2 * w * time_h)])
    coef, *_ = np.linalg.lstsq(basis, y, rcond=None)
    residual = float(np.max(np.abs(basis @ coef - y)) / np.max(np.abs(y)))
    return coef, w, residual


def continuous(coef, w, t_h):
    return (coef[0] * np.cos(w * t_h) + coef[1] * np.sin(w * t_h)
            + coef[2] * np.cos(2 * w * t_h) + coef[3] * np.sin(2 * w * t_h))


def continuous_peak(coef, w) -> float:
    """The largest value of the fitted velocity over one period."""
    period_h = 2 * math.pi / w
    t = np.linspace(0.0, period_h, 4001)
    k = int(np.argmax(continuous(coef, w, t)))
    lo, hi = t[k] - period_h / 4000, t[k] + period_h / 4000
    g = (math.sqrt(5) - 1) / 2
    for _ in range(60):  # golden section on one grid cell either side
        a, b = hi - g * (hi - lo), lo + g * (hi - lo)
        if continuous(coef, w, a) > continuous(coef, w, b):
            hi = b
        else:
            lo = a
    return float(continuous(coef, w, 0.5 * (lo + hi)))


def sampling_bound(u1: float, u2: float, w: float, spacing_h: float) -> float:
    """Largest relative shortfall of the best sample below the continuous peak.

    The peak lies at most half a spacing from a sample; there the velocity is
    below its peak by at most half its largest curvature, w^2 (u1 + 4 u2),
    times the squared distance, and the peak is at least u1 - u2. With u2 = 0
    this is 1 - cos(w spacing / 2), exactly.
    """
    d = w * spacing_h / 2
    if u2 == 0.0:
        return 1 - math.cos(d)
    return 0.5 * d * d * (u1 + 4 * u2) / (u1 - u2)


def _sweep_sections(case: dict):
    r = zefcalc.sweep(**case)
    return r, [zefcalc.section(**cases.section_inputs(case, a)) for a in r.sweep_area]


def peak_accuracy():
    rows = []
    variants = []
    for name, title in cases.SWEEP_CASES.items():
        case = cases.load(name)
        variants.append((title, case))
        variants.append((f"{title}, main constituent alone", {**case, "tide_amp2": 0.0}))
    for title, case in variants:
        r, sections = _sweep_sections(case)
        worst = 0.0
        worst_bound = 0.0
        worst_residual = 0.0
        for k, s in enumerate(sections):
            coef, w, residual = fit_series(s.velocity, case["period"])
            worst_residual = max(worst_residual, residual)
            sampled = float(np.max(s.velocity))
            peak = continuous_peak(coef, w)
            shortfall = 1 - sampled / peak
            u1, u2 = math.hypot(coef[0], coef[1]), math.hypot(coef[2], coef[3])
            bound = sampling_bound(u1, u2, w, 0.5)
            _check(-1e-13 <= shortfall <= bound * (1 + 1e-9),
                   f"{title}, area {s.area}: sampled peak {sampled} vs continuous {peak}: "
                   f"shortfall {shortfall:.3g} outside [0, {bound:.3g}]")
            if case["unit_system"] in (1, "SI"):
                # A section at a sweep area with the sweep's friction constant
                # has the sweep's peak, bit for bit.
                _check(sampled == r.peak_vel[k],
                       f"{title}: the section's peak at step {k + 1} is not the sweep's")
            worst = max(worst, shortfall)
            worst_bound = max(worst_bound, bound)
        _check(worst_residual < 1e-12, f"{title}: the fit leaves {worst_residual:.2g}")
        rows.append([title, str(r.steps), f"{100 * worst:.2f} %", f"{100 * worst_bound:.2f} %",
                     f"{worst_residual:.0e}"])
    return (["case", "areas", "largest shortfall", "bound (above)", "fit residual"], rows)


# --------------------------------------------------------------------------
# The crossing
# --------------------------------------------------------------------------

def _mismatch(case: dict, area: float, continuous_peak_too: bool = False) -> float:
    """Peak velocity less equilibrium velocity of a section at one area."""
    s = zefcalc.section(**cases.section_inputs(case, area))
    if continuous_peak_too:
        coef, w, _ = fit_series(s.velocity, case["period"])
        return continuous_peak(coef, w) - s.equil_vel
    return float(np.max(s.velocity)) - s.equil_vel


def bisect_root(fn, lo: float, hi: float) -> float:
    flo = fn(lo)
    _check(flo * fn(hi) < 0, f"no change of sign between {lo} and {hi}")
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if mid in (lo, hi):
            break
        fm = fn(mid)
        if (fm < 0) == (flo < 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return 0.5 * (lo + hi)


def crossing_accuracy():
    case = cases.load("typical_si_inlet")
    base = zefcalc.sweep(**case)
    rows = []
    scales = (200.0, 100.0, 50.0, 25.0)
    for e in base.equilibria:
        step = 0.1 * case["area_scale"]
        root = bisect_root(lambda a: _mismatch(case, a), e.area - step, e.area + step)
        root_c = bisect_root(lambda a: _mismatch(case, a, True), e.area - 2 * step,
                             e.area + 2 * step)
        errors = []
        for scale in scales:
            r = zefcalc.sweep(**{**case, "area_scale": scale})
            near = [x for x in r.equilibria if x.kind == e.kind and abs(x.area - root) < 0.2 * root]
            _check(len(near) == 1, f"area scale {scale}: no {e.kind} equilibrium near {root}")
            errors.append(abs(near[0].area - root) / root)
        # Straight lines between steps would give an error falling with the
        # square of the step, were the peak curve smooth; the largest of the
        # half-hourly samples has kinks where another sample takes over, so
        # the error falls at least in proportion to the step, not steadily.
        _check(all(b <= a for a, b in zip(errors, errors[1:])),
               f"{e.kind} crossing: errors {errors} grow as the step shrinks")
        _check(errors[-1] <= errors[0] * scales[-1] / scales[0],
               f"{e.kind} crossing: errors {errors} fall slower than the step")
        _check(errors[1] < 1e-2, f"{e.kind} crossing: error {errors[1]:.3g} at the example's step")
        rows.append([e.kind, f"{e.area:.4f}", f"{root:.4f}",
                     " / ".join(_pct(x) for x in errors),
                     f"{root_c:.4f}", f"{100 * (root_c - root) / root:+.3f} %"])
    header = ["equilibrium", "reported area [m²]", "root [m²]",
              "error [%] at steps " + " / ".join(f"{0.1 * s:g}" for s in scales) + " m²",
              "root with the continuous peak [m²]", "shift"]
    return header, rows


# --------------------------------------------------------------------------
# Area-prism relations
# --------------------------------------------------------------------------

def library_prism(area: float, unit_system: int, relation_set: int) -> float:
    """The tidal prism the library assigns to an area, from its equilibrium velocity."""
    p = cases.section_inputs(cases.load("typical_si_inlet"), area)
    p.update(unit_system=unit_system, relation_set=relation_set)
    s = zefcalc.section(**p)
    return s.equil_vel * area * p["period"] / PI_F


def area_prism():
    rows = []
    for rel, (c_ft, c_si, m) in RELATIONS.items():
        a1, a2 = 100.0, 10000.0
        got = {}
        for units in (0, 1):
            p1, p2 = library_prism(a1, units, rel), library_prism(a2, units, rel)
            m_lib = math.log(a2 / a1) / math.log(p2 / p1)
            c_lib = a1 / p1 ** m_lib
            _check(abs(m_lib - m) < 1e-6 and abs(c_lib / (c_si if units else c_ft) - 1) < 1e-5,
                   f"set {rel}: the library's relation is not A = c P^m with the table's c and m")
            got[units] = c_lib
        converted = c_ft * FT ** (2 - 3 * m)
        mismatch = converted / c_si - 1
        _check(abs(mismatch) < 5e-4, f"set {rel}: SI and English coefficients disagree by {mismatch:.2g}")
        rows.append([str(rel), f"{got[1]:.4g}", f"{got[0]:.4g}", f"{m:g}",
                     f"{converted:.5g}", f"{100 * mismatch:+.3f} %"])
    return (["set", "c (SI)", "c (English)", "m", "English c in SI units", "difference"], rows)


def _models():
    """The linear and the nonlinear model side by side (zefcalc_models)."""
    import zefcalc_models  # imports this module for ValidationError
    return zefcalc_models.models()


TABLES = {
    "equations": equations,
    "peak-accuracy": peak_accuracy,
    "crossing-accuracy": crossing_accuracy,
    "area-prism": area_prism,
    "models": _models,
}
