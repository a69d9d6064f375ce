#!/usr/bin/env bash
# Installs what is missing, builds Quellmark twice (plain, and with AddressSanitizer +
# UndefinedBehaviorSanitizer) and runs the whole test suite in both builds.
# Exits non-zero on any failure; the last lines are CTest's summary.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh || { echo "test.sh: installing dependencies failed" >&2; exit 1; }

jobs=$(nproc)
status=0

build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G "Unix Makefiles" "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  local rc=0
  cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1 || rc=$?
  grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built|Automatic)|^Automatic MOC' "$dir.build.log" || true
  return $rc
}

mkdir -p build build-asan
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo || { echo "test.sh: build failed" >&2; exit 1; }
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELLMARK_SANITIZE=ON -DQUELLMARK_BENCH=OFF \
  || { echo "test.sh: sanitizer build failed" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== sanitizer build: tests =="
(cd build-asan && ctest -j"$jobs" --output-on-failure --timeout 300) || status=1

echo "== fuzzing: every reader of outside input, a bounded time each =="
bash scripts/fuzz.sh || status=1

echo "== plain build: tests =="
(cd build && ctest -j"$jobs" --output-on-failure --timeout 300) || status=1

exit $status
