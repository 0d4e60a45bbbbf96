"""The example cases of examples/*.toml as keyword arguments of zefcalc.

The figures and tables of the manual are computed from these files, so the
manual shows what `zefcalc sweep examples/...` shows.
"""

import re
import tomllib
from pathlib import Path

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"

# The example cases the manual draws, with a short title each.
SWEEP_CASES = {
    "typical_si_inlet": "typical SI inlet",
    "typical_english_inlet": "typical inlet in English units",
}


def snake(key: str) -> str:
    """A case-file key (camelCase) as the Python keyword: tideAmp2 -> tide_amp2."""
    return re.sub(r"(?<=[a-z0-9])([A-Z])", lambda m: "_" + m.group(1).lower(), key)


def load(name: str) -> dict:
    """The inputs of examples/NAME.toml as keyword arguments."""
    with open(EXAMPLES / f"{name}.toml", "rb") as f:
        return {snake(k): v for k, v in tomllib.load(f).items()}


def section_inputs(case: dict, area: float) -> dict:
    """The inputs of a section of a sweep case at one area."""
    out = {k: v for k, v in case.items() if k != "area_scale"}
    out["area"] = area
    return out
