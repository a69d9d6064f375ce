#!/bin/sh
# Stands in for osascript in tests. It expects the single argument "-" (the script on standard input),
# keeps the script it received and answers as the environment says:
#   OSASCRIPT_STUB_RECORD      file that receives the script (replaced on every run)
#   OSASCRIPT_STUB_RECORD_DIR  folder that receives one new file per run (for overlapping runs)
#   OSASCRIPT_STUB_ANSWER      when set (even empty), printed with a line feed as the script's result;
#                              when unset, nothing is printed (a script without result)
#   OSASCRIPT_STUB_STATUS      exit status; non-zero makes the run fail
#   OSASCRIPT_STUB_ERROR       written with a line feed to standard error, as osascript says why a script failed
#   OSASCRIPT_STUB_SLEEP       seconds to wait before answering
[ "$#" -eq 1 ] && [ "$1" = "-" ] || { echo "osascript-stub: expected the single argument '-'" >&2; exit 64; }
script=$(mktemp) || exit 70
cat > "$script"
if [ -n "$OSASCRIPT_STUB_RECORD" ]; then
    cp "$script" "$OSASCRIPT_STUB_RECORD"
fi
if [ -n "$OSASCRIPT_STUB_RECORD_DIR" ]; then
    cp "$script" "$(mktemp "$OSASCRIPT_STUB_RECORD_DIR/run.XXXXXX")"
fi
rm -f "$script"
if [ -n "$OSASCRIPT_STUB_SLEEP" ]; then
    sleep "$OSASCRIPT_STUB_SLEEP"
fi
if [ "${OSASCRIPT_STUB_ANSWER+set}" = set ]; then
    printf '%s\n' "$OSASCRIPT_STUB_ANSWER"
fi
if [ -n "$OSASCRIPT_STUB_ERROR" ]; then
    printf '%s\n' "$OSASCRIPT_STUB_ERROR" >&2
fi
exit "${OSASCRIPT_STUB_STATUS:-0}"
