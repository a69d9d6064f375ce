#!/usr/bin/env bash
# Runs a command with a chosen set of fonts, so that the tests can be run as they run on other desktops.
#
#   tests/support/with-fonts.sh dejavu|project|urw COMMAND [ARG...]
#
#   dejavu   DejaVu alone: "Helvetica" falls back to DejaVu Sans
#   project  the fonts scripts/install-deps.sh installs (DejaVu, Liberation): "Helvetica" is Liberation Sans
#   urw      project + the URW base-35 Type1 fonts that ghostscript and many desktops bring, with their fontconfig
#            rules: "Helvetica" is Nimbus Sans. The package is fetched with apt-get download and unpacked,
#            never installed.
#
# The command gets a FONTCONFIG_FILE naming those font folders alone (the system's rules kept, the user's own
# font folders left out) and a font cache of its own. Everything goes under $QUELLMARK_FONT_SETS (default:
# build/font-sets in the source tree). Not run by CTest or CI: the URW set needs a download.
set -euo pipefail

usage() { echo "usage: $0 dejavu|project|urw COMMAND [ARG...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
set_name=$1; shift
root=$(cd "$(dirname "$0")/../.." && pwd)
sets=${QUELLMARK_FONT_SETS:-$root/build/font-sets}
system_fonts=/usr/share/fonts/truetype

dirs=("$system_fonts/dejavu")
rules=() # extra fontconfig rules, each "NAME PATH", NAME ordering it among the system's conf.d
case $set_name in
  dejavu) ;;
  project) dirs+=("$system_fonts/liberation") ;;
  urw)
    dirs+=("$system_fonts/liberation")
    urw=$sets/urw-base35
    if [ ! -d "$urw/usr/share/fonts/type1/urw-base35" ]; then
      mkdir -p "$urw/download"
      out=$(cd "$urw/download" && apt-get download fonts-urw-base35 2>&1) \
        || { echo "with-fonts: apt-get download fonts-urw-base35 failed: $out" >&2; exit 1; }
      dpkg-deb -x "$urw"/download/fonts-urw-base35_*.deb "$urw"
    fi
    dirs+=("$urw/usr/share/fonts/type1/urw-base35")
    # The package's rules are links in its etc/fonts/conf.d to absolute paths on a system that has it.
    for link in "$urw"/etc/fonts/conf.d/*.conf; do
      rules+=("$(basename "$link") $urw/usr/share/fontconfig/conf.avail/$(basename "$(readlink "$link")")")
    done
    ;;
  *) usage ;;
esac
for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || { echo "with-fonts: $dir is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# The user's font folders (50-user, 51-local) would bring whatever this desktop has.
for conf in /etc/fonts/conf.d/*.conf; do
  case $(basename "$conf") in 50-user.conf | 51-local.conf) continue ;; esac
  rules+=("$(basename "$conf") $conf")
done

dir=$sets/$set_name
mkdir -p "$dir/cache"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  for font_dir in "${dirs[@]}"; do echo "  <dir>$font_dir</dir>"; done
  echo "  <cachedir>$dir/cache</cachedir>"
  printf '%s\n' "${rules[@]}" | sort | while read -r _ path; do
    echo "  <include ignore_missing=\"yes\">$path</include>"
  done
  echo '</fontconfig>'
} >"$dir/fonts.conf"

export FONTCONFIG_FILE=$dir/fonts.conf
if command -v fc-match >/dev/null; then
  echo "with-fonts: $set_name: $(fc-list | wc -l) faces; Helvetica is $(fc-match -f '%{family[0]} (%{fontformat})' Helvetica)" >&2
fi
exec "$@"
