#!/usr/bin/env bash
# Static analysis of the project's own code, over the compile commands of a
# configuration of its own (build/static: debug, with the benchmarks and the
# explorer's native part):
#  - every translation unit of the project is compiled with the warning set
#    of cmake/Warnings.cmake (zefcalc_warnings), warnings as errors;
#  - clang-tidy with the checks of .clang-tidy, a clean result kept per
#    translation unit outside the clone (scripts/ci/clang-tidy-cached.py:
#    keyed on the unit's preprocessed source, clang-tidy's version and
#    .clang-tidy), so that only what changed since it last passed is
#    analysed again;
#  - cppcheck with the suppressions of .cppcheck-suppressions.
# Any finding fails the stage. It builds nothing, so it runs first.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh
source scripts/ci/env.sh
# Nothing is compiled here: the compile commands name the compiler alone.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

step() { echo "05-static: $1 ($((SECONDS - t0)) s)" >&2; t0=$SECONDS; }
t0=$SECONDS
src=$(pwd -P)
build=build/static
jobs=$ZEFCALC_JOBS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZEFCALC_BUILD_BENCH=ON -DZEFCALC_BUILD_WEB=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# The project's own sources: everything in the compile commands outside the
# build trees.
dirs='model|api|nonlinear|study|tools|examples|bench|fuzz|tests|python|web'
python3 - "$src" "$build/compile_commands.json" "$dirs" <<'PY'
import json, os, re, shlex, sys
src, db, dirs = sys.argv[1], sys.argv[2], sys.argv[3]
own = re.compile(r'^(%s)/' % dirs)
bad = []
for entry in json.load(open(db)):
    rel = os.path.relpath(os.path.realpath(entry['file']), src)
    if not own.match(rel):
        continue
    args = entry.get('arguments') or shlex.split(entry['command'])
    missing = [w for w in ('-Wall', '-Wextra', '-Wpedantic', '-Wconversion', '-Werror')
               if w not in args]
    if missing:
        bad.append('%s: built without %s' % (rel, ' '.join(missing)))
if bad:
    print('05-static: translation units outside the warning set (use zefcalc_warnings):',
          *bad, sep='\n  ', file=sys.stderr)
    sys.exit(1)
PY

# clang-tidy: the Python module's pybind11 code is left to the compiler.
tidy_dirs='model|api|nonlinear|study|tools|examples|bench|fuzz|tests|web'
regex="^$(python3 -c 'import re,sys; print(re.escape(sys.argv[1]))' "$src")/($tidy_dirs)/"
step "compile commands and the warning set"
python3 scripts/ci/clang-tidy-cached.py "$build" "$regex" "$ZEFCALC_TIDY_CACHE" "$jobs" \
    -fno-color-diagnostics || {
  echo "05-static: clang-tidy findings" >&2
  exit 1
}
step "clang-tidy"

python3 - "$src" "$build/compile_commands.json" "$tidy_dirs" "$build/cppcheck-db.json" <<'PY'
import json, os, re, sys
src, db, dirs, out = sys.argv[1:5]
own = re.compile(r'^(%s)/' % dirs)
keep = [e for e in json.load(open(db))
        if own.match(os.path.relpath(os.path.realpath(e['file']), src))]
json.dump(keep, open(out, 'w'))
PY
cppcheck --project="$build/cppcheck-db.json" \
  --enable=warning,style,performance,portability \
  --library=googletest --library=posix --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --error-exitcode=1 \
  -j "$jobs" --quiet --template='{file}:{line}: {severity}: {message} [{id}]'
step "cppcheck"
