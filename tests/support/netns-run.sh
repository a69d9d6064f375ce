#!/usr/bin/env bash
# Runs a command inside a private network namespace made for it, so that what the command sends to a
# multicast group, and the membership reports the kernel sends when it joins one, never reach this machine's
# own interfaces. Inside: the loopback interface up, and a veth pair standing for a network card:
# qm-card (10.203.0.1/24, this computer's address on the "network") and its far end qm-wire (no address).
# The command finds the card's name in QUELLMARK_TEST_NETNS.
#
# Where no namespace can be made (no unshare or ip, no permission), the command runs all the same without
# QUELLMARK_TEST_NETNS, and the tests that need the namespace skip; the reason is printed here.
set -u

export QUELLMARK_TEST_NETNS_CARD_ADDRESS=10.203.0.1

if [ "${QUELLMARK_TEST_NETNS_INSIDE:-}" = 1 ]; then
  unset QUELLMARK_TEST_NETNS_INSIDE
  if why=$( { ip link set lo up &&
              ip link add qm-card type veth peer name qm-wire &&
              ip addr add "$QUELLMARK_TEST_NETNS_CARD_ADDRESS/24" dev qm-card &&
              ip link set qm-card up &&
              ip link set qm-wire up; } 2>&1 ); then
    export QUELLMARK_TEST_NETNS=qm-card
  else
    echo "netns-run: the private network namespace could not be set up ($why): the tests that need it are skipped" >&2
    unset QUELLMARK_TEST_NETNS
  fi
  exec "$@"
fi

unset QUELLMARK_TEST_NETNS
if ! command -v unshare >/dev/null 2>&1; then
  why="unshare is missing (util-linux)"
elif ! command -v ip >/dev/null 2>&1; then
  why="ip is missing (iproute2)"
else
  # Without root, a user namespace of our own gives the rights inside the new network namespace.
  if [ "$(id -u)" -eq 0 ]; then flags=-n; else flags=-rn; fi
  if why=$(unshare "$flags" true 2>&1); then
    QUELLMARK_TEST_NETNS_INSIDE=1 exec unshare "$flags" "$0" "$@"
  fi
  why="unshare $flags failed: $why"
fi
echo "netns-run: no private network namespace ($why): the tests that need it are skipped" >&2
exec "$@"
