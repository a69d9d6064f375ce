#!/usr/bin/env python3
"""How many window closes the real program loses, on a busy machine and on an idle one.

  close_under_load.py --program P --wm W [--runs N] [--load K] [--cpus LIST] [--latest S] [--linger S]
                      [--as-e2e] [--display-per-start] [--qt-events] [--seed N] [--keep]

Starts the program N times (default 30) under Xvfb with no window manager, each time in a fresh temporary
HOME (the end-to-end test's fixture: settings that let no alert hold up the start, a RUMlog installation and
its log database, no session bus). Once its main window is mapped (the one visible window whose title starts
with "Quellmark"), a random wait of 0 to --latest seconds (default 1.5) follows, then wm-stub sends that
window one WM_DELETE_WINDOW, as a window manager's close button does. The close is lost when the process
still runs --linger seconds (default 5) after it.

For a lost close the script then looks where it went, and prints what it finds:
  - the window it was sent to (xwininfo: its title, size and whether it is still mapped) and the visible
    "Quellmark" windows now;
  - with gdb installed, the backtrace of every thread (kept in the start's folder with --keep);
  - a property change on the window it was sent to: an X event that wakes the program without asking
    anything of it. Should the program end then, the close had reached it and waited unseen in its event
    queue; should it not, the close was dropped (or never reached it). A second close follows; then SIGTERM.

--load K runs K busy loops (`sh -c 'while :; do :; done'`, default 10; 0 for none) throughout; --cpus runs
the loops and the program on those CPUs only (taskset), for a harder squeeze. --as-e2e moves and sizes the
window and waits for the CAT server before the wait, as the end-to-end test's launch does. --display-per-start
starts a new Xvfb for each start instead of one for all. --qt-events has the program log Qt's window-system
events (qt.qpa.events) to its standard error, kept in the start's folder with --keep.

Prints a line per start and at the end "lost L of N". A measurement, not a test: nothing is asserted; the exit
status is 0 unless the measurement itself could not run. Every process it starts (the loads included) is
stopped when it ends, however it ends. Talks to no network.
"""

import argparse
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quellmark_e2e as e2e  # noqa: E402  (the fixture, the display and the process handling)

STARTUP_TIMEOUT = 60.0


def pinned(args, command):
    return (["taskset", "-c", args.cpus] if args.cpus else []) + command


def ended_within(program, seconds):
    try:
        program.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def where_the_close_went(args, screen, program, window, workdir):
    """Looks at a program that did not end on the close; returns lines for the report."""
    lines = []
    info = screen.run("xwininfo", "-id", window).stdout
    facts = [line.strip() for line in info.splitlines()
             if "xwininfo:" in line or "Map State" in line or line.strip().startswith(("Width", "Height"))]
    lines.append("the close went to " + "; ".join(facts))
    lines.append("visible Quellmark windows now: %s" % (screen.run(
        "xdotool", "search", "--onlyvisible", "--name", "^Quellmark").stdout.split() or "none"))
    if shutil.which("gdb"):
        trace = os.path.join(workdir, "backtrace.txt")
        with open(trace, "w") as f:
            subprocess.run(["gdb", "-q", "-batch", "-p", str(program.pid), "-ex", "thread apply all bt 30"],
                           stdout=f, stderr=subprocess.STDOUT, timeout=120)
        with open(trace, errors="replace") as f:
            text = f.read()
        main = text.split("\nThread ")[-1] if "\nThread " in text else text
        frames = [line.split(" in ")[-1].split(" (")[0].strip() or "??" for line in main.splitlines()
                  if line.startswith("#")]
        lines.append("main thread: %s" % " <- ".join(frames[:8]))
    if args.qt_events:
        with open(os.path.join(workdir, "program-stderr.txt"), errors="replace") as f:
            lines.append("XCB_CLIENT_MESSAGE lines in the Qt log: %d" % f.read().count("XCB_CLIENT_MESSAGE"))
    screen.run("xprop", "-id", window, "-f", "_QUELLMARK_NUDGE", "32c", "-set", "_QUELLMARK_NUDGE", "1")
    if ended_within(program, args.linger):
        lines.append("it ended after a property change on the window: the close had waited in its event queue")
        return lines
    lines.append("a property change on the window did not end it: the close was dropped or never reached it")
    subprocess.run([args.wm, "close", window], env=screen.env, timeout=30)
    lines.append("a second close %s" % ("ended it" if ended_within(program, args.linger) else "did not end it"))
    return lines


def one_start(args, display_env, index, rng):
    workdir = tempfile.mkdtemp(prefix="quellmark-close-%02d-" % index)
    processes = e2e.Processes()
    lost = None
    try:
        fixture = e2e.Fixture(workdir, args, e2e.free_port(socket.SOCK_DGRAM), e2e.free_port(socket.SOCK_STREAM))
        env = dict(display_env)
        env.update(fixture.environment)
        if args.qt_events:
            env["QT_LOGGING_RULES"] = "qt.qpa.events=true"
        screen = e2e.Screen(env, workdir)
        with open(os.path.join(workdir, "program-stderr.txt"), "wb") as stderr:
            program = processes.start("quellmark", pinned(args, [args.program]), env, stderr=stderr)
        window = e2e.wait_until(lambda: program.poll() is not None or screen.main_window(), STARTUP_TIMEOUT,
                                interval=0.05)
        if program.poll() is not None or not window:
            e2e.log("start %2d: no main window (%s)" % (index, "the program exited with %s" % program.returncode
                                                        if program.poll() is not None else "time-out"))
            return None
        if args.as_e2e:
            screen.place(window)
            e2e.wait_until(lambda: e2e.tcp_listens(fixture.listen_port), STARTUP_TIMEOUT)
        delay = rng.uniform(0.0, args.latest)
        time.sleep(delay)
        sent = subprocess.run([args.wm, "close", window], env=env, timeout=30).returncode == 0
        closed_at = time.monotonic()
        lost = not ended_within(program, args.linger)
        e2e.log("start %2d: close %.2f s after the window was mapped%s: %s"
                % (index, delay, "" if sent else " (wm-stub failed)",
                   "LOST: still running %.0f s later" % args.linger if lost
                   else "ended %.2f s later, status %d" % (time.monotonic() - closed_at, program.returncode)))
        if lost:
            for line in where_the_close_went(args, screen, program, window, workdir):
                e2e.log("          " + line)
            if args.keep:
                e2e.log("          its files: " + workdir)
        return lost
    finally:
        processes.stop_all()
        if not (args.keep and lost):
            shutil.rmtree(workdir, ignore_errors=True)


def _interrupt(*_):
    raise KeyboardInterrupt()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the quellmark executable")
    parser.add_argument("--wm", required=True, help="the wm-stub tool (build/tests/tools/wm-stub/wm-stub)")
    parser.add_argument("--runs", type=int, default=30, help="starts (default 30)")
    parser.add_argument("--load", type=int, default=10, help="busy loops meanwhile (default 10)")
    parser.add_argument("--cpus", help="run the loops and the program on these CPUs only (taskset -c LIST)")
    parser.add_argument("--latest", type=float, default=1.5, help="latest close after the window is mapped (s)")
    parser.add_argument("--linger", type=float, default=5.0, help="a close is lost when the program runs this long")
    parser.add_argument("--as-e2e", action="store_true", help="place the window, wait for the CAT server first")
    parser.add_argument("--display-per-start", action="store_true", help="a new Xvfb for each start")
    parser.add_argument("--qt-events", action="store_true", help="the program logs qt.qpa.events")
    parser.add_argument("--seed", type=int, help="seed of the random waits")
    parser.add_argument("--keep", action="store_true", help="keep the folders of the starts whose close was lost")
    args = parser.parse_args()
    args.osascript = "/bin/false"  # no QSO is handed on here
    needed = ["Xvfb", "xdotool", "xwininfo", "xprop"] + (["taskset"] if args.cpus else [])
    missing = [tool for tool in needed if not shutil.which(tool)]
    if missing:
        e2e.log("needed and not installed: " + ", ".join(missing))
        return 1

    rng = random.Random(args.seed)
    processes = e2e.Processes()
    signal.signal(signal.SIGTERM, _interrupt)
    results = []
    try:
        base = dict(os.environ)
        base.pop("QT_QPA_PLATFORM", None)
        shared = None if args.display_per_start else e2e.Display(processes, base)
        for k in range(args.load):
            processes.start("busy loop %d" % k, pinned(args, ["sh", "-c", "while :; do :; done"]), base)
        for index in range(1, args.runs + 1):
            own = e2e.Processes()
            try:
                display = shared or e2e.Display(own, base)
                results.append(one_start(args, display.env(base), index, rng))
            finally:
                own.stop_all()
    except KeyboardInterrupt:
        e2e.log("interrupted")
    finally:
        for _, process in processes.started:
            if process.poll() is None:
                process.kill()
                process.wait()
    counted = [lost for lost in results if lost is not None]
    e2e.log("lost %d of %d (load %d%s, close 0-%.1f s after the window was mapped, lost when running %.0f s "
            "after)%s" % (sum(counted), len(counted), args.load, " on CPUs " + args.cpus if args.cpus else "",
                          args.latest, args.linger,
                          "; %d start(s) without a window" % (len(results) - len(counted))
                          if len(counted) < len(results) else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
