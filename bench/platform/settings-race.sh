#!/usr/bin/env bash
# Outside keys lost while the program changes a setting: the store (settings_race_harness font, its
# file watched, the font size stepped 5 times a second) and another writer (settings-outside-writer.py,
# 50 read-add-rename writes a second) on one settings file for 20 s; then counts the keys the other
# writer added that are missing from the final file. Not part of CTest.
#
# usage: bench/platform/settings-race.sh <build dir> [runs] [seconds] [outside writes per second]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?build dir}" && pwd)
runs=${2:-3}
seconds=${3:-20}
rate=${4:-50}
harness=$build/bench/platform/settings_race_harness
[[ -x $harness ]] || { echo "no $harness: build the settings_race_harness target first" >&2; exit 1; }

for run in $(seq 1 "$runs"); do
  dir=$(mktemp -d)
  file=$dir/Quellmark/org.quellmark.quellmark.plist
  mkdir -p "$(dirname "$file")"
  QT_QPA_PLATFORM=offscreen "$harness" font "$file" "$seconds" "$dir/harness.log" >"$dir/harness.out" 2>"$dir/harness.err" &
  store=$!
  written=$(python3 "$here/settings-outside-writer.py" "$file" "$seconds" "$rate")
  wait "$store"
  missing=$(python3 - "$file" "$written" <<'PY'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    values = plistlib.load(f)
print(sum(1 for n in range(int(sys.argv[2])) if "outside-%d" % n not in values))
PY
)
  leftovers=$(ls -A "$(dirname "$file")" | grep -v -x -e 'org.quellmark.quellmark.plist' | tr '\n' ' ' || true)
  echo "run $run: outside keys written $written, missing $missing; $(cat "$dir/harness.out");" \
    "rounds merged again (another program's file found when placing): $(grep -c 'changed elsewhere while it was written' "$dir/harness.log" || true)," \
    "of them found by the exchange and put back: $(grep -c 'putting it back' "$dir/harness.log" || true);" \
    "other files: ${leftovers:-none}; errors logged: $(cat "$dir/harness.err" "$dir/harness.log" | grep -c ERROR || true)"
  rm -rf "$dir"
done
