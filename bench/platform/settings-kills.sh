#!/usr/bin/env bash
# Temporary files left by writes killed mid-way: a process writing the settings in a loop
# (settings_race_harness write-loop) is killed with SIGKILL 50 times; counts the temporary files
# ("<file name>.quellmark-temp-<16 hexadecimal digits>", or in earlier builds "<file name>.<base 36
# number>") beside the settings file, then again after a restart (the store loading its file) once they
# are more than a minute old. Not part of CTest.
#
# usage: bench/platform/settings-kills.sh <build dir> [kills]
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
kills=${2:-50}
harness=$build/bench/platform/settings_race_harness
[[ -x $harness ]] || { echo "no $harness: build the settings_race_harness target first" >&2; exit 1; }

dir=$(mktemp -d)
file=$dir/Quellmark/org.quellmark.quellmark.plist
mkdir -p "$(dirname "$file")"
count() {
  ls -A "$(dirname "$file")" \
    | grep -c -E '^org\.quellmark\.quellmark\.plist\.(quellmark-temp-[0-9a-f]{16}|[0-9a-z]{1,7})$' || true
}
for kill in $(seq 1 "$kills"); do
  "$harness" write-loop "$file" 2>/dev/null &
  writer=$!
  # Between 50 and 250 ms: past start-up, somewhere in the writes.
  sleep "0.$(printf '%02d' $((5 + RANDOM % 21)))"
  kill -KILL "$writer"
  wait "$writer" 2>/dev/null || true
done
echo "after $kills kills: $(count) temporary files"
sleep 61
"$harness" start "$file" 2>&1 | sed 's/^/  start: /'
echo "after a restart more than a minute later: $(count) temporary files"
rm -rf "$dir"
