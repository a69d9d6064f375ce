#!/usr/bin/env python3
"""Resident memory of the real program under floods of CQ decodes of new calls, with "Notifications for Call"
on and no session bus (DBUS_SESSION_BUS_ADDRESS points at a socket that doesn't exist).

  notification_flood_rss.py --program P [--osascript O] [--floods 6] [--per-flood 10000] [--rate 1000]
                            [--pause 3] [--later 30] [--keep]

The program runs with the offscreen platform in a temporary HOME (the end-to-end test's fixture: settings,
a RUMlog installation and its log database), its UDP interface on 127.0.0.1. One WSJT-X instance, played
by this script, sends a Heartbeat and a Status, then the floods: each one 'per-flood' CQ decodes of calls
not seen before, 'rate' a second, with 'pause' seconds between floods. VmRSS (from /proc/PID/status) is
printed at idle before the first flood, right after the last one (once the program's socket queue is
empty), and 'later' seconds after that; also the datagrams the kernel dropped on the program's socket.

A measurement, not a test: nothing is asserted of the figures. Every process started here is stopped at the
end; everything talks to 127.0.0.1 only.
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quellmark_e2e as e2e  # noqa: E402  (the fixture, the datagrams and the /proc readers)

STARTUP_TIMEOUT = 60.0
INSTANCE = "FLOOD-1"


def queued_bytes(port):
    """Bytes waiting in the receive queue of the UDP socket bound to 127.0.0.1:port, or None."""
    local = "0100007F:%04X" % port
    with open("/proc/net/udp") as f:
        for line in f.read().splitlines()[1:]:
            fields = line.split()
            if len(fields) >= 13 and fields[1] == local:
                return int(fields[4].split(":")[1], 16)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the quellmark executable")
    parser.add_argument("--osascript", default="/nonexistent/osascript", help="the osascript stand-in")
    parser.add_argument("--floods", type=int, default=6)
    parser.add_argument("--per-flood", type=int, default=10000)
    parser.add_argument("--rate", type=int, default=1000, help="CQ decodes a second within a flood")
    parser.add_argument("--pause", type=float, default=3.0, help="seconds between floods")
    parser.add_argument("--later", type=float, default=30.0, help="seconds after the floods for the last sample")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    workdir = tempfile.mkdtemp(prefix="quellmark-flood-")
    processes = e2e.Processes()
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        wsjtx_port = e2e.free_port(socket.SOCK_DGRAM)
        listen_port = e2e.free_port(socket.SOCK_STREAM)
        fixture = e2e.Fixture(workdir, args, wsjtx_port, listen_port, settings_changes={
            "Notifications for Call": True,
            "Log level": "Info",
            "Bold": None,
            "Font Size": None,
        })
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(fixture.environment)
        env["QT_QPA_PLATFORM"] = "offscreen"
        if os.path.exists(fixture.session_bus[len("unix:path="):]):
            raise e2e.Failure("the session bus address must not exist: " + fixture.session_bus)

        program = processes.start("quellmark", [args.program], env, stderr=subprocess.DEVNULL)
        pid = program.pid
        e2e.log("quellmark (pid %d) from %s, WSJT-X port %d, no session bus (%s)"
                % (pid, args.program, wsjtx_port, env["DBUS_SESSION_BUS_ADDRESS"]))
        if not e2e.wait_until(lambda: program.poll() is not None or e2e.udp_drops(wsjtx_port) is not None,
                              STARTUP_TIMEOUT, interval=0.2) or program.poll() is not None:
            raise e2e.Failure("the program did not start listening on port %d" % wsjtx_port)
        sender.bind(("127.0.0.1", 0))
        target = ("127.0.0.1", wsjtx_port)
        sender.sendto(e2e.heartbeat_datagram(INSTANCE), target)
        sender.sendto(e2e.status_datagram(INSTANCE, e2e.DIAL_HZ, "JT65"), target)
        time.sleep(5)
        rss_idle = e2e.vm_rss_kib(pid)
        e2e.log("VmRSS at idle before the floods: %d KiB" % rss_idle)

        drops_before = e2e.udp_drops(wsjtx_port) or 0
        first = 0
        for flood in range(args.floods):
            calls = e2e.rate_calls(first, args.per_flood)
            datagrams = []
            for n, call in enumerate(calls):
                second = (first + n) // args.rate
                datagrams.append(e2e.decode_datagram(
                    INSTANCE, ((12 * 3600 + 60 * second) * 1000) % 86400000, -20 + n % 25, (n % 7) / 10,
                    300 + (n * 37) % 2000, "#", "CQ %s FN%02d" % (call, n % 100)))
            first += args.per_flood
            took = e2e.send_at_rate([sender], wsjtx_port, datagrams, args.rate)
            if program.poll() is not None:
                raise e2e.Failure("the program ended during flood %d" % (flood + 1))
            e2e.log("flood %d: %d CQ decodes of new calls in %.1f s, VmRSS %d KiB"
                    % (flood + 1, len(datagrams), took, e2e.vm_rss_kib(pid)))
            if flood + 1 < args.floods:
                time.sleep(args.pause)

        e2e.wait_until(lambda: queued_bytes(wsjtx_port) == 0, 60.0, interval=0.05)
        rss_after = e2e.vm_rss_kib(pid)
        dropped = (e2e.udp_drops(wsjtx_port) or 0) - drops_before
        sent = args.floods * args.per_flood
        e2e.log("VmRSS right after the floods: %d KiB (%d decodes sent, %d dropped by the kernel)"
                % (rss_after, sent, dropped))
        time.sleep(args.later)
        if program.poll() is not None:
            raise e2e.Failure("the program ended after the floods")
        rss_later = e2e.vm_rss_kib(pid)
        e2e.log("VmRSS %.0f s later: %d KiB" % (args.later, rss_later))
        e2e.log("figures: idle %d KiB, after %d KiB (%+d), %.0f s later %d KiB (%+d from idle)"
                % (rss_idle, rss_after, rss_after - rss_idle, args.later, rss_later, rss_later - rss_idle))
        errors = [line for line in fixture.log_lines() if "notification" in line.lower()]
        e2e.log("log lines about notifications: %d%s" % (len(errors), "".join("\n  " + l for l in errors[:5])))
        return 0
    except e2e.Failure as failure:
        e2e.log("FAIL: %s" % failure)
        return 1
    finally:
        sender.close()
        processes.stop_all()
        if args.keep:
            e2e.log("kept " + workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
