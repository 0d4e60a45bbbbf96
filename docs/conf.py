"""Sphinx configuration of the ZefCalc manual.

Build (with the Python package importable, e.g. from the debug build):

    PYTHONPATH=build/debug/python /usr/bin/python3 -m sphinx -W -b html docs build/docs/html

The figures and the tables of the accuracy checks are computed from the
library during the build (docs/_ext).
"""

import re
import sys
import warnings
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(HERE / "_ext"))

import zefcalc  # noqa: E402  (the package being documented; fails early when missing)

project = "ZefCalc"
author = "The ZefCalc developers"
copyright = "2026, The ZefCalc developers"
# The version is the project's: CMakeLists.txt's project(VERSION).
_m = re.search(r"\bproject\s*\(\s*ZefCalc\b[^)]*?\bVERSION\s+([0-9.]+)",
               (ROOT / "CMakeLists.txt").read_text(encoding="utf-8"), re.S)
release = version = _m.group(1)
# The example inlets keep the fixed perimeter of the library's sweep, which
# cannot hold their largest trial areas: every sweep of them warns so
# (about the method and its limits). Said once there, not at every figure.
warnings.filterwarnings("ignore", message="perimeter: ", category=zefcalc.InputWarning)
if zefcalc.__version__ != release:
    raise RuntimeError(f"the zefcalc module found is version {zefcalc.__version__} "
                       f"({zefcalc.__file__}), the sources are {release}: rebuild it")

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.napoleon",
    "sphinx.ext.mathjax",
    "matplotlib.sphinxext.plot_directive",
    "zefcalc_docs",
]

exclude_patterns = ["_build"]
templates_path = []
primary_domain = "py"
default_role = "code"
# Every reference must resolve (sphinx -n in CI); the types of other
# projects are named without a link (the manual is built offline).
nitpicky = True
nitpick_ignore = [
    ("py:class", "numpy.ndarray"),
    ("py:class", "pandas.DataFrame"),
    ("py:class", "pandas.Series"),
    ("py:class", "xarray.Dataset"),
    ("py:class", "os.PathLike"),
    ("c:identifier", "int32_t"),
]

# autodoc and the Google-style docstrings of the package.
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
autodoc_preserve_defaults = True
napoleon_google_docstring = True
napoleon_numpy_docstring = False
napoleon_use_ivar = True

# Figures: drawn by the pages' plot directives from the library.
plot_include_source = False
plot_html_show_source_link = False
plot_html_show_formats = False
plot_formats = [("png", 130)]
plot_rcparams = {"font.size": 9, "savefig.bbox": "tight"}
plot_pre_code = "import matplotlib\nmatplotlib.use('Agg')\nimport zefcalc_figures as figures\n"
plot_apply_rcparams = True

html_theme = "furo"
html_title = f"ZefCalc {release}"
html_static_path = []
html_show_sourcelink = False
html_theme_options = {"navigation_with_keys": True}
