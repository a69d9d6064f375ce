#!/bin/bash
# A screenshot of the main window under Xvfb, its table fed by wsjtx-sim over UDP. Everything lives in a
# temporary HOME: the settings (UDP interface, MacLoggerDX with a small dxcclist.dat, a CAT port, and the
# table's font size and bold state when given) and the decodes. Nothing leaves this host: the web site
# and the call books point at a closed local port.
#   usage: screenshot-with-wsjtx-sim.sh BUILD_DIR OUT.png [FONT_SIZE [BOLD]]
#   ($XSHOT: the xshot tool, default /work/shared/tools/xshot)
# The table at 13, 16 and 20 points:
#   for s in 13 16 20; do tests/app/screenshot-with-wsjtx-sim.sh build /tmp/table-$s.png $s; done
set -eu
B=$(realpath "$1"); OUT=$2; SIZE=${3:-}; BOLD=${4:-}
XSHOT=${XSHOT:-/work/shared/tools/xshot}
H=$(mktemp -d); P=$(python3 -c 'import socket;s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM);s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
T=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
mkdir -p "$H/.config/Quellmark" "$H/Documents/MLDX_logs/data_files"
printf 'K\tUnited States\tNA\t08\t05\t291\nDL\tFed. Rep. of Germany\tEU\t28\t14\t230\nJA\tJapan\tAS\t45\t25\t339\nVK\tAustralia\tOC\t59\t30\t150\nVE\tCanada\tNA\t09\t05\t1\nW\tUnited States\tNA\t08\t05\t291\n' > "$H/Documents/MLDX_logs/data_files/dxcclist.dat"
python3 - "$H/.config/Quellmark/org.quellmark.quellmark.plist" "$P" "$T" "$SIZE" "$BOLD" <<'PY'
import plistlib, sys
settings = {"WSJTX interface": 1, "WSJTX port": int(sys.argv[2]), "WSJTX address": "127.0.0.1",
            "Logger": "MacLoggerDX", "Grid": "FN31", "Skip version": "999999", "Listen Port": sys.argv[3]}
if sys.argv[4]:
    settings["Font Size"] = float(sys.argv[4])
if sys.argv[5]:
    settings["Bold"] = True
plistlib.dump(settings, open(sys.argv[1], "wb"))
PY
cat > "$H/decodes.txt" <<'SIM'
id WSJT-X
heartbeat
status 14076000 JT65
decode 1200 -10 0.2 700 # CQ K1ABC FN42
decode 1200 -15 0.1 900 # CQ DL1XYZ JO62
decode 1200 -8 -0.2 1500 # CQ JA1NEW PM95
wait 100
decode 1201 -12 0.3 1100 # CQ VK2ABC QF56
decode 1201 -21 0.1 1700 # CQ DX VE3/K1ABC
decode 1201 -3 0.0 1300 # CQ W1AW FN31
SIM
env -i PATH="$PATH" HOME="$H" XDG_CONFIG_HOME="$H/.config" XDG_STATE_HOME="$H/.local/state" \
  XDG_RUNTIME_DIR="$H" DBUS_SESSION_BUS_ADDRESS="unix:path=$H/no-bus" QUELLMARK_WEBSITE_URL=http://127.0.0.1:9 \
  QUELLMARK_QRZ_URL=http://127.0.0.1:9 QUELLMARK_HAMQTH_URL=http://127.0.0.1:9 LC_ALL=C.UTF-8 \
  "$XSHOT" -w 5 -s 1280x600 "$OUT" -- bash -c \
  "(sleep 2; '$B/tests/tools/wsjtx-sim/wsjtx-sim' --port $P --script '$H/decodes.txt' >/dev/null) & exec '$B/src/app/quellmark'"
echo "home of this run: $H"
