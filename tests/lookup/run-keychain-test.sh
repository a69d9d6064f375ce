#!/bin/sh
# Runs the Secret Service keychain test against gnome-keyring on a private D-Bus session, with a
# throw-away home so that the user's own keyring is never touched. Skips (exit 0) only when
# gnome-keyring-daemon is not installed.
set -eu
test_binary=$1

if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "SKIPPED: gnome-keyring-daemon is not installed; the Secret Service keychain test did not run."
    exit 0
fi
if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "dbus-run-session is not installed: the keychain test needs a private D-Bus session." >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QUELLMARK_KEYCHAIN_TEST=1
# In a sanitizer build, every allocation's stack is recorded whole, through libsecret and GLib, which keep
# no frame pointers: the leak check then tells the library's own leak from a result the program forgot to
# free by where it was allocated (scripts/lsan.supp). A plain build ignores the setting.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

# Inside the session: create and unlock the login keyring with an empty password, fed on stdin as one
# empty line (no line at all leaves the keyring uncreated), then run the test; the daemon ends with the
# session bus.
exec dbus-run-session -- sh -c '
    eval "$(printf "\\n" | gnome-keyring-daemon --unlock --components=secrets)" || exit 1
    export GNOME_KEYRING_CONTROL
    "$0"
' "$test_binary"
