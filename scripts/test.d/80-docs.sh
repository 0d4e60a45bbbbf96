#!/usr/bin/env bash
# The Python package as pip installs it, the notebook and the manual:
#  - builds the wheel with Debian's build tools (python3 -m build --wheel
#    --no-isolation), installs it into a virtual environment that sees
#    Debian's NumPy and pandas, and uses it from another directory; checks
#    its metadata (version from CMakeLists.txt, licence, dependencies, the
#    dask extra, py.typed);
#  - installs from the source tree the documented way (pip install
#    --no-build-isolation .) into a second environment;
#  - checks that the source distribution holds every file git tracks;
#  - runs the notebooks examples/stability.ipynb and examples/tutorial.ipynb
#    headless with that package;
#  - builds the manual (docs/) with warnings as errors: its figures and
#    accuracy tables are computed from the installed package.
# The manual is left in build/docs/html.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

src=$(pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/zefcalc-docs.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "80-docs: $*" >&2; exit 1; }
note() { echo "80-docs: $*" >&2; }

version=$(/usr/bin/python3 -c 'import re, sys
m = re.search(r"\bproject\s*\(\s*ZefCalc\b[^)]*?\bVERSION\s+([0-9.]+)", open("CMakeLists.txt").read(), re.S)
print(m.group(1) if m else "")')
[ -n "$version" ] || fail "no project VERSION in CMakeLists.txt"
source scripts/ci/env.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$ZEFCALC_JOBS}
# setup.py's CMake tree compiles what the release tree of the stages does
# (scripts/ci/release-tree.sh), but for an install it turns warnings as
# errors off; on CI's compiler they stay on, so that the flags agree and
# ccache hands the release tree's objects to the Python build.
export CMAKE_ARGS="-DZEFCALC_WERROR=ON${CMAKE_ARGS:+ $CMAKE_ARGS}"
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1
unset PYTHONPATH

# --- The wheel, into an environment of its own, used from elsewhere.
/usr/bin/python3 -m build --wheel --no-isolation --outdir "$work/dist" . >"$work/wheel.log" 2>&1 \
  || { tail -n 40 "$work/wheel.log" >&2; fail "python3 -m build --wheel failed"; }
wheels=("$work"/dist/zefcalc-"$version"-*.whl)
[ "${#wheels[@]}" -eq 1 ] && [ -f "${wheels[0]}" ] || fail "no single zefcalc-$version wheel in $work/dist"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
venv=$work/venv/bin/python
"$venv" -m pip install -q "${wheels[0]}"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$venv" - "$version" "$work/venv" "$src" <<'EOF'
import sys
from importlib import metadata
from pathlib import Path

path_before = list(sys.path)
import zefcalc

assert sys.path == path_before, "importing zefcalc changed sys.path"
version, venv, src = sys.argv[1], Path(sys.argv[2]), sys.argv[3]
where = Path(zefcalc.__file__).resolve()
assert venv.resolve() in where.parents, f"zefcalc imported from {where}, not the environment"
assert zefcalc.__version__ == version, zefcalc.__version__
assert (where.parent / "py.typed").is_file(), "py.typed missing"
assert not list(where.parent.glob("*.in")), "a build template was installed"
# No path of the machine that built the wheel (its interpreter, its
# package directories, the source tree).
for f in where.parent.rglob("*.py"):
    text = f.read_text()
    for machine in (src, "/usr/bin/python", "/usr/lib/python3", "dist-packages"):
        assert machine not in text, f"{f.name} names {machine}"

meta = metadata.metadata("zefcalc")
assert meta["Version"] == version, meta["Version"]
assert meta["License"] == "MIT", meta["License"]
requires = metadata.requires("zefcalc")
for want in ("numpy", "pandas", 'dask ; extra == "dask"', 'distributed ; extra == "dask"'):
    assert want in [r.replace("'", '"') for r in requires], (want, requires)
files = {str(f) for f in metadata.files("zefcalc")}
assert any(f.startswith("zefcalc/_zefcalc") for f in files), files
assert not [f for f in files if not f.startswith(("zefcalc/", "zefcalc-"))], files

r = zefcalc.sweep(tide_amp=0.5, tide_amp2=0.05, area_scale=100, bay_area=5e6,
                  loss_entry=0.1, loss_exit=1.0, channel_length=500, manning_n=0.03,
                  period=44712, perimeter=50, unit_system="SI", relation_set=0)
print(f"80-docs: wheel {version} in a venv: cross_area {r.cross_area!r} ({r.steps} steps)",
      file=sys.stderr)
assert r.steps == 87 and abs(r.cross_area - 269.967) < 1e-3, r
EOF
) || fail "the installed wheel does not work"

# --- The documented install from the source tree.
/usr/bin/python3 -m venv --system-site-packages "$work/venv2"
"$work/venv2/bin/pip" install -q --no-build-isolation . >"$work/pip.log" 2>&1 \
  || { tail -n 40 "$work/pip.log" >&2; fail "pip install --no-build-isolation . failed"; }
(cd "$work/elsewhere" && "$work/venv2/bin/python" -c '
import sys, zefcalc
assert zefcalc.__file__.startswith(sys.argv[1]), zefcalc.__file__
assert zefcalc.__version__ == sys.argv[2]' "$work/venv2/" "$version") \
  || fail "pip install --no-build-isolation . gave no working package"

# --- The source distribution: every tracked file but the CI entry and git's.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  /usr/bin/python3 -m build --sdist --no-isolation --outdir "$work/dist" . >"$work/sdist.log" 2>&1 \
    || { tail -n 40 "$work/sdist.log" >&2; fail "python3 -m build --sdist failed"; }
  tar -tzf "$work/dist/zefcalc-$version.tar.gz" | sed "s|^zefcalc-$version/||" | sort -u >"$work/sdist.txt"
  git ls-files | grep -v -E '^(\.ci/|\.git)' | sort -u >"$work/tracked.txt"
  missing=$(comm -23 "$work/tracked.txt" "$work/sdist.txt")
  [ -z "$missing" ] || fail "the source distribution lacks tracked files (MANIFEST.in): $missing"
else
  note "not a git checkout: the source distribution is not compared with the tracked files"
fi

# --- The notebook, headless, with the installed package.
PYDEVD_DISABLE_FILE_VALIDATION=1 MPLBACKEND=Agg \
  "$venv" scripts/run-notebook.py examples/stability.ipynb examples/tutorial.ipynb 2> >(grep -v -E 'Debugger warning|frozen modules|Xfrozen_modules|PYDEVD_DISABLE|Widget Javascript not detected' >&2)

# --- The manual, warnings as errors.
rm -rf build/docs/html build/docs/doctrees
MPLBACKEND=Agg "$venv" -m sphinx -W -n --keep-going -q -b html -d build/docs/doctrees docs build/docs/html
[ -f build/docs/html/_static/mathjax/MathJax.js ] || fail "the manual carries no MathJax"
for page in index theory/accuracy theory/stability reference/python reference/c-api; do
  [ -f "build/docs/html/$page.html" ] || fail "the manual has no $page.html"
done
grep -q 'zefcalc.sweep' build/docs/html/reference/python.html || fail "the Python reference documents no zefcalc.sweep"
grep -q 'ZefCalib' build/docs/html/reference/c-api.html || fail "the C reference documents no ZefCalib"
note "manual: $src/build/docs/html/index.html"
