"""Loading the compiled core and NumPy, with a clear error for the wrong
interpreter. Importing the package changes nothing it was not asked to:
``sys.path`` stays as it was."""

import sys

from . import _build

try:
    import numpy as np
    from . import _zefcalc
except ImportError as _e:  # pragma: no cover - depends on the interpreter
    raise ImportError(
        f"zefcalc cannot be loaded by {sys.executable} ({_e}); its compiled core "
        f"was built for Python {_build.PYTHON_VERSION} and needs NumPy (Debian: "
        "python3-numpy). Run it with a Python of that version that has NumPy, "
        "or build the package for this one (pip install --no-build-isolation .)."
    ) from _e

__all__ = ["np", "_zefcalc"]
