#!/usr/bin/env bash
# Static analysis of the project's own code, over the compile commands of a
# configuration of its own (build/static: debug, with the benchmarks and the
# explorer's native part):
#  - every translation unit of the project is compiled with the warning set
#    of cmake/Warnings.cmake (zefcalc_warnings), warnings as errors;
#  - clang-tidy with the checks of .clang-tidy;
#  - cppcheck with the suppressions of .cppcheck-suppressions.
# Any finding fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

src=$(pwd -P)
build=build/static
jobs=$(nproc 2>/dev/null || echo 2)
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
    print('60-static: translation units outside the warning set (use zefcalc_warnings):',
          *bad, sep='\n  ', file=sys.stderr)
    sys.exit(1)
PY

# clang-tidy: the Python module's pybind11 code is left to the compiler.
tidy_dirs='model|api|nonlinear|study|tools|examples|bench|fuzz|tests|web'
regex="^$(python3 -c 'import re,sys; print(re.escape(sys.argv[1]))' "$src")/($tidy_dirs)/"
echo "60-static: clang-tidy" >&2
run-clang-tidy -p "$build" -j "$jobs" -quiet -extra-arg=-fno-color-diagnostics "$regex" \
    > "$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sort -u >&2 || tail -n 40 "$build/clang-tidy.log" >&2
  echo "60-static: clang-tidy findings (full log in $build/clang-tidy.log)" >&2
  exit 1
}

echo "60-static: cppcheck" >&2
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
