#!/usr/bin/env python3
"""Another program writing the settings file, as an editor or sync tool does: reads the file, adds
one key ("outside-N"), writes a new file beside it and renames that over the settings file, at a
fixed rate for a given time. Prints how many keys it wrote.

usage: settings-outside-writer.py <file> <seconds> <writes per second>
"""
import os
import plistlib
import sys
import time


def read(path):
    while True:
        try:
            with open(path, "rb") as f:
                return plistlib.load(f)
        except FileNotFoundError:
            return {}
        except plistlib.InvalidFileException:
            time.sleep(0.001)  # never expected: every writer renames whole files in place


def main():
    path, seconds, rate = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".outside"
    start = time.monotonic()
    written = 0
    while time.monotonic() - start < seconds:
        values = read(path)
        values["outside-%d" % written] = written
        with open(temporary, "wb") as f:
            plistlib.dump(values, f)
        os.rename(temporary, path)
        written += 1
        next_at = start + written / rate
        time.sleep(max(0.0, next_at - time.monotonic()))
    print(written)


if __name__ == "__main__":
    main()
