"""Loading the compiled core and NumPy, with a clear error for the wrong
interpreter."""

import os
import sys

from . import _build


def _import_numpy():
    try:
        import numpy
        return numpy
    except ImportError:
        pass
    # Another interpreter of the same Python version as the one the compiled
    # core was built for (a pyenv or virtualenv python3 first on PATH, say)
    # that has no NumPy of its own: use the packages of the build's
    # interpreter, after this interpreter's own.
    if sys.version_info[:2] == tuple(_build.PYTHON_VERSION_INFO[:2]):
        for d in _build.SITE_PACKAGES:
            if os.path.isdir(d) and d not in sys.path:
                sys.path.append(d)
    import numpy
    return numpy


try:
    np = _import_numpy()
    from . import _zefcalc
except ImportError as _e:  # pragma: no cover - depends on the interpreter
    raise ImportError(
        f"zefcalc cannot be loaded by {sys.executable} ({_e}); it was built "
        f"for {_build.PYTHON_EXECUTABLE} (Python {_build.PYTHON_VERSION}), "
        "with NumPy (Debian: python3-numpy). Run it with that interpreter.") from _e

__all__ = ["np", "_zefcalc"]
