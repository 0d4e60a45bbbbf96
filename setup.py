"""Builds the zefcalc Python package with the project's own CMake.

pyproject.toml holds the metadata. This file adds the two things setuptools
cannot read from there:

- the version, taken from project(ZefCalc VERSION ...) in CMakeLists.txt,
  the project's one source of it;
- the compiled core zefcalc._zefcalc: CMake configures the project with
  only the library and the Python module enabled (no tests, tools or
  examples), builds the target zefcalc_python and installs the install
  component "python" (the core, the generated _build.py and the package's
  files) into the wheel's tree.

The compiler flags are the project's (cmake/NumericFlags.cmake), so the
package computes the same bits as every other build. Extra CMake arguments
come from the environment variable CMAKE_ARGS, the build's parallelism from
CMAKE_BUILD_PARALLEL_LEVEL (default: every core).
"""

import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    m = re.search(r"\bproject\s*\(\s*ZefCalc\b[^)]*?\bVERSION\s+([0-9]+(?:\.[0-9]+){0,3})\b",
                  text, re.S)
    if m is None:
        raise RuntimeError("CMakeLists.txt: no project(ZefCalc VERSION x.y.z)")
    return m.group(1)


class CMakeBuild(build_ext):
    """build_ext that runs CMake instead of compiling sources itself."""

    def build_extension(self, ext: Extension) -> None:
        # .../zefcalc/_zefcalc.<suffix>: the tree that receives the package.
        package_root = Path(self.get_ext_fullpath(ext.name)).resolve().parent.parent
        build_dir = Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DZEFCALC_BUILD_PYTHON=ON",
            "-DZEFCALC_BUILD_TESTS=OFF",
            "-DZEFCALC_BUILD_TOOLS=OFF",
            "-DZEFCALC_BUILD_EXAMPLES=OFF",
            "-DZEFCALC_BUILD_BENCH=OFF",
            "-DZEFCALC_BUILD_FUZZ=OFF",
            # A newer compiler's new warning must not stop a user's install;
            # the project's own builds keep warnings as errors.
            "-DZEFCALC_WERROR=OFF",
            "-DZEFCALC_PYTHON_INSTALL_DIR=.",
        ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
        self._run(configure)
        if not (build_dir / "python" / "zefcalc" / "_build.py").is_file():
            raise RuntimeError(
                "CMake did not configure the Python module: it needs pybind11's CMake "
                "files and the Python headers (Debian: pybind11-dev python3-dev); "
                f"see the configure output above, or {build_dir / 'CMakeCache.txt'}")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        self._run(["cmake", "--build", str(build_dir), "--target", "zefcalc_python",
                   "--parallel", jobs])
        self._run(["cmake", "--install", str(build_dir), "--component", "python",
                   "--prefix", str(package_root)])

    @staticmethod
    def _run(cmd: list) -> None:
        print("+", " ".join(shlex.quote(c) for c in cmd), flush=True)
        subprocess.run(cmd, check=True)


setup(
    version=project_version(),
    package_dir={"": "python"},
    packages=["zefcalc"],
    # py.typed: the package carries its type hints; _build.py.in is the
    # template of the _build.py that CMake writes.
    package_data={"zefcalc": ["py.typed", "*.pyi"]},
    exclude_package_data={"zefcalc": ["*.in"]},
    ext_modules=[Extension("zefcalc._zefcalc", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
