#!/usr/bin/env bash
# Installs what is missing, builds Quellmark and launches it. Without a display it starts one with Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quellmark

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  for n in $(seq 90 130); do [ -e "/tmp/.X11-unix/X$n" ] || { disp=":$n"; break; }; done
  echo "run.sh: no display; starting Xvfb on $disp"
  Xvfb "$disp" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 0.5
  export DISPLAY=$disp
fi
exec_status=0
./build/src/app/quellmark "$@" || exec_status=$?
exit $exec_status
