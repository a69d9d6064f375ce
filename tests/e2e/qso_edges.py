#!/usr/bin/env python3
"""How often the real program writes a QSO at two edges where one can be lost or written twice.

  qso_edges.py --program P [--keep]

failed-then-resent: the UDP interface on 127.0.0.1; the logging program's script fails (the program
      isn't running), then works; WSJT-X's QSO Logged datagram (the one WSJT-X 2.6.1 sent, from
      tests/fixtures) comes once, and the same datagram again 5 s later. Printed: the QSO scripts run in all
      (one that reaches the log after the failure: 2).
restored-log: the files interface; a QSO that ended 30 s before is logged into wsjtx_log.adi and handed on;
      then wsjtx_log.adi is deleted and a copy of it put back (a backup, a sync tool); later a new QSO is
      logged into the file put back. Printed: the QSO scripts run after the copy was put back (none is
      right), and after the new QSO (one is right).

The program runs with the offscreen platform in a temporary HOME (the end-to-end test's fixture: settings,
a RUMlog installation and its log database). Its osascript is a script made here that records every run
and fails while a flag file exists. A measurement, not a test: nothing is asserted. Every process started
here is stopped at the end; everything talks to 127.0.0.1 only.
"""

import argparse
import datetime
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quellmark_e2e as e2e  # noqa: E402  (the fixture and the process handling)

STARTUP_TIMEOUT = 60.0
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "wsjtx-2.6.1")

OSASCRIPT = """#!/bin/sh
# Records the script of every run; fails as a logging program that isn't running while the flag exists.
cat > "$(mktemp "%(runs)s/run.XXXXXX")"
if [ -e "%(flag)s" ]; then
    echo "execution error: RUMlog got an error: Application isn't running. (-600)" >&2
    exit 1
fi
exit 0
"""


def qso_scripts(runs):
    count = 0
    for name in os.listdir(runs):
        with open(os.path.join(runs, name), encoding="utf-8", errors="replace") as f:
            count += "make new qso" in f.read()
    return count


def adif_record(call, end):
    start = end - datetime.timedelta(seconds=60)

    def field(name, value):
        return "<%s:%d>%s " % (name, len(value), value)

    return (field("call", call) + field("gridsquare", "FN42") + field("mode", "FT8")
            + field("qso_date", start.strftime("%Y%m%d")) + field("time_on", start.strftime("%H%M%S"))
            + field("qso_date_off", end.strftime("%Y%m%d")) + field("time_off", end.strftime("%H%M%S"))
            + field("band", "20m") + field("freq", "14.075") + "<eor>\n")


class Program:
    def __init__(self, args, workdir, settings):
        self.workdir = workdir
        self.processes = e2e.Processes()
        self.runs = os.path.join(workdir, "osascript-runs")
        self.flag = os.path.join(workdir, "logging-program-not-running")
        os.makedirs(self.runs, exist_ok=True)
        osascript = os.path.join(workdir, "osascript")
        with open(osascript, "w") as f:
            f.write(OSASCRIPT % {"runs": self.runs, "flag": self.flag})
        os.chmod(osascript, 0o755)
        args.osascript = osascript
        self.wsjtx_port = e2e.free_port(socket.SOCK_DGRAM)
        self.fixture = e2e.Fixture(workdir, args, self.wsjtx_port, e2e.free_port(socket.SOCK_STREAM),
                                   settings_changes=dict(settings, **{"Log level": "Info"}))
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.fixture.environment)
        env["QT_QPA_PLATFORM"] = "offscreen"
        self.process = self.processes.start("quellmark", [args.program], env, stderr=subprocess.DEVNULL)

    def scripts(self):
        return qso_scripts(self.runs)

    def wait_for_scripts(self, count, timeout=30.0):
        e2e.wait_until(lambda: self.scripts() >= count, timeout, interval=0.1)
        time.sleep(2)  # room for one too many
        return self.scripts()

    def stop(self):
        self.processes.stop_all()


def failed_then_resent(args, workdir):
    program = Program(args, workdir, {})
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        if not e2e.wait_until(lambda: e2e.udp_drops(program.wsjtx_port) is not None, STARTUP_TIMEOUT, 0.2):
            raise e2e.Failure("the program did not start listening on port %d" % program.wsjtx_port)
        with open(os.path.join(FIXTURES, "qso-logged.hex")) as f:
            datagram = bytes.fromhex("".join(f.read().split()))
        sender.bind(("127.0.0.1", 0))
        open(program.flag, "w").close()
        sender.sendto(datagram, ("127.0.0.1", program.wsjtx_port))
        first = program.wait_for_scripts(1)
        os.remove(program.flag)
        time.sleep(5)
        sender.sendto(datagram, ("127.0.0.1", program.wsjtx_port))
        total = program.wait_for_scripts(2)
        e2e.log("failed-then-resent: QSO scripts after the failing write %d, in all %d" % (first, total))
    finally:
        sender.close()
        program.stop()


def restored_log(args, workdir):
    folder = os.path.join(workdir, "WSJT-X")
    os.makedirs(folder)
    all_txt, adif_log = os.path.join(folder, "ALL.TXT"), os.path.join(folder, "wsjtx_log.adi")
    with open(all_txt, "w") as f:
        f.write("\n")
    with open(adif_log, "w") as f:
        f.write("WSJT-X ADIF Export<eoh>\n")
    program = Program(args, workdir, {"WSJTX interface": 0, "WSJTX directory": folder})
    try:
        # The watch begins at start-up, which leaves no mark at this log level: time enough for it.
        e2e.wait_until(lambda: os.path.exists(program.fixture.log_file), STARTUP_TIMEOUT, 0.2)
        time.sleep(3)
        now = datetime.datetime.now(datetime.timezone.utc)
        with open(adif_log, "a") as f:
            f.write(adif_record("K1ABC", now - datetime.timedelta(seconds=30)))
        handed_on = program.wait_for_scripts(1)
        backup = os.path.join(workdir, "wsjtx_log.adi.backup")
        shutil.copyfile(adif_log, backup)
        os.remove(adif_log)
        time.sleep(1)
        os.rename(backup, adif_log)
        time.sleep(5)
        after_restore = program.scripts() - handed_on
        with open(adif_log, "a") as f:
            f.write(adif_record("K2NEW", datetime.datetime.now(datetime.timezone.utc)))
        after_new = program.wait_for_scripts(handed_on + after_restore + 1) - handed_on - after_restore
        e2e.log("restored-log: QSO scripts before the restore %d, after the copy was put back %d, after a new "
                "QSO %d" % (handed_on, after_restore, after_new))
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the quellmark executable")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    status = 0
    for name, case in (("failed-then-resent", failed_then_resent), ("restored-log", restored_log)):
        workdir = tempfile.mkdtemp(prefix="quellmark-%s-" % name)
        try:
            case(args, workdir)
        except e2e.Failure as failure:
            e2e.log("FAIL: %s: %s" % (name, failure))
            status = 1
        finally:
            if args.keep:
                e2e.log("kept " + workdir)
            else:
                shutil.rmtree(workdir, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
