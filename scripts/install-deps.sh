#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Quellmark needs.
# Idempotent: packages already present are skipped; apt is only called when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev libqt6opengl6-dev
  libspdlog-dev libfmt-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3
  libcurl4-openssl-dev
  libplist-dev libplist-utils
  libsecret-1-dev gnome-keyring dbus dbus-x11 libsecret-tools
  libgeographiclib-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils xdotool dunst libnotify-bin imagemagick libxcb1-dev
  fonts-dejavu-core fonts-liberation
  clang libclang-rt-14-dev
  python3
  iproute2 util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
