#!/usr/bin/env bash
# The operator's copies of the settings file at a start: 13 copies beside the settings file (".bak", ".1",
# ".20261217" and the like) and, for comparison, one temporary file of a cut-short write in the program's own
# form; after a minute the real program starts (offscreen, in a temporary HOME, for a few seconds) and the
# files left are counted. Not part of CTest.
#
# usage: bench/platform/settings-copies.sh <quellmark executable>
set -euo pipefail
program=$(cd "$(dirname "${1:?quellmark executable}")" && pwd)/$(basename "$1")
[[ -x $program ]] || { echo "no $program" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
file=$home/.config/Quellmark/org.quellmark.quellmark.plist
mkdir -p "$(dirname "$file")"
cat >"$file" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Call</key>
	<string>W1QM</string>
	<key>Skip version</key>
	<string>999999</string>
</dict>
</plist>
EOF
original=$home/original.plist
cp "$file" "$original"
copies=(bak old orig backup save sav 1 2 prev copy keep tmp 20261217)
for copy in "${copies[@]}"; do cp "$file" "$file.$copy"; done
own=$file.quellmark-temp-0123456789abcdef
head -c 100 "$file" >"$own"
echo "${#copies[@]} copies and one temporary file of the program's own form made; waiting 61 s"
sleep 61

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home \
  XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-bus \
  QUELLMARK_WEBSITE_URL=http://127.0.0.1:9 QT_QPA_PLATFORM=offscreen \
  timeout -s TERM 5 "$program" >/dev/null 2>"$home/stderr.txt" || true

left=0
for copy in "${copies[@]}"; do
  if cmp -s "$original" "$file.$copy"; then left=$((left + 1)); else echo "  gone or changed: .$copy"; fi
done
echo "copies left: $left of ${#copies[@]}; deleted: $(( ${#copies[@]} - left ))"
echo "temporary file of the program's own form: $([[ -e $own ]] && echo "still there" || echo removed)"
# Without a logging program chosen, the start waits at its alert before it opens the log file: the line is
# looked for on standard error.
echo "said: $(grep -h "temporary settings file" "$home/stderr.txt" || echo "nothing on the clean-up")"
