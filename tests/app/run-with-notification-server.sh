#!/bin/sh
# Runs a test program on a private session bus whose notification server is dunst, drawing on a private
# virtual display. Everything started here is stopped by its own process id.
# With QM_NOTIFICATION_SERVER=none the bus has no notification server: the program brings its own.
# usage: run-with-notification-server.sh PROGRAM [ARGS...]
set -u

tools="dbus-run-session dunst Xvfb"
[ "${QM_NOTIFICATION_SERVER:-}" = none ] && tools=dbus-run-session
for tool in $tools; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it); the notification test did not run"
        exit 0
    fi
done

if [ "${QM_INSIDE_PRIVATE_BUS:-}" != 1 ]; then
    QM_INSIDE_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

if [ "${QM_NOTIFICATION_SERVER:-}" = none ]; then
    exec "$@"
fi

work=$(mktemp -d)
xpid= dpid=
cleanup() {
    [ -n "$dpid" ] && kill "$dpid" 2>/dev/null && wait "$dpid" 2>/dev/null
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd makes Xvfb pick a free display and tell its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if ! [ -s "$work/display" ]; then
    echo "the virtual display did not start" >&2
    exit 1
fi
export DISPLAY=":$(cat "$work/display")"

: >"$work/dunstrc"
HOME="$work" XDG_CONFIG_HOME="$work" dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
dpid=$!

"$@"
status=$?
if [ $status -ne 0 ]; then
    echo "--- dunst's output ---"
    cat "$work/dunst.log"
fi
exit $status
