#!/usr/bin/env python3
"""Runs the real quellmark executable under Xvfb and drives it only from outside.

  quellmark_e2e.py e2e  --program P --sim S --osascript O [--sanitize ON|OFF] [--keep]
  quellmark_e2e.py soak --program P --sim S --osascript O --wm W [--sanitize ON|OFF] [--keep]
  quellmark_e2e.py rates --program P --sim S --osascript O --wm W [--sanitize ON|OFF] [--keep]
  quellmark_e2e.py quit --program P --sim S --osascript O --wm W [--sanitize ON|OFF] [--keep]
  quellmark_e2e.py files --program P --sim S --osascript O [--sanitize ON|OFF] [--keep]
  quellmark_e2e.py screen --program P --sim S --osascript O [--sanitize ON|OFF] [--keep]

e2e:  one simulated WSJT-X instance (wsjtx-sim) sends Heartbeat, Status and CQ decodes of a confirmed, a
      worked and a new station; the test reads the intake lines of the program's log file, the colours of
      the Call cells in a screenshot, the Reply that a double-click on a row sends to the simulator, the
      QSO that a QSO Logged message hands to the osascript stand-in, and the CAT replies over TCP.
soak: three simulated instances send about 50 CQ decodes a second in total for 60 seconds while the CAT
      server is polled and the call book answers each request only after 12 s; meanwhile the GUI thread's
      responsiveness is sampled by _NET_WM_PING round trips to the main window (wm-stub), whose worst must
      stay under a stated bound. Afterwards the program still answers, its table holds the newest 100
      records and its resident memory grew by no more than a stated bound. The program's CPU time and the
      datagrams the kernel dropped on its socket meanwhile are printed too. Skipped in a sanitizer build.
rates: three WSJT-X instances (three sockets, three ids, played by the test itself: the simulator waits in
      whole milliseconds) send CQ decodes for 10 s at each of 100, 2,000 and 10,000 a second; the test prints the program's CPU time, the worst and median _NET_WM_PING round trip
      and the share of the datagrams taken from the program's socket (the kernel drops the rest when the
      socket's queue is full). Nothing is asserted of these figures; the program must still run and answer
      afterwards. Skipped in a sanitizer build.
quit: with call-book requests that are never answered and a QSO script that hangs, closing the main
      window ends the program within 2 s with exit status 0 and no child process left; so does SIGTERM.
      The settings file keeps the column layout. Runs in the sanitizer build too.
files: beside the settings file lie the operator's copies of it (".bak", ".1" and the like), files named as
      earlier builds named their temporary files, and two temporary files of the program's own, one made more
      than a minute before the start and one just before it. The start removes the old one of its own and
      says so in its log file; every other file is byte for byte as it was. Waits a minute before the start;
      runs in the sanitizer build too.
screen: bursts of CQ decodes from three WSJT-X instances as a busy band brings them (60 at 20 a second into an
      empty table, one every 0.3 s, three seconds apart, 50 a second), also while the operator has scrolled up,
      with a row selected, after font steps, and rows leaving when an instance clears or closes. After each, the
      main window as the X server holds it (read with import, which asks the server for the window's pixels)
      must equal the window painted anew (a resize by a pixel and back repaints every widget): 0 pixels may
      differ. The differing pair is kept as PNG files (with --keep, every step's window). Runs in the sanitizer
      build too.

Everything talks to 127.0.0.1 only (Xvfb listens on no TCP port). Every process the test starts is
stopped at the end, also when a check fails; each one also gets SIGKILL should the driver itself die.
Exit status 0 when every check passed (or the test was skipped because Xvfb is missing), 1 otherwise.
"""

import argparse
import ctypes
import fcntl
import http.server
import os
import plistlib
import re
import select
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time

# The three built-in status colours of the table.
NOT_WORKED = (0xCA, 0x01, 0x04)
NOT_CONFIRMED = (0x66, 0x33, 0x1A)
CONFIRMED = (0x19, 0x7F, 0x1A)
COLOUR_NAMES = {NOT_WORKED: "not worked 0xca0104", NOT_CONFIRMED: "worked/not confirmed 0x66331a",
                CONFIRMED: "confirmed 0x197f1a"}

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
STARTUP_TIMEOUT = 60.0      # generous: the sanitizer build on a loaded machine starts slowly
STEP_TIMEOUT = 30.0
STOP_GRACE = 10.0
# A double-click whose two clicks reach the window too far apart on a loaded machine is tried again.
DOUBLE_CLICK_ATTEMPTS = 3
DOUBLE_CLICK_WAIT = 10.0

# The soak's figures.
SOAK_INSTANCES = 3
SOAK_SECONDS = 60
SOAK_RATE = 50              # CQ decodes a second, all instances together
SOAK_WARMUP_SECONDS = 10    # the list is full by then; memory is sampled here as the baseline
# Seen: about +0.6 MiB from the full list at 10 s to the end (Debug and RelWithDebInfo builds).
SOAK_RSS_GROWTH_BOUND_KIB = 8 * 1024
SOAK_MIN_DELIVERED = 0.9    # share of the sent decodes that must reach the list (UDP may drop under load)
SOAK_CALL_BOOK_DELAY = 12   # seconds the call book takes for every answer while the decodes go out
SOAK_PING_INTERVAL_MS = 100
SOAK_PING_BOUND_MS = 250    # worst _NET_WM_PING round trip to the main window during the decodes
LIST_SIZE = 100

# The rates run.
RATES = (100, 2000, 10000)  # CQ decodes a second, all instances together
RATE_SECONDS = 10
RATE_INSTANCES = 3
RATE_PING_INTERVAL_MS = 50
RATE_SETTLE_SECONDS = 3     # after the decodes, for the socket's queue to drain before the drops are read

# The screen run.
SCREEN_QUIET = 0.4          # seconds between two equal reads of the window: nothing more is being painted

# The quit runs.
QUIT_BOUND = 2.0            # seconds from the close (or SIGTERM) to the end of the process
QUIT_LINGER_LIMIT = 60.0    # how long a program that doesn't end in time is still waited for (to measure it)
QUIT_CQS = 12               # CQ decodes whose call-book look-ups hang when the quit comes
CHILD_MARK = "QUELLMARK_E2E_CHILD_MARK"

# The files run: names beside the settings file that are not the program's to remove (an operator's copies;
# temporary files of earlier builds, named with a dot and a base-36 number), and the program's own form.
OPERATORS_COPIES = (".bak", ".old", ".orig", ".backup", ".save", ".sav", ".1", ".2", ".prev", ".copy", ".keep",
                    ".tmp", ".20261217")
EARLIER_TEMPORARIES = (".k9x2ab", ".1z141z3")
OWN_TEMPORARY = ".quellmark-temp-"
STALE_AFTER = 60.0          # seconds a temporary file of the program's stands before a start takes it for stale

STATION_CALL = "W1QM"
STATION_GRID = "FN31"
DIAL_HZ = 14076000          # 20M
OSASCRIPT_ANSWER = "14074.000"


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def wait_until(predicate, timeout, interval=0.1):
    """Calls predicate until it returns a true value or the time is up; returns the last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


# Ports handed out to the end-to-end runs of this machine in the last PORT_RESERVATION_SECONDS. A port is free
# when it is picked, but taken only later (when the program or a simulator starts). Another run picking it in
# between would bind it too: the program and WSJT-X's peers share the WSJT-X port, so the newer socket would then
# receive every datagram meant for the other run's program, which would go quiet.
PORT_REGISTRY = os.path.join(tempfile.gettempdir(), "quellmark-e2e-ports")
PORT_RESERVATION_SECONDS = 30 * 60


def free_port(kind):
    with open(PORT_REGISTRY, "a+") as registry:
        fcntl.flock(registry, fcntl.LOCK_EX)
        registry.seek(0)
        now = time.time()
        taken = {}
        for line in registry.read().split("\n"):
            fields = line.split()
            if len(fields) == 2 and fields[0].isdigit():
                try:
                    if now - float(fields[1]) < PORT_RESERVATION_SECONDS:
                        taken[int(fields[0])] = fields[1]
                except ValueError:
                    pass
        for _ in range(1000):
            with socket.socket(socket.AF_INET, kind) as s:
                s.bind(("127.0.0.1", 0))
                port = s.getsockname()[1]
            if port not in taken:
                break
        taken[port] = "%.3f" % now
        registry.seek(0)
        registry.truncate()
        registry.write("".join("%d %s\n" % item for item in taken.items()))
        return port


_LIBC = ctypes.CDLL("libc.so.6", use_errno=True)  # loaded here: a forked child must not load libraries
_PR_SET_PDEATHSIG = 1


def tcp_listens(port):
    """Whether something accepts TCP connections on 127.0.0.1:port."""
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return True
    except OSError:
        return False


def _die_with_parent():
    # The child gets SIGKILL when the driver goes, however it goes (a CTest time-out included).
    _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
    os.setpgrp()


# ---------------------------------------------------------------------------------------------------------
# The fixture: a temporary HOME with the settings file and a RUMlog installation with its log database.

RUMLOG_DXCC_SCHEMA = """
CREATE TABLE dxcc (dxcc TEXT, cntry TEXT, zone INTEGER, itu INTEGER, adif INTEGER);
CREATE TABLE prefix (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);
CREATE TABLE fullcalls (prefix TEXT, dxcc TEXT, fromdate TEXT, todate TEXT);
CREATE TABLE area (area TEXT, dxcc TEXT);
INSERT INTO dxcc VALUES ('K', 'United States', 5, 8, 291);
INSERT INTO dxcc VALUES ('DL', 'Germany', 14, 28, 230);
INSERT INTO dxcc VALUES ('JA', 'Japan', 25, 45, 339);
INSERT INTO prefix VALUES ('W', 'K', '1900-01-01', '2999-12-31');
INSERT INTO prefix VALUES ('N', 'K', '1900-01-01', '2999-12-31');
INSERT INTO prefix VALUES ('DA', 'DL', '1900-01-01', '2999-12-31');
INSERT INTO prefix VALUES ('JH', 'JA', '1900-01-01', '2999-12-31');
"""

RUMLOG_LOG_SCHEMA = """
CREATE TABLE logbook (id INTEGER PRIMARY KEY, dxccadif INTEGER, callsign TEXT, cq TEXT, itu TEXT, state TEXT,
                      iota TEXT, locator TEXT, band TEXT, mode TEXT, qsl TEXT, eqsl TEXT, lotwqsl TEXT);
"""

# A few QSOs: K1ABC confirmed on paper, DL1XYZ worked (no QSL), a confirmed QSO with another US station.
RUMLOG_QSOS = [
    (291, "K1ABC", "5", "8", "CT", "", "FN42ab", "20M", "JT65", "R", "N", "N"),
    (291, "K1ABC", "5", "8", "CT", "", "FN42ab", "40M", "JT9", "N", "N", "N"),
    (230, "DL1XYZ", "14", "28", "", "", "JO62qm", "20M", "JT65", "N", "N", "N"),
    (291, "N2OLD", "5", "8", "NY", "", "FN20xx", "20M", "JT65", "N", "N", "Y"),
]

# The three stations of the end-to-end run and the colour each one's Call cell must get.
E2E_STATIONS = [
    # (call, grid, snr, dt, df, expected colour)
    ("K1ABC", "FN42", -5, 0.3, 1200, CONFIRMED),
    ("DL1XYZ", "JO62", -12, 0.1, 800, NOT_CONFIRMED),
    ("JA1NEW", "PM95", -8, -0.2, 1500, NOT_WORKED),
]


def build_database(path, script, rows=None):
    connection = sqlite3.connect(path)
    try:
        connection.executescript(script)
        if rows:
            connection.executemany(
                "INSERT INTO logbook (dxccadif, callsign, cq, itu, state, iota, locator, band, mode, qsl, eqsl,"
                " lotwqsl) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", rows)
        connection.commit()
    finally:
        connection.close()


class Fixture:
    """The temporary HOME and everything the program finds there. With a call book (the URL of a stand-in),
    "Call Book" chooses QRZ there; the account must then be in the keychain (SessionBus)."""

    def __init__(self, root, args, wsjtx_port, listen_port, call_book=None, settings_changes=None):
        self.root = root
        self.home = os.path.join(root, "home")
        self.config = os.path.join(self.home, ".config")
        self.state = os.path.join(self.home, ".local", "state")
        self.runtime = os.path.join(root, "runtime")
        self.scripts = os.path.join(root, "osascript-runs")
        self.log_file = os.path.join(self.state, "Quellmark", "Quellmark.log")
        self.wsjtx_port = wsjtx_port
        self.listen_port = listen_port
        for folder in (self.config, self.state, self.scripts, os.path.join(self.home, "Applications", "RUMlog.app"),
                       os.path.join(self.home, "Documents", "RUMlog")):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)

        # RUMlog.app with DXCC.rsd beside it, where the RUMlog loader looks.
        build_database(os.path.join(self.home, "Applications", "DXCC.rsd"), RUMLOG_DXCC_SCHEMA)
        self.log_database = os.path.join(self.home, "Documents", "RUMlog", "Logbook.rlog")
        build_database(self.log_database, RUMLOG_LOG_SCHEMA, RUMLOG_QSOS)

        settings = {
            "WSJTX interface": 1,
            "WSJTX port": wsjtx_port,
            "WSJTX address": "127.0.0.1",
            "Logger": "RUMlog",
            "Log File": self.log_database,
            "Log QSOs": True,
            "Log level": "Verbose",
            "Listen Port": str(listen_port),
            "Call": STATION_CALL,
            "Grid": STATION_GRID,
            # Only the Call column carries a status colour, so each colour in a screenshot marks one row.
            "Show Entity": False,
            "Show CQ": False,
            "Show ITU": False,
            "Show State": False,
            "Show IOTA": False,
            "Show Grid": False,
            # Bold and large: glyph stems are several pixels wide and hold the exact colour.
            "Bold": True,
            "Font Size": 18.0,
            # No update offer at launch.
            "Skip version": "999999",
        }
        if call_book:
            settings["Call Book"] = 1
        for key, value in (settings_changes or {}).items():
            if value is None:
                settings.pop(key, None)
            else:
                settings[key] = value
        self.settings_file = os.path.join(self.config, "Quellmark", "org.quellmark.quellmark.plist")
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "wb") as f:
            plistlib.dump(settings, f, fmt=plistlib.FMT_XML)

        # Nothing may leave this host: the web site and the call books point at a closed port here.
        closed = "http://127.0.0.1:%d" % free_port(socket.SOCK_STREAM)
        self.session_bus = "unix:path=" + os.path.join(root, "no-bus")
        self.environment = {
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_STATE_HOME": self.state,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QUELLMARK_OSASCRIPT": args.osascript,
            "OSASCRIPT_STUB_RECORD_DIR": self.scripts,
            "OSASCRIPT_STUB_ANSWER": OSASCRIPT_ANSWER,
            "QUELLMARK_WEBSITE_URL": closed,
            "QUELLMARK_QRZ_URL": call_book or closed,
            "QUELLMARK_HAMQTH_URL": closed,
            # No session bus (unless a SessionBus is started): notifications and the keychain report that
            # once and carry on.
            "DBUS_SESSION_BUS_ADDRESS": self.session_bus,
            "QT_QPA_PLATFORM": "xcb",
            "LC_ALL": "C.UTF-8",
        }

    def log_lines(self):
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def update_settings(self, **changes):
        """Changes the settings file while the program is not running."""
        with open(self.settings_file, "rb") as f:
            settings = plistlib.load(f)
        settings.update(changes)
        with open(self.settings_file, "wb") as f:
            plistlib.dump(settings, f, fmt=plistlib.FMT_XML)

    def recorded_scripts(self):
        scripts = []
        for name in sorted(os.listdir(self.scripts)):
            with open(os.path.join(self.scripts, name), encoding="utf-8", errors="replace") as f:
                scripts.append(f.read())
        return scripts


# ---------------------------------------------------------------------------------------------------------
# Processes


class Processes:
    """Every process the test starts; stop_all() ends those still running, the last started first."""

    def __init__(self):
        self.started = []  # (name, Popen)

    def start(self, name, command, env, stdout=subprocess.DEVNULL, stderr=None, stdin=subprocess.DEVNULL,
              pass_fds=()):
        process = subprocess.Popen(command, env=env, stdout=stdout, stderr=stderr, stdin=stdin,
                                   pass_fds=pass_fds, preexec_fn=_die_with_parent)
        self.started.append((name, process))
        return process

    @staticmethod
    def stop(process, grace=STOP_GRACE):
        """SIGTERM, then SIGKILL after the grace period. Returns how it ended."""
        if process.poll() is not None:
            return "had already ended with status %d" % process.returncode
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=grace)
            return "ended on SIGTERM (status %d)" % process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return "did not end within %.0f s of SIGTERM; killed" % grace

    def stop_all(self):
        for name, process in reversed(self.started):
            if process.poll() is None:
                log("stopping %s: %s" % (name, self.stop(process, grace=5.0)))


class Display:
    """A private Xvfb display, reachable only through its local socket."""

    def __init__(self, processes, base_env):
        read_end, write_end = os.pipe()
        self.process = processes.start(
            "Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT), "-nolisten", "tcp", "-noreset"],
            env=base_env, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + STARTUP_TIMEOUT
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            # Xvfb writes the display number once it is ready; a dead Xvfb closes the pipe.
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                if not select.select([pipe], [], [], 1.0)[0]:
                    continue
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        log("Xvfb on display %s" % self.name)

    def env(self, base):
        env = dict(base)
        env["DISPLAY"] = self.name
        return env


# A bus of its own: nothing is started on demand (the standard session bus would start a notification
# server on the test's display), and only the process that the test starts owns a name.
SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
KEYCHAIN_SCHEMA = "org.quellmark.quellmark.GenericPassword"
KEYCHAIN_SERVICE = "org.quellmark.quellmark.callbookpassword"
CALL_BOOK_USER, CALL_BOOK_PASSWORD = "W1QM", "secret"


class SessionBus:
    """A private D-Bus session with gnome-keyring, whose keychain holds the call-book account. The
    fixture's environment is pointed at it."""

    def __init__(self, processes, fixture, base_env):
        env = dict(base_env)
        env.update(fixture.environment)
        config = os.path.join(fixture.root, "session-bus.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG % os.path.join(fixture.root, "bus"))
        bus = processes.start("dbus-daemon", ["dbus-daemon", "--nofork", "--config-file=" + config,
                                              "--print-address=1"], env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        ready = select.select([bus.stdout], [], [], STARTUP_TIMEOUT)[0]
        address = bus.stdout.readline().decode().strip() if ready else ""
        if not address:
            raise Failure("the private session bus did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = fixture.environment["DBUS_SESSION_BUS_ADDRESS"] = address
        # The login keyring is made with an empty password, given on standard input as one empty line.
        keyring = processes.start("gnome-keyring-daemon", ["gnome-keyring-daemon", "--foreground", "--unlock",
                                                           "--components=secrets"], env, stdin=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        keyring.stdin.write(b"\n")
        keyring.stdin.close()

        def stored():
            result = subprocess.run(["secret-tool", "store", "--label=Quellmark call book", "xdg:schema",
                                     KEYCHAIN_SCHEMA, "service", KEYCHAIN_SERVICE, "account", CALL_BOOK_USER],
                                    env=env, input=CALL_BOOK_PASSWORD.encode(), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, timeout=STEP_TIMEOUT)
            return result.returncode == 0

        if not wait_until(stored, STARTUP_TIMEOUT, interval=0.5):
            raise Failure("the call-book account could not be stored in gnome-keyring")
        log("session bus %s with the call-book account in gnome-keyring" % address)


class CallBookStandIn:
    """The QRZ XML service on 127.0.0.1: a login answers a session key, a look-up the station's name. Every
    answer is held back for 'delay' seconds (None: until release()); release() answers at once what is
    held and everything after it. Counts the logins and look-ups asked for."""

    def __init__(self, delay):
        self.delay = delay
        self.released = threading.Event()
        self.lock = threading.Lock()
        self.logins = 0
        self.lookups = 0
        stand_in = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                login = "username=" in self.path
                with stand_in.lock:
                    if login:
                        stand_in.logins += 1
                    else:
                        stand_in.lookups += 1
                stand_in.released.wait(stand_in.delay)
                if login:
                    body = "<QRZDatabase><Session><Key>E2EKEY</Key></Session></QRZDatabase>"
                else:
                    body = ("<QRZDatabase><Callsign><fname>E2E OPERATOR</fname></Callsign>"
                            "<Session><Key>E2EKEY</Key></Session></QRZDatabase>")
                try:
                    self.send_response(200)
                    self.send_header("Content-Type", "text/xml")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body.encode())
                except OSError:
                    pass  # the program gave up on it

            def log_message(self, *_):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def requests(self):
        with self.lock:
            return self.logins + self.lookups

    def release(self):
        self.released.set()

    def close(self):
        self.release()
        self.server.shutdown()
        self.server.server_close()


# ---------------------------------------------------------------------------------------------------------
# Screen: screenshots with ImageMagick's import, the pointer with xdotool.


class Screen:
    def __init__(self, env, workdir):
        self.env = env
        self.workdir = workdir
        self.shots = 0

    def run(self, *command, timeout=30):
        return subprocess.run(list(command), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, text=True)

    def main_window(self):
        """The visible top-level window whose title starts with "Quellmark"."""
        result = self.run("xdotool", "search", "--onlyvisible", "--name", "^Quellmark")
        ids = result.stdout.split()
        return ids[0] if ids else None

    def place(self, window):
        self.run("xdotool", "windowmove", window, "0", "0")
        self.run("xdotool", "windowsize", window, str(SCREEN_WIDTH), str(SCREEN_HEIGHT - 40))

    def screenshot(self, window="root"):
        """(width, height, RGB bytes) of the whole screen, or of one window, as the X server holds it."""
        self.shots += 1
        # Only the latest is kept (for a look after a failure): each one is a few MB.
        path = os.path.join(self.workdir, "screen.ppm")
        result = self.run("import", "-window", window, "-depth", "8", "ppm:" + path, timeout=60)
        if result.returncode != 0:
            raise Failure("import failed: " + result.stderr.strip())
        with open(path, "rb") as f:
            data = f.read()
        # P6 header: magic, width, height, maximum value, each followed by white space.
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match or match.group(3) != b"255":
            raise Failure("unexpected screenshot format in " + path)
        width, height = int(match.group(1)), int(match.group(2))
        return width, height, data[match.end():]

    def settled_screenshot(self, timeout, window="root", quiet=0.5):
        """A screenshot equal to the one taken 'quiet' seconds before it: the window has drawn what it was
        asked to."""
        previous = self.screenshot(window)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(quiet)
            shot = self.screenshot(window)
            if shot == previous:
                return shot
            previous = shot
        return previous

    def double_click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.2)
        self.run("xdotool", "click", "--repeat", "2", "--delay", "60", "1")

    def wheel(self, x, y, up, clicks):
        self.run("xdotool", "mousemove", str(x), str(y))
        self.run("xdotool", "click", "--repeat", str(clicks), "--delay", "15", "4" if up else "5")


def colour_pixels(shot, colour):
    """Positions (x, y) of the pixels of exactly this colour."""
    width, _, pixels = shot
    pattern = bytes(colour)
    found = []
    at = pixels.find(pattern)
    while at >= 0:
        if at % 3 == 0:
            index = at // 3
            found.append((index % width, index // width))
            at = pixels.find(pattern, at + 3)
        else:
            at = pixels.find(pattern, at + 1)
    return found


def row_bands(points):
    """The pixels grouped into horizontal bands (table rows): [(y_top, y_bottom, [(x, y), ...])], top first."""
    bands = []
    for x, y in sorted(points, key=lambda p: p[1]):
        if bands and y - bands[-1][1] <= 4:
            top, _, members = bands[-1]
            members.append((x, y))
            bands[-1] = (top, y, members)
        else:
            bands.append((y, y, [(x, y)]))
    return bands


def click_point(band):
    """A pixel of the band near its middle: on a glyph of the coloured cell."""
    top, bottom, members = band
    middle = (top + bottom) / 2
    return min(members, key=lambda p: abs(p[1] - middle))


# ---------------------------------------------------------------------------------------------------------
# Peers: the CAT client and the WSJT-X simulator.


def cat_command(name, parameters=""):
    return ("<command:%d>%s<parameters:%d>%s" % (len(name), name, len(parameters), parameters)).encode()


class CatClient:
    def __init__(self, port, timeout=STEP_TIMEOUT):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = b""

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data)

    def read_reply(self):
        """One tagged reply "<Tag:n>value"; raises socket.timeout when none comes."""
        pattern = re.compile(rb"<(\w+):(\d+)>")
        while True:
            match = pattern.match(self.buffer)
            if match and len(self.buffer) >= match.end() + int(match.group(2)):
                end = match.end() + int(match.group(2))
                reply, self.buffer = self.buffer[:end], self.buffer[end:]
                return reply.decode()
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("CAT connection closed by the program")
            self.buffer += chunk

    def ask(self, name, parameters=""):
        self.send(cat_command(name, parameters))
        return self.read_reply()


class SimRun:
    """One wsjtx-sim process playing a script; its output lines are collected as they arrive."""

    def __init__(self, processes, sim, port, script, env, name="wsjtx-sim", from_port=None):
        command = [sim, "--port", str(port)]
        if from_port:
            command += ["--from-port", str(from_port)]
        self.lines = []
        self.process = processes.start(name, command, env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.process.stdin.write(script.encode())
        self.process.stdin.close()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.append(raw.decode(errors="replace").rstrip("\n"))

    def finished(self):
        return self.process.poll() is not None


def decode_reply(datagram):
    """The fields of a WSJT-X Reply datagram, or None for anything else."""
    try:
        magic, _schema, kind = struct.unpack_from(">III", datagram, 0)
        if magic != 0xADBCCBDA or kind != 4:
            return None
        at = 12

        def text():
            nonlocal at
            (length,) = struct.unpack_from(">I", datagram, at)
            at += 4
            if length == 0xFFFFFFFF:
                return ""
            value = datagram[at:at + length].decode("utf-8")
            at += length
            return value

        reply = {"id": text()}
        reply["time"], reply["snr"], reply["dt"], reply["df"] = struct.unpack_from(">IidI", datagram, at)
        at += 20
        reply["mode"] = text()
        reply["message"] = text()
        return reply
    except (struct.error, UnicodeDecodeError):
        return None


# ---------------------------------------------------------------------------------------------------------
# The program's log


UUID_IN_OBJECT = re.compile(r'"uuid", QVariant\(QUuid, QUuid\("\{([0-9a-fA-F-]+)\}"\)\)')
CALL_IN_OBJECT = re.compile(r'"Call", QVariant\(QString, "([^"]*)"\)')


def intake(lines):
    """What the log says about the intake: {uuid: call} of the decoded CQ records, the uuids of the new
    records in the order they were listed, and the uuids whose first status and call-book stage ended."""
    calls, listed, status, call_book = {}, [], set(), set()
    for line in lines:
        if " Object = " in line:
            uuid, call = UUID_IN_OBJECT.search(line), CALL_IN_OBJECT.search(line)
            if uuid and call:
                calls[uuid.group(1).upper()] = call.group(1)
        elif " New CQ with uuid " in line:
            listed.append(line.rsplit(" ", 1)[1].upper())
        elif " QSL status added to CQ with uuid " in line:
            status.add(line.rsplit(" ", 1)[1].upper())
        elif " Call book data added to CQ with uuid " in line:
            call_book.add(line.rsplit(" ", 1)[1].upper())
    return calls, listed, status, call_book


def vm_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no VmRSS for process %d" % pid)


# ---------------------------------------------------------------------------------------------------------
# The runs


class Run:
    def __init__(self, args, workdir):
        self.args = args
        self.workdir = workdir
        self.processes = Processes()
        self.failures = []
        self.program = None
        self.program_stderr = os.path.join(workdir, "program-stderr.txt")
        self.launches = 0
        self.child_mark = None

    def check(self, condition, text):
        log(("ok:   " if condition else "FAIL: ") + text)
        if not condition:
            self.failures.append(text)
        return condition

    def require(self, condition, text):
        if not self.check(condition, text):
            raise Failure(text)

    def start_program(self, call_book=None, program_env=None, settings_changes=None, before_launch=None):
        """The fixture, the display and the program. 'call_book': the URL of a call-book stand-in, whose
        account a private session bus with gnome-keyring then holds; 'program_env': further environment of
        the program only; 'settings_changes': settings that differ from the fixture's (None removes one);
        'before_launch': called with the fixture just before the program starts."""
        wsjtx_port = free_port(socket.SOCK_DGRAM)
        listen_port = free_port(socket.SOCK_STREAM)
        self.fixture = Fixture(self.workdir, self.args, wsjtx_port, listen_port, call_book, settings_changes)
        base = dict(os.environ)
        base.pop("QT_QPA_PLATFORM", None)
        self.display = Display(self.processes, base)
        if call_book:
            SessionBus(self.processes, self.fixture, base)
        env = self.display.env(base)
        env.update(self.fixture.environment)
        # Only the X keyboard library's reading of the server's replies is excused; see the file.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "asan-xcb.supp")
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "suppressions=" + suppressions]))
        self.env = env
        self.screen = Screen(env, self.workdir)
        if before_launch:
            before_launch(self.fixture)
        self.launch_program(program_env)

    def launch_program(self, program_env=None):
        """Starts the program in the fixture's HOME on the display and waits until it serves. Every process
        it starts inherits the mark in self.child_mark, by which leftovers are found after it has gone."""
        wsjtx_port, listen_port = self.fixture.wsjtx_port, self.fixture.listen_port
        self.launches += 1
        self.child_mark = "%s#%d" % (self.workdir, self.launches)
        env = dict(self.env)
        env.update(program_env or {})
        env[CHILD_MARK] = self.child_mark
        # Appended to: a second launch keeps what the sanitizers said about the first.
        with open(self.program_stderr, "ab") as stderr:
            self.program = self.processes.start("quellmark", [self.args.program], env, stderr=stderr)
        log("quellmark started (pid %d), WSJT-X port %d, Listen Port %d, HOME %s"
            % (self.program.pid, wsjtx_port, listen_port, self.fixture.home))

        window = wait_until(lambda: self.program.poll() is not None or self.screen.main_window(), STARTUP_TIMEOUT,
                            interval=0.5)
        self.require(self.program.poll() is None, "the program runs")
        self.require(bool(window), "the main window is shown with the title \"Quellmark ...\"")
        self.screen.place(window)
        self.window = window
        log("main window %s" % window)
        self.check(os.path.exists(self.fixture.log_file), "the log file is set up at " + self.fixture.log_file)

        self.check(wait_until(lambda: tcp_listens(listen_port), STARTUP_TIMEOUT),
                   "the CAT server listens on port %d" % listen_port)

    def still_running(self):
        # A program that has gone makes every later step wait in vain.
        self.require(self.program.poll() is None, "the program still runs")

    def stop_program(self):
        if self.program is not None and self.program.poll() is None:
            how = Processes.stop(self.program)
            log("quellmark %s" % how)
        self.program = None

    def sanitizer_reports(self):
        try:
            with open(self.program_stderr, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return ""
        found = [line for line in text.splitlines()
                 if "ERROR: AddressSanitizer" in line or "runtime error:" in line or "ERROR: LeakSanitizer" in line]
        return "\n".join(found)

    def finish(self):
        try:
            self.stop_program()
        finally:
            self.processes.stop_all()
        reports = self.sanitizer_reports()
        self.check(not reports, "no sanitizer report from the program" + (":\n" + reports if reports else ""))

    def wait_for_table(self, expected_colours):
        """A screenshot in which every expected colour shows; the last one taken when time runs out."""
        shot = None

        def all_there():
            nonlocal shot
            shot = self.screen.screenshot()
            return all(colour_pixels(shot, c) for c in expected_colours)

        wait_until(all_there, STEP_TIMEOUT, interval=1.0)
        return shot


def run_e2e(run):
    args = run.args
    run.start_program()
    fixture, screen = run.fixture, run.screen

    # Heartbeat before Status: the program asks for a Replay. Then Status, and the three CQ decodes.
    script = ["id E2E", "heartbeat", "wait 1000", "status %d JT65" % DIAL_HZ, "heartbeat"]
    for call, grid, snr, dt, df, _ in E2E_STATIONS:
        script.append("decode 1200 %d %s %d # CQ %s %s" % (snr, dt, df, call, grid))
    # The simulator stays to receive the Reply of the double-click below; bounded, it ends by itself.
    script.append("wait 120000")
    sim = SimRun(run.processes, args.sim, fixture.wsjtx_port, "\n".join(script) + "\n", run.env)

    run.check(wait_until(lambda: "replay id=E2E" in sim.lines, STEP_TIMEOUT) is True,
              "a Heartbeat before Status is answered with a Replay")

    # The intake, as the log file tells it.
    def intake_done():
        calls, listed, status, call_book = intake(fixture.log_lines())
        done = [u for u in listed if u in status and u in call_book]
        return (calls, listed, status, call_book) if len(done) >= len(E2E_STATIONS) else None

    result = wait_until(intake_done, STEP_TIMEOUT, interval=0.5)
    calls, listed, status, call_book = result or intake(fixture.log_lines())
    expected_calls = [s[0] for s in E2E_STATIONS]
    run.check(sorted(calls.values()) == sorted(expected_calls),
              "the log shows each CQ decode as an \"Object = \" record: %s" % sorted(calls.values()))
    run.check([calls.get(u) for u in listed] == expected_calls,
              "the log lists the three CQs as new, in the order sent (\"New CQ with uuid\")")
    run.check(all(u in status for u in listed), "each new CQ got its status (\"QSL status added to CQ with uuid\")")
    run.check(all(u in call_book for u in listed),
              "each new CQ finished its call-book stage (\"Call book data added to CQ with uuid\")")
    lines = fixture.log_lines()
    rsd = os.path.join(fixture.home, "Applications", "DXCC.rsd")
    run.check(any(l.endswith(" dxccFile = " + rsd) for l in lines),
              "the log names the fixture's DXCC.rsd beside RUMlog.app as the DXCC file")
    trouble = [l for l in lines if " ERROR " in l and re.search(r"RUMlog|DXCC|Can't open|Can't find|Status", l)]
    run.check(not trouble, "no error about RUMlog, its DXCC file or its log database in the log%s"
              % (": " + "; ".join(trouble) if trouble else ""))

    run.still_running()

    # Colours of the Call cells.
    shot = run.wait_for_table([s[5] for s in E2E_STATIONS])
    bands = {}
    for colour, name in COLOUR_NAMES.items():
        pixels = colour_pixels(shot, colour)
        bands[colour] = row_bands(pixels)
        run.check(bool(pixels), "the screenshot holds the %s colour (%d pixels in %d row(s))"
                  % (name, len(pixels), len(bands[colour])))

    # A double-click on the new station's row sends a Reply with that decode's fields to the simulator.
    call, grid, snr, dt, df, colour = E2E_STATIONS[2]
    if bands[colour]:
        x, y = click_point(bands[colour][0])
        expected = "reply id=E2E time=%d snr=%d dt=%s df=%d mode=# message=CQ %s %s" % (
            12 * 3600 * 1000, snr, dt, df, call, grid)
        got = []
        for attempt in range(1, DOUBLE_CLICK_ATTEMPTS + 1):
            screen.double_click(x, y)
            got = wait_until(lambda: [l for l in sim.lines if l.startswith("reply ")], DOUBLE_CLICK_WAIT)
            if got:
                break
            log("no Reply after double-click %d" % attempt)
        run.check(bool(got) and all(l == expected for l in got),
                  "a double-click on the row of %s sends the Reply %r (got %r)" % (call, expected, got))
    else:
        run.check(False, "a double-click on the row of %s sends a Reply (its row was not found)" % call)

    run.still_running()

    # QSO Logged: the filled RUMlog template reaches the osascript stand-in.
    qso = SimRun(run.processes, args.sim, fixture.wsjtx_port,
                 "id E2E\nqso K1ABC FN42 %d JT65 -05 -11 100 20261217 1201 Ann\n" % DIAL_HZ, run.env, "wsjtx-sim qso")

    def qso_script():
        return [s for s in fixture.recorded_scripts() if "make new qso" in s]

    scripts = wait_until(qso_script, STEP_TIMEOUT, interval=0.2)
    run.check(len(scripts) == 1, "one QSO script reached the osascript stand-in (%d)" % len(scripts or []))
    if scripts:
        text, missing = scripts[0], []
        for line in ['tell application "RUMlog"', 'set callsign of newQSO to "K1ABC"',
                     'set locator of newQSO to "FN42"', 'set mode of newQSO to "JT65"',
                     'set rst sent of newQSO to "-05"', 'set rst rcvd of newQSO to "-11"',
                     'set qso date of newQSO to "20261217"', 'set qso time of newQSO to "1201"',
                     'set band of newQSO to "20M"', 'set frequency of newQSO to ("%d" as real)' % DIAL_HZ,
                     'set power of newQSO to "100"', "save newQSO", "end tell"]:
            if line not in text:
                missing.append(line)
        run.check(not missing, "the QSO script is RUMlog's template filled with the QSO's fields%s"
                  % (" (missing: %s)" % missing if missing else ""))
        statements = [l for l in text.splitlines() if not l.lstrip().startswith("--")]
        run.check(not any(re.search(r"\[\w+\]", l) for l in statements), "no placeholder is left in the QSO script")
    wait_until(qso.finished, STEP_TIMEOUT)

    run.still_running()

    # CAT commands over TCP.
    cat = CatClient(fixture.listen_port)
    try:
        for command, expected in [("CmdGetFreq", "<CmdFreq:%d>%s" % (len(OSASCRIPT_ANSWER), OSASCRIPT_ANSWER)),
                                  ("CmdSendMode", "<CmdMode:6>DATA-U"),
                                  ("CmdSendSplit", "<CmdSplit:3>OFF"),
                                  ("CmdSendTXFreq", "<CmdTXFreq:4>.000")]:
            reply = cat.ask(command)
            run.check(reply == expected, "CAT %s is answered %r (got %r)" % (command, expected, reply))
        # CmdTX has an empty reply; the transmit state then reads ON, and RUMlog was told TxOn.
        cat.send(cat_command("CmdTX"))
        reply = cat.ask("CmdSendTx")
        run.check(reply == "<CmdTX:2>ON", "CAT CmdTX then CmdSendTx is answered '<CmdTX:2>ON' (got %r)" % reply)
        cat.send(cat_command("CmdRX"))
        reply = cat.ask("CmdSendTx")
        run.check(reply == "<CmdTX:3>OFF", "CAT CmdRX then CmdSendTx is answered '<CmdTX:3>OFF' (got %r)" % reply)
    finally:
        cat.close()
    radio = fixture.recorded_scripts()
    run.check(any("getFrequency" in s for s in radio), "CmdGetFreq asked RUMlog for its frequency")
    run.check(any("TxOn" in s for s in radio) and any("TxOff" in s for s in radio),
              "CmdTX and CmdRX keyed RUMlog's transmitter on and off")

    check_cat_client_gone_while_keyed(run)
    e2e_replay_in_wsjtx_order(run)
    e2e_files_with_2x_lines(run)


# The datagrams WSJT-X 2.6.1 sent (tests/fixtures/wsjtx-2.6.1), one per line of hexadecimal digits.
def wsjtx_261_datagrams(name):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "fixtures", "wsjtx-2.6.1", name)
    with open(path) as f:
        return [bytes.fromhex(line.strip()) for line in f if line.strip()]


OBJECT_FIELD = r'"%s", QVariant\(QString, "([^"]*)"\)'


def objects(lines):
    """The "Object = " records of the log as {key: text} for the text keys Call, Band, Frequency, wsjtxHost."""
    found = []
    for line in lines:
        if " Object = " in line:
            record = {}
            for key in ("Call", "Band", "Frequency", "wsjtxHost"):
                match = re.search(OBJECT_FIELD % key, line)
                if match:
                    record[key] = match.group(1)
            found.append(record)
    return found


def e2e_replay_in_wsjtx_order(run):
    """A new WSJT-X instance's first Heartbeat brings a Replay; WSJT-X answers with its stored decodes and
    then its Status, all at once. The decodes are listed with the Status's band."""
    fixture = run.fixture
    seen = len(fixture.log_lines())
    heartbeat, = wsjtx_261_datagrams("heartbeat.hex")
    answer = wsjtx_261_datagrams("replay-answer.hex")
    close, = wsjtx_261_datagrams("close.hex")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as wsjtx:
        wsjtx.bind(("127.0.0.1", 0))
        wsjtx.settimeout(STEP_TIMEOUT)
        wsjtx.sendto(heartbeat, ("127.0.0.1", fixture.wsjtx_port))
        try:
            replay = wsjtx.recv(65536)
        except socket.timeout:
            replay = b""
        run.check(replay == bytes.fromhex("adbccbda00000002000000070000000657534a542d58"),
                  "WSJT-X 2.6.1's first Heartbeat is answered with a Replay")
        for datagram in answer:
            wsjtx.sendto(datagram, ("127.0.0.1", fixture.wsjtx_port))
        sender = "127.0.0.1:%d" % wsjtx.getsockname()[1]

        def listed():
            records = [r for r in objects(fixture.log_lines()[seen:]) if r.get("wsjtxHost") == sender]
            return records if len(records) >= 2 else None

        records = wait_until(listed, STEP_TIMEOUT, interval=0.2) or []
        run.check([(r.get("Call"), r.get("Band")) for r in records] == [("K1ABC", "20M"), ("G4XYZ", "20M")],
                  "the decodes answering the Replay ahead of their Status are listed with its band, in order, "
                  "the sender written as %s (got %r)" % (sender, records))
        new = [l for l in fixture.log_lines()[seen:] if " New CQ with uuid " in l]
        run.check(len(new) == 2, "both are new CQ records (%d)" % len(new))
        wsjtx.sendto(close, ("127.0.0.1", fixture.wsjtx_port))
    with open(fixture.log_file, "rb") as f:
        run.check(b"\0" not in f.read(), "the log holds no zero byte (no raw socket address)")
    run.still_running()


def e2e_files_with_2x_lines(run):
    """The files interface on a WSJT-X folder written by WSJT-X 2.x: the program restarted with "WSJTX
    interface" 0, then a decode period appended to ALL.TXT and two QSOs logged at once into wsjtx_log.adi."""
    fixture = run.fixture
    folder = os.path.join(fixture.root, "WSJT-X")
    os.makedirs(folder, exist_ok=True)
    all_txt, adif_log = os.path.join(folder, "ALL.TXT"), os.path.join(folder, "wsjtx_log.adi")
    with open(all_txt, "w") as f:
        f.write("261217_1233      14.076 Rx JT65   -13  0.0  700 CQ K0OLD FN42\n")
    with open(adif_log, "w") as f:
        f.write("WSJT-X ADIF Export\n<eoh>\n<call:5>K0OLD <gridsquare:4>FN42 <mode:4>JT65 <eor>\n")
    run.stop_program()
    fixture.update_settings(**{"WSJTX interface": 0, "WSJTX directory": folder, "Notification for own call": True})
    scripts_before = set(os.listdir(fixture.scripts))
    seen = len(fixture.log_lines())
    run.launch_program()
    run.check(wait_until(lambda: any("Notifications for " + adif_log + " created" in l
                                     for l in fixture.log_lines()[seen:]), STEP_TIMEOUT),
              "the files interface watches ALL.TXT and wsjtx_log.adi")

    with open(all_txt, "a") as f:
        f.write("261217_123400     7.074 Rx FT8    -12 -0.0  700 CQ K1ABC FN42\n"
                "261217_123400     7.074 Tx FT8      0  0.0 1500 %s K4TX FN42\n"
                "261217_123400     7.074 Rx FT8    -15  0.0 1900 %s K3GHI FN44\n"
                "261217_123400     7.074 Rx FT8    -14 -0.0 1100 CQ DX G4XYZ IO91\n" % (STATION_CALL, STATION_CALL))

    def listed():
        records = [r for r in objects(fixture.log_lines()[seen:]) if r.get("Call") in ("K1ABC", "G4XYZ")]
        return records if len(records) >= 2 else None

    records = wait_until(listed, STEP_TIMEOUT, interval=0.2) or []
    run.check([(r.get("Call"), r.get("Band"), r.get("Frequency")) for r in records]
              == [("K1ABC", "40m", "7.074"), ("G4XYZ", "40m", "7.074")],
              "the CQ calls of the newest 2.x decode period are listed with the band of their lines (got %r)"
              % records)
    called = [l for l in fixture.log_lines()[seen:] if " called by " in l]
    run.check(len(called) == 1 and called[0].endswith("%s called by K3GHI" % STATION_CALL),
              "the Rx line calling the operator is noticed, the operator's own transmission is not (%r)" % called)

    with open(adif_log, "a") as f:
        f.write("<call:5>K5AAA <gridsquare:4>FN31 <mode:3>FT8 <eor>\n<call:5>K6BBB <gridsquare:4>FN32 <mode:3>FT8 <eor>\n")

    def qso_calls():
        """The calls of the QSO scripts run since the launch, in the order they ran (one after another)."""
        runs = sorted((os.stat(os.path.join(fixture.scripts, n)).st_mtime_ns, n)
                      for n in set(os.listdir(fixture.scripts)) - scripts_before)
        calls = []
        for _, name in runs:
            with open(os.path.join(fixture.scripts, name), encoding="utf-8", errors="replace") as f:
                match = re.search(r'set callsign of newQSO to "([^"]*)"', f.read())
            if match:
                calls.append(match.group(1))
        return calls

    wait_until(lambda: len(qso_calls()) >= 2, STEP_TIMEOUT, interval=0.2)
    # A touch is no write: nothing more is handed on.
    os.utime(adif_log)
    time.sleep(2)
    calls = qso_calls()
    run.check(calls == ["K5AAA", "K6BBB"],
              "the two QSOs logged at once reach the logging program once each, in order, and the QSO logged "
              "before the start does not (got %r)" % calls)
    run.still_running()


def check_cat_client_gone_while_keyed(run):
    """CmdTX, then the client closes without CmdRX: the program switches RUMlog's transmitter off itself."""
    fixture = run.fixture

    def tx_off_scripts():
        return len([s for s in fixture.recorded_scripts() if "TxOff" in s])

    before = tx_off_scripts()
    cat = CatClient(fixture.listen_port)
    try:
        cat.send(cat_command("CmdTX"))
        reply = cat.ask("CmdSendTx")
        run.check(reply == "<CmdTX:2>ON", "CAT CmdTX on a new connection is answered '<CmdTX:2>ON' (got %r)" % reply)
    finally:
        cat.close()
    after = wait_until(lambda: tx_off_scripts() > before and tx_off_scripts(), STEP_TIMEOUT, interval=0.2)
    run.check(after == before + 1,
              "after CmdTX and the client's close, the osascript stand-in receives RUMlog's TX-off script once "
              "(%d before, %s after)" % (before, after))
    why = [l for l in fixture.log_lines() if "Switching the transmitter off for 127.0.0.1:" in l]
    run.check(bool(why) and "the connection closed" in why[-1],
              "the log says why the transmitter was switched off%s" % (": " + why[-1] if why else ""))
    cat = CatClient(fixture.listen_port)
    try:
        reply = cat.ask("CmdSendTx")
        run.check(reply == "<CmdTX:3>OFF", "the next CAT client is told '<CmdTX:3>OFF' (got %r)" % reply)
    finally:
        cat.close()


def check_cat_answers(run, after):
    """The program still answers a CAT question after 'after'."""
    cat = CatClient(run.fixture.listen_port)
    try:
        reply = cat.ask("CmdGetFreq")
    finally:
        cat.close()
    run.check(reply == "<CmdFreq:%d>%s" % (len(OSASCRIPT_ANSWER), OSASCRIPT_ANSWER),
              "a CAT question after %s is answered (%r)" % (after, reply))


def ping_figures(output):
    """{"pings", "worst_ms", "median_ms", "unanswered_ms"} from wm-stub ping's line, or None."""
    match = re.search(r"pings=(\d+) worst_ms=([\d.]+) median_ms=([\d.]+) unanswered_ms=([\d.]+)", output)
    if not match:
        return None
    return {"pings": int(match.group(1)), "worst_ms": float(match.group(2)), "median_ms": float(match.group(3)),
            "unanswered_ms": float(match.group(4))}


def run_soak(run):
    stand_in = CallBookStandIn(SOAK_CALL_BOOK_DELAY)
    try:
        soak(run, stand_in)
    finally:
        stand_in.close()


def soak(run, stand_in):
    args = run.args
    run.start_program(call_book=stand_in.url)
    fixture, screen = run.fixture, run.screen
    pid = run.program.pid
    rss_idle = vm_rss_kib(pid)
    log("VmRSS after start-up, empty list: %d KiB" % rss_idle)

    # The CAT server is polled all the time, from its own connection.
    polling = threading.Event()
    polls = {"ok": 0, "bad": 0, "error": ""}

    def poll_cat():
        expected = "<CmdFreq:%d>%s" % (len(OSASCRIPT_ANSWER), OSASCRIPT_ANSWER)
        try:
            client = CatClient(fixture.listen_port)
            try:
                deadline = time.monotonic() + SOAK_SECONDS * 4  # bounded even if the soak misbehaves
                while not polling.is_set() and time.monotonic() < deadline:
                    if client.ask("CmdGetFreq") == expected:
                        polls["ok"] += 1
                    else:
                        polls["bad"] += 1
                    if client.ask("CmdSendMode") == "<CmdMode:6>DATA-U":
                        polls["ok"] += 1
                    else:
                        polls["bad"] += 1
                    time.sleep(0.05)
            finally:
                client.close()
        except (OSError, Failure) as error:
            polls["error"] = str(error)

    poller = threading.Thread(target=poll_cat, daemon=True)
    poller.start()

    # Three WSJT-X instances, each from its own port, together about SOAK_RATE CQ decodes a second.
    per_instance = SOAK_SECONDS * SOAK_RATE // SOAK_INSTANCES
    pause_ms = 1000 * SOAK_INSTANCES // SOAK_RATE
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    sim_ports = [free_port(socket.SOCK_DGRAM) for _ in range(SOAK_INSTANCES)]
    sims = []
    sent = 0
    drops_before = udp_drops(fixture.wsjtx_port) or 0
    cpu_before = cpu_seconds(pid)
    for i in range(SOAK_INSTANCES):
        script = ["id SOAK-%d" % (i + 1), "heartbeat", "status %d JT65" % DIAL_HZ]
        for k in range(per_instance):
            call = "%s%d%s%s%s" % ("WKN"[i], k % 10, letters[k // 260 % 26], letters[k // 10 % 26], letters[i])
            minute = k // 60
            script.append("decode %02d%02d %d %.1f %d # CQ %s FN%02d"
                          % (minute // 60 % 24, minute % 60, -20 + k % 25, (k % 7) / 10, 300 + (k * 37) % 2000,
                             call, k % 100))
            script.append("wait %d" % pause_ms)
            if k % 250 == 249:
                script.append("heartbeat")
        sent += per_instance
        sims.append(SimRun(run.processes, args.sim, fixture.wsjtx_port, "\n".join(script) + "\n", run.env,
                           "wsjtx-sim %d" % (i + 1), from_port=sim_ports[i]))
    started = time.monotonic()
    log("soak: %d instances, %d CQ decodes each, %d ms apart" % (SOAK_INSTANCES, per_instance, pause_ms))
    # The GUI thread's responsiveness all the while the decodes go out and the call book holds its answers.
    pinger = run.processes.start("wm-stub ping", [args.wm, "ping", run.window, "--interval-ms",
                                                  str(SOAK_PING_INTERVAL_MS)], run.env, stdout=subprocess.PIPE)

    time.sleep(SOAK_WARMUP_SECONDS)
    rss_warm = vm_rss_kib(pid)
    samples = [rss_warm]
    log("VmRSS after %d s of decodes (list full): %d KiB" % (SOAK_WARMUP_SECONDS, rss_warm))
    while not all(s.finished() for s in sims) and time.monotonic() - started < SOAK_SECONDS * 3:
        time.sleep(5)
        if run.program.poll() is None:
            samples.append(vm_rss_kib(pid))
    run.require(all(s.finished() for s in sims), "the simulators finished their scripts")
    took = time.monotonic() - started
    cpu = (cpu_seconds(pid) - cpu_before) / took
    dropped = (udp_drops(fixture.wsjtx_port) or 0) - drops_before
    log("soak: the decodes went out over %.0f s; the program used %.0f %% of one core meanwhile, and the kernel "
        "dropped %d datagrams on its socket" % (took, 100 * cpu, dropped))
    pinger.send_signal(signal.SIGTERM)
    try:
        ping_output = pinger.communicate(timeout=STEP_TIMEOUT)[0].decode(errors="replace")
    except subprocess.TimeoutExpired:
        pinger.kill()
        ping_output = ""
    ping = ping_figures(ping_output)
    run.require(ping is not None and ping["pings"] > 0, "wm-stub measured _NET_WM_PING round trips (%r)"
                % ping_output.strip())
    log("soak: GUI thread _NET_WM_PING round trip over %(pings)d pings: worst %(worst_ms).1f ms, median "
        "%(median_ms).1f ms" % ping)
    log("soak: the call book was asked %d logins and %d look-ups, each answered after %d s"
        % (stand_in.logins, stand_in.lookups, SOAK_CALL_BOOK_DELAY))
    run.check(ping["worst_ms"] < SOAK_PING_BOUND_MS,
              "the GUI thread answered every ping within %d ms while the call book took %d s per answer "
              "(worst %.1f ms)" % (SOAK_PING_BOUND_MS, SOAK_CALL_BOOK_DELAY, ping["worst_ms"]))
    # What the call book still holds is answered now, so that the intake comes to rest.
    stand_in.release()
    run.require(run.program.poll() is None, "the program still runs after the soak")
    polling.set()
    poller.join(timeout=STEP_TIMEOUT)
    run.check(polls["ok"] > 0 and polls["bad"] == 0 and not polls["error"],
              "every CAT question during the soak got its reply (%d replies, %d wrong%s)"
              % (polls["ok"], polls["bad"], ", " + polls["error"] if polls["error"] else ""))

    # The newest record: one more CQ from the first instance, after everything else.
    sentinel = "W0END"
    SimRun(run.processes, args.sim, fixture.wsjtx_port,
           "id SOAK-1\ndecode 2359 -1 0.1 1000 # CQ %s FN42\n" % sentinel, run.env, "wsjtx-sim last",
           from_port=sim_ports[0])
    sent += 1

    # Quiet: the log has not grown for a while, so every enrichment task has come back.
    def quiet():
        size = os.path.getsize(fixture.log_file)
        time.sleep(3)
        calls, listed, _, _ = intake(fixture.log_lines())
        return os.path.getsize(fixture.log_file) == size and sentinel in (calls.get(u) for u in listed[-1:])

    run.check(wait_until(quiet, STEP_TIMEOUT, interval=0.5), "the intake comes to rest after the soak")
    rss_after = vm_rss_kib(pid)
    samples.append(rss_after)
    log("VmRSS after the soak: %d KiB (highest sample %d KiB)" % (rss_after, max(samples)))

    # Counts from the log.
    calls, listed, _, _ = intake(fixture.log_lines())
    listed_calls = [calls.get(u) for u in listed]
    log("soak: %d CQ decodes sent, %d listed as new" % (sent, len(listed)))
    run.check(len(listed) >= SOAK_MIN_DELIVERED * sent and len(listed) <= sent,
              "at least %d%% of the %d CQ decodes reached the list (%d)" % (SOAK_MIN_DELIVERED * 100, sent,
                                                                          len(listed)))
    run.check(len(set(listed_calls)) == len(listed_calls) and None not in listed_calls,
              "each listed CQ is a distinct decoded call")
    run.check(listed_calls[-1:] == [sentinel], "the last CQ listed is the last one sent (%s)" % sentinel)
    run.check(rss_after - rss_warm <= SOAK_RSS_GROWTH_BOUND_KIB,
              "VmRSS grew by no more than %d KiB from the full list at %d s to the end: %d -> %d KiB (%+d KiB)"
              % (SOAK_RSS_GROWTH_BOUND_KIB, SOAK_WARMUP_SECONDS, rss_warm, rss_after, rss_after - rss_warm))

    check_cat_answers(run, "the soak")

    # The table holds the newest LIST_SIZE records: its first row is the LIST_SIZE-th newest CQ, its last
    # row the newest. A double-click on a row sends that row's Reply back to the instance's port.
    listeners = []
    for port in sim_ports:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", port))
        s.settimeout(0.2)
        listeners.append(s)

    def next_reply(timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for s in listeners:
                try:
                    reply = decode_reply(s.recv(65536))
                    if reply:
                        return reply
                except socket.timeout:
                    pass
        return None

    def reply_after_double_click(band):
        x, y = click_point(band)
        for attempt in range(1, DOUBLE_CLICK_ATTEMPTS + 1):
            screen.double_click(x, y)
            reply = next_reply(DOUBLE_CLICK_WAIT)
            if reply:
                # A Reply of an earlier attempt that came late is for the same row; it must not be read later.
                while next_reply(1.0):
                    pass
                return reply
            log("no Reply after double-click %d" % attempt)
        return None

    try:
        table_x, table_y = SCREEN_WIDTH // 2, SCREEN_HEIGHT // 2
        ends = {}
        for end, up in (("first", True), ("last", False)):
            screen.wheel(table_x, table_y, up, 3 * LIST_SIZE // 2)
            bands = row_bands(colour_pixels(screen.settled_screenshot(STEP_TIMEOUT), NOT_WORKED))
            log("soak: %d rows of the table on screen" % len(bands))
            if not bands:
                ends[end] = None
                continue
            reply = reply_after_double_click(bands[0] if up else bands[-1])
            ends[end] = reply["message"].split()[1] if reply and len(reply["message"].split()) > 1 else None
        want_first = listed_calls[-LIST_SIZE] if len(listed_calls) >= LIST_SIZE else None
        run.check(ends.get("first") == want_first and want_first is not None,
                  "the table's first row is the %d-th newest CQ %s (a double-click answers %s)"
                  % (LIST_SIZE, want_first, ends.get("first")))
        run.check(ends.get("last") == sentinel,
                  "the table's last row is the newest CQ %s (a double-click answers %s)" % (sentinel, ends.get("last")))
    finally:
        for s in listeners:
            s.close()

    run.figures = {"idle": rss_idle, "warm": rss_warm, "after": rss_after, "max": max(samples),
                   "sent": sent, "listed": len(listed), "cat": polls["ok"], "ping_worst": ping["worst_ms"],
                   "ping_median": ping["median_ms"], "cpu": 100 * cpu, "dropped": dropped}
    log("soak figures: VmRSS idle %(idle)d KiB, at %(warm)d KiB after warm-up, %(after)d KiB after the soak "
        "(highest %(max)d KiB); %(sent)d CQ decodes sent, %(listed)d listed, %(dropped)d datagrams dropped by the "
        "kernel; %(cat)d CAT replies; CPU %(cpu).0f %% of one core; GUI ping worst %(ping_worst).1f ms, median "
        "%(ping_median).1f ms" % run.figures)


# ---------------------------------------------------------------------------------------------------------
# The rates run: WSJT-X datagrams built here, sent faster than the simulator's millisecond waits allow.


def _wsjtx_text(text):
    data = text.encode("utf-8")
    return struct.pack(">I", len(data)) + data


def _wsjtx_header(kind):
    return struct.pack(">III", 0xADBCCBDA, 2, kind)


def heartbeat_datagram(instance):
    return _wsjtx_header(0) + _wsjtx_text(instance) + struct.pack(">I", 3) + _wsjtx_text("2.6.1") + _wsjtx_text("")


def status_datagram(instance, dial_hz, mode):
    none = struct.pack(">I", 0xFFFFFFFF)
    return (_wsjtx_header(1) + _wsjtx_text(instance) + struct.pack(">Q", dial_hz) + _wsjtx_text(mode) + none
            + _wsjtx_text("-15") + _wsjtx_text(mode) + b"\0\0\0" + struct.pack(">II", 1500, 1500)
            + _wsjtx_text("W9XYZ") + _wsjtx_text("EN52") + none + b"\0" + none + b"\0\0")


def decode_datagram(instance, ms, snr, dt, df, mode, message):
    return (_wsjtx_header(2) + _wsjtx_text(instance) + b"\1" + struct.pack(">Iid", ms, snr, dt)
            + struct.pack(">I", df) + _wsjtx_text(mode) + _wsjtx_text(message) + b"\0\0")


def cpu_seconds(pid):
    """User and system time of the whole process (every thread) so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def udp_drops(port):
    """Datagrams the kernel dropped so far on the UDP socket bound to 127.0.0.1:port (its receive queue was
    full), or None when there is no such socket."""
    local = "0100007F:%04X" % port
    with open("/proc/net/udp") as f:
        for line in f.read().splitlines()[1:]:
            fields = line.split()
            if len(fields) >= 13 and fields[1] == local:
                return int(fields[-1])
    return None


def send_at_rate(sockets, port, datagrams, rate):
    """Sends the datagrams round the sockets, 'rate' a second, evenly paced; returns the seconds it took."""
    started = time.monotonic()
    target = ("127.0.0.1", port)
    sent = 0
    while sent < len(datagrams):
        due = min(len(datagrams), int((time.monotonic() - started) * rate) + 1)
        while sent < due:
            sockets[sent % len(sockets)].sendto(datagrams[sent], target)
            sent += 1
        time.sleep(0.001)
    return time.monotonic() - started


def rate_calls(first, count):
    """'count' distinct call signs of one pattern (a letter, a digit, four letters), from number 'first' on."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    calls = []
    for n in range(first, first + count):
        suffix = ""
        k = n // 10
        for _ in range(4):
            suffix = letters[k % 26] + suffix
            k //= 26
        calls.append("%s%d%s" % ("WKN"[n % 3], n % 10, suffix))
    return calls


def run_rates(run):
    """CQ decodes from three WSJT-X instances (three sockets, three ids) for RATE_SECONDS at each rate; prints
    the program's CPU time, the GUI thread's _NET_WM_PING round trips and the share of the datagrams that the
    program took from its socket (the kernel drops the rest when the socket's queue is full)."""
    # Every column shown in the built-in font, as the table looks unless the operator changes it; no line per
    # datagram in the log.
    shown = {"Show " + c: True for c in ("Entity", "CQ", "ITU", "State", "IOTA", "Grid")}
    shown.update({"Bold": None, "Font Size": None, "Log level": "Info"})
    run.start_program(settings_changes=shown)
    fixture = run.fixture
    pid = run.program.pid
    sockets = []
    try:
        for i in range(RATE_INSTANCES):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        for i, s in enumerate(sockets):
            s.sendto(heartbeat_datagram("RATE-%d" % (i + 1)), ("127.0.0.1", fixture.wsjtx_port))
            s.sendto(status_datagram("RATE-%d" % (i + 1), DIAL_HZ, "JT65"), ("127.0.0.1", fixture.wsjtx_port))
        time.sleep(1)
        run.require(udp_drops(fixture.wsjtx_port) is not None,
                    "the program's WSJT-X socket is found in /proc/net/udp")
        log("rates: VmRSS before the decodes %d KiB" % vm_rss_kib(pid))
        first = 0
        figures = []
        for rate in RATES:
            count = rate * RATE_SECONDS
            calls = rate_calls(first, count)
            first += count
            datagrams = []
            for n, call in enumerate(calls):
                second = n // rate
                datagrams.append(decode_datagram("RATE-%d" % (n % RATE_INSTANCES + 1), (12 * 3600 + 60 * second) * 1000,
                                                 -20 + n % 25, (n % 7) / 10, 300 + (n * 37) % 2000, "#",
                                                 "CQ %s FN%02d" % (call, n % 100)))
            pinger = run.processes.start("wm-stub ping", [run.args.wm, "ping", run.window, "--interval-ms",
                                                          str(RATE_PING_INTERVAL_MS)], run.env, stdout=subprocess.PIPE)
            time.sleep(0.5)
            drops_before = udp_drops(fixture.wsjtx_port)
            cpu_before = cpu_seconds(pid)
            took = send_at_rate(sockets, fixture.wsjtx_port, datagrams, rate)
            cpu = (cpu_seconds(pid) - cpu_before) / took
            pinger.send_signal(signal.SIGTERM)
            try:
                ping = ping_figures(pinger.communicate(timeout=STEP_TIMEOUT)[0].decode(errors="replace"))
            except subprocess.TimeoutExpired:
                pinger.kill()
                ping = None
            # What is still queued is taken once the program catches up; only what was dropped is lost.
            time.sleep(RATE_SETTLE_SECONDS)
            dropped = (udp_drops(fixture.wsjtx_port) or 0) - (drops_before or 0)
            taken = count - dropped
            run.require(run.program.poll() is None, "the program still runs after %d CQ decodes a second" % rate)
            figures.append((rate, cpu, ping, taken, count))
            log("rates: %d CQ decodes a second for %.1f s: CPU %.0f %% of one core, GUI ping worst %s ms (median "
                "%s ms), %d of %d datagrams taken (%.1f %%), VmRSS %d KiB"
                % (rate, took, 100 * cpu, "%.1f" % ping["worst_ms"] if ping else "?",
                   "%.1f" % ping["median_ms"] if ping else "?", taken, count, 100.0 * taken / count, vm_rss_kib(pid)))
        run.check(all(p is not None and p["pings"] > 0 for _, _, p, _, _ in figures),
                  "wm-stub measured _NET_WM_PING round trips at every rate")
        check_cat_answers(run, "the rates")
        log("rates figures: " + "; ".join(
            "%d/s: CPU %.0f %%, ping worst %s ms, taken %.1f %%"
            % (rate, 100 * cpu, "%.1f" % p["worst_ms"] if p else "?", 100.0 * taken / count)
            for rate, cpu, p, taken, count in figures))
    finally:
        for s in sockets:
            s.close()


def clear_datagram(instance):
    return _wsjtx_header(3) + _wsjtx_text(instance)


def close_datagram(instance):
    return _wsjtx_header(6) + _wsjtx_text(instance)


class WindowPixels:
    """The main window's pixels as the X server holds them (XGetImage through import), and the same window
    after it has painted itself anew: a resize by a pixel and back makes every widget paint again."""

    def __init__(self, run, workdir):
        self.run = run
        self.screen = run.screen
        self.workdir = workdir

    def settled(self):
        """The window once two reads SCREEN_QUIET seconds apart are the same: whatever was due is painted."""
        return self.screen.settled_screenshot(STEP_TIMEOUT, self.run.window, SCREEN_QUIET)

    def size(self):
        result = self.screen.run("xdotool", "getwindowgeometry", "--shell", self.run.window)
        values = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def repainted(self):
        width, height = self.size()
        self.screen.run("xdotool", "windowsize", "--sync", self.run.window, str(width + 1), str(height))
        time.sleep(0.3)
        self.screen.run("xdotool", "windowsize", "--sync", self.run.window, str(width), str(height))
        return self.settled()

    def save_png(self, shot, name):
        width, height, pixels = shot
        ppm = os.path.join(self.workdir, name + ".ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
        png = os.path.join(self.workdir, name + ".png")
        self.screen.run("convert", ppm, png, timeout=60)
        os.remove(ppm)
        return png


def differing_pixels(a, b):
    if a == b:
        return 0
    if a[0] != b[0] or a[1] != b[1]:
        return a[0] * a[1]
    pa, pb = a[2], b[2]
    return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])


def run_screen(run):
    """Bursts of CQ decodes from two WSJT-X instances, the operator scrolling, selecting and changing the font,
    rows leaving with an instance's Clear and Close: after each, the window as the X server holds it must be
    the window painted anew."""
    shown = {"Show " + c: True for c in ("Entity", "CQ", "ITU", "State", "IOTA", "Grid")}
    shown.update({"Bold": None, "Font Size": None, "Log level": "Info"})
    run.start_program(settings_changes=shown)
    fixture = run.fixture
    pixels = WindowPixels(run, run.workdir)
    instances = ("SCREEN-1", "SCREEN-2", "SCREEN-3")
    sockets = {}
    target = ("127.0.0.1", fixture.wsjtx_port)
    clock = {"period": 0, "n": 0}
    try:
        for instance in instances:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.1", 0))
            sockets[instance] = s
            s.sendto(heartbeat_datagram(instance), target)
            s.sendto(status_datagram(instance, DIAL_HZ, "JT65"), target)
        time.sleep(1)

        def cqs(count, rate, among=instances):
            """'count' CQs of new stations at 'rate' a second, round the instances; each burst is a new period."""
            clock["period"] += 1
            calls = rate_calls(clock["n"], count)
            for k, call in enumerate(calls):
                n = clock["n"] + k
                instance = among[k % len(among)]
                sockets[instance].sendto(decode_datagram(instance, (12 * 3600 + 15 * clock["period"]) * 1000,
                                                         -20 + n % 25, (n % 7) / 10, 300 + (n * 37) % 2000, "#",
                                                         "CQ %s FN%02d" % (call, n % 100)), target)
                time.sleep(1.0 / rate)
            clock["n"] += count

        def table_point():
            width, height = pixels.size()
            return width // 2, height // 2

        def scroll(up, clicks):
            x, y = table_point()
            run.screen.wheel(x, y, up, clicks)

        def select_row():
            x, y = table_point()
            run.screen.run("xdotool", "mousemove", "--window", run.window, str(x), str(y), "click", "1")

        def font_step(bigger):
            run.screen.run("xdotool", "key", "--window", run.window, "ctrl+plus" if bigger else "ctrl+minus")

        def send(instance, datagram):
            sockets[instance].sendto(datagram, target)

        steps = [
            ("60 CQs at 20 a second", lambda: cqs(60, 20)),
            ("20 more", lambda: cqs(20, 20)),
            ("20 at one every 0.3 s", lambda: cqs(20, 1 / 0.3)),
            ("3 CQs 3 s apart", lambda: cqs(3, 1 / 3)),
            ("40 at 50 a second", lambda: cqs(40, 50)),
            ("25 while the operator has scrolled up", lambda: (scroll(True, 8), time.sleep(0.5), cqs(25, 20))),
            ("25 after scrolling back to the end", lambda: (scroll(False, 60), time.sleep(0.5), cqs(25, 20))),
            ("a row selected, then 30 at 50 a second", lambda: (select_row(), time.sleep(0.5), cqs(30, 50))),
            ("one instance clears its rows among those shown", lambda: send("SCREEN-2", clear_datagram("SCREEN-2"))),
            ("30 from two instances, then the third closes",
             lambda: (cqs(30, 50, instances[:1] + instances[2:]), send("SCREEN-3", close_datagram("SCREEN-3")))),
            ("a bigger font, then 30 at 20 a second", lambda: (font_step(True), font_step(True), cqs(30, 20))),
            ("scrolled up, an instance's rows above those shown leave",
             lambda: (scroll(True, 3), time.sleep(0.5), send("SCREEN-1", clear_datagram("SCREEN-1")))),
            ("a smaller font, then 30 at 50 a second", lambda: (font_step(False), cqs(30, 50, instances[1:2]))),
        ]
        for number, (what, act) in enumerate(steps, 1):
            run.still_running()
            act()
            shown_now = pixels.settled()
            fresh = pixels.repainted()
            differ = differing_pixels(shown_now, fresh)
            if run.args.keep and not differ:
                log("step %d: the window, %s" % (number, pixels.save_png(shown_now, "step%02d" % number)))
            if differ:
                held = pixels.save_png(shown_now, "step%02d-held" % number)
                painted = pixels.save_png(fresh, "step%02d-fresh" % number)
                log("step %d: the X server held %s, a fresh paint shows %s" % (number, held, painted))
            run.check(differ == 0, "after %s the window on screen is the window painted anew (%d pixels differ)"
                      % (what, differ))
    finally:
        for s in sockets.values():
            s.close()


def marked_processes(mark):
    """Pids of the processes (the program's children and theirs) whose environment holds the mark."""
    needle = ("%s=%s" % (CHILD_MARK, mark)).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass  # gone meanwhile, or not ours
    return found


def keep_program_busy(run, stand_in):
    """CQ decodes whose call-book look-ups hang, a QSO whose script hangs, and a CAT client whose CmdTX
    script hangs, so that the end has a keyed connection to switch off as well; returns the CAT client (to
    be closed after the end) once all three are under way in the program."""
    fixture = run.fixture
    lookups_before = stand_in.requests()
    scripts_before = len(fixture.recorded_scripts())
    script = ["id QUIT", "heartbeat", "status %d JT65" % DIAL_HZ]
    for k in range(QUIT_CQS):
        script.append("decode 1300 -%d 0.1 %d # CQ K%dQT%s FN42" % (k + 1, 500 + 50 * k, k % 10, "ABCDEFGHIJKL"[k]))
    script.append("qso K1ABC FN42 %d JT65 -05 -11 100 20261217 1301 Ann" % DIAL_HZ)
    SimRun(run.processes, run.args.sim, fixture.wsjtx_port, "\n".join(script) + "\n", run.env, "wsjtx-sim quit")
    run.require(wait_until(lambda: stand_in.requests() > lookups_before, STEP_TIMEOUT),
                "the call book is asked (and holds its answer)")
    run.require(wait_until(lambda: len(fixture.recorded_scripts()) > scripts_before, STEP_TIMEOUT),
                "the QSO script is started (and hangs)")
    run.require(bool(marked_processes(run.child_mark)), "the hanging QSO script runs as a child of the program")
    scripts_before = len(fixture.recorded_scripts())
    cat = CatClient(fixture.listen_port)
    cat.send(cat_command("CmdTX"))
    run.require(wait_until(lambda: len(fixture.recorded_scripts()) > scripts_before, STEP_TIMEOUT),
                "the CAT client's CmdTX script is started (and hangs)")
    time.sleep(1)  # every CQ listed, its look-up queued or asked
    run.still_running()
    return cat


def check_quit(run, how, started):
    """The program, asked to end at 'started' by 'how', ends within the bound, cleanly, leaving no child."""
    program = run.program
    try:
        program.wait(timeout=QUIT_LINGER_LIMIT)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    took = time.monotonic() - started
    log("quit by %s: the program ended %.2f s after it was asked (status %d)" % (how, took, program.returncode))
    run.check(took <= QUIT_BOUND, "after %s while work hangs, the program ends within %.0f s (%.2f s)"
              % (how, QUIT_BOUND, took))
    run.check(program.returncode == 0, "after %s the exit status is 0 (%d)" % (how, program.returncode))
    left = wait_until(lambda: not marked_processes(run.child_mark), 1.0) or marked_processes(run.child_mark)
    run.check(left is True, "after %s no child of the program is left (%s)" % (how, left))
    for pid in marked_processes(run.child_mark):
        os.kill(pid, signal.SIGKILL)
    try:
        with open(run.fixture.settings_file, "rb") as f:
            settings = plistlib.load(f)
    except (OSError, plistlib.InvalidFileException) as error:
        settings = {"error": str(error)}
    run.check(settings.get("Logger") == "RUMlog" and isinstance(settings.get("NSTableView Columns CQ table"), list),
              "after %s the settings file holds the settings and the column layout" % how)
    run.program = None


def run_quit(run):
    """The window's close, then SIGTERM, each while call-book requests and a QSO script hang."""
    stand_in = CallBookStandIn(None)
    try:
        hung_scripts = {"OSASCRIPT_STUB_SLEEP": "600"}
        run.start_program(call_book=stand_in.url, program_env=hung_scripts)
        cat = keep_program_busy(run, stand_in)
        started = time.monotonic()
        result = subprocess.run([run.args.wm, "close", run.window], env=run.env, timeout=STEP_TIMEOUT)
        run.require(result.returncode == 0, "wm-stub asked the main window to close")
        check_quit(run, "closing the main window", started)
        cat.close()

        # The layout must be written again: SIGTERM has to keep it too.
        with open(run.fixture.settings_file, "rb") as f:
            settings = plistlib.load(f)
        settings.pop("NSTableView Columns CQ table", None)
        with open(run.fixture.settings_file, "wb") as f:
            plistlib.dump(settings, f, fmt=plistlib.FMT_XML)
        run.launch_program(hung_scripts)
        cat = keep_program_busy(run, stand_in)
        started = time.monotonic()
        run.program.send_signal(signal.SIGTERM)
        check_quit(run, "SIGTERM", started)
        cat.close()
    finally:
        stand_in.close()


def run_files(run):
    """The start-up clean-up beside the settings file, seen from outside the program."""
    left = {}

    def place(fixture):
        with open(fixture.settings_file, "rb") as f:
            settings = f.read()

        def make(suffix, text):
            with open(fixture.settings_file + suffix, "wb") as f:
                f.write(text)
            left[suffix] = text

        for suffix in OPERATORS_COPIES + EARLIER_TEMPORARIES:
            make(suffix, settings)
        # What a write killed half way leaves: the first part of a new settings file.
        make(OWN_TEMPORARY + "0123456789abcdef", settings[:len(settings) // 2])
        made = time.monotonic()
        log("waiting %.0f s for %s to be old enough" % (STALE_AFTER, OWN_TEMPORARY + "0123456789abcdef"))
        time.sleep(max(0.0, made + STALE_AFTER + 2.0 - time.monotonic()))
        # One a write of another copy of the program is making now.
        make(OWN_TEMPORARY + "fedcba9876543210", settings[:len(settings) // 3])

    run.start_program(before_launch=place)
    settings_file = run.fixture.settings_file
    stale = OWN_TEMPORARY + "0123456789abcdef"
    run.check(not os.path.exists(settings_file + stale), "the temporary file of a write a minute before is removed")
    for suffix, text in sorted(left.items()):
        if suffix == stale:
            continue
        try:
            with open(settings_file + suffix, "rb") as f:
                same = f.read() == text
        except FileNotFoundError:
            same = False
        run.check(same, "%s beside the settings file is as it was" % suffix)
    said = wait_until(lambda: [line for line in run.fixture.log_lines()
                               if "Removed 1 temporary settings file(s)" in line], STEP_TIMEOUT)
    run.check(len(said) == 1 and " INFO " in said[0],
              "the log file says once, at Info, that one temporary settings file was removed: %s" % said)
    run.still_running()


def _interrupt(*_):
    raise KeyboardInterrupt()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["e2e", "soak", "rates", "quit", "files", "screen"])
    parser.add_argument("--program", required=True, help="the quellmark executable")
    parser.add_argument("--sim", required=True, help="the wsjtx-sim executable")
    parser.add_argument("--osascript", required=True, help="the recording osascript stand-in")
    parser.add_argument("--wm", help="the wm-stub tool (soak and quit)")
    parser.add_argument("--sanitize", default="OFF", help="ON in a sanitizer build (the soak is skipped there)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder (screenshots, log)")
    args = parser.parse_args()

    if not shutil.which("Xvfb"):
        log("SKIPPED: Xvfb is not installed")
        return 0
    if args.mode in ("soak", "rates") and args.sanitize.upper() in ("ON", "1", "TRUE", "YES"):
        log("SKIPPED: the %s runs only in the plain build" % args.mode)
        return 0
    needed = ["import", "xdotool"]
    if args.mode in ("soak", "quit"):
        needed += ["dbus-daemon", "gnome-keyring-daemon", "secret-tool"]
    if args.mode in ("soak", "rates", "quit"):
        if not args.wm:
            log("FAIL: --wm (the wm-stub tool) is needed for the %s" % args.mode)
            return 1
    for tool in needed:
        if not shutil.which(tool):
            log("FAIL: %s is needed and not installed" % tool)
            return 1

    workdir = tempfile.mkdtemp(prefix="quellmark-%s-" % args.mode)
    run = Run(args, workdir)
    # A CTest time-out or an interrupt still runs the clean-up below.
    signal.signal(signal.SIGTERM, _interrupt)
    try:
        {"e2e": run_e2e, "soak": run_soak, "rates": run_rates, "quit": run_quit, "files": run_files,
         "screen": run_screen}[args.mode](run)
    except Failure:
        pass  # already reported
    except (OSError, subprocess.SubprocessError) as error:
        run.check(False, "the run could not go on: %s" % error)
    except KeyboardInterrupt:
        run.check(False, "interrupted")
    finally:
        run.finish()
        if args.keep or run.failures:
            log("files of this run: %s" % workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)
    if run.failures:
        log("%d check(s) failed" % len(run.failures))
        return 1
    log("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
