#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) in build-fuzz
# and runs each for a bounded time on a copy of its seed corpus in fuzz/corpus/<target>/.
# Prints the executions per target; exits non-zero when a target crashes, leaks, hangs or fails to run.
#   FUZZ_SECONDS  time per target (default 20)
#   FUZZ_JOBS     targets run at once (default: half the processors, at most 4)
#   FUZZ_TARGETS  names to run instead of all (e.g. "commander bookmark")
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-fuzz
seconds=${FUZZ_SECONDS:-20}
cpus=$(nproc)
default_jobs=$((cpus / 2))
[ "$default_jobs" -lt 1 ] && default_jobs=1
[ "$default_jobs" -gt 4 ] && default_jobs=4
jobs=${FUZZ_JOBS:-$default_jobs}
started=$(date +%s)

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug \
  -DQUELLMARK_FUZZ=ON -DQUELLMARK_TESTS=OFF -DQUELLMARK_BENCH=OFF >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; echo "fuzz.sh: configuring build-fuzz failed" >&2; exit 1; }
cmake --build "$build" -j"$cpus" --target fuzz_all 2>&1 \
  | grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built|Automatic)' || true
[ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz.sh: building the fuzz targets failed" >&2; exit 1; }
built=$(date +%s)

targets=${FUZZ_TARGETS:-$(ls "$root/fuzz/corpus")}
work=$(mktemp -d "${TMPDIR:-/tmp}/quellmark-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# An input allocates far less than 16 MiB, so a freed block stays poisoned for many inputs after its own;
# the default quarantine (256 MiB) only makes every free and allocation slower.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=16"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() { # name
  local name=$1 exe=$build/fuzz/fuzz_$1
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp "$root/fuzz/corpus/$name/"* "$work/$name/corpus/"
  # Each target runs in its own folder: whatever it leaves behind goes with the temp dir.
  (cd "$work/$name" && "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/$name/artifacts/" corpus >"$work/$name/log" 2>&1)
  echo $? >"$work/$name/rc"
}

running=0
for name in $targets; do
  [ -x "$build/fuzz/fuzz_$name" ] || { echo "fuzz.sh: no target fuzz_$name" >&2; echo 1 >"$work/$name.missing"; continue; }
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
echo "== fuzzing: executions per target (${seconds}s each) =="
for name in $targets; do
  if [ -e "$work/$name.missing" ]; then
    printf '%-16s missing\n' "$name"; status=1; continue
  fi
  rc=$(cat "$work/$name/rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log" | tail -1)
  if [ "$rc" -eq 0 ]; then
    printf '%-16s %10s executions  ok\n' "$name" "${runs:-?}"
  else
    printf '%-16s %10s executions  FAILED (exit %s)\n' "$name" "${runs:-?}" "$rc"
    status=1
    grep -E -A40 '^==[0-9]+==ERROR|runtime error|^SUMMARY' "$work/$name/log" | head -80
    for artifact in "$work/$name/artifacts/"*; do
      [ -e "$artifact" ] || continue
      mkdir -p "$root/build-fuzz/crashes"
      cp "$artifact" "$root/build-fuzz/crashes/$name-$(basename "$artifact")"
      echo "fuzz.sh: reproducer kept as build-fuzz/crashes/$name-$(basename "$artifact")"
    done
  fi
done
finished=$(date +%s)
echo "fuzz.sh: build $((built - started))s, runs $((finished - built))s, total $((finished - started))s"
exit $status
