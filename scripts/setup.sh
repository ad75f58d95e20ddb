#!/usr/bin/env bash
# Installs what the build, the viewer and the tests need on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libx11-dev
  # GNOME's file chooser for the Open and Save As dialogs, through Qt's GTK theme
  qt6-gtk-platformtheme
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils imagemagick
  # Qt's Wayland platform, and a Wayland compositor for the end-to-end tests on it
  qt6-wayland weston
  fonts-dejavu-core
  clang libclang-rt-14-dev
  desktop-file-utils dpkg-dev file lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Nothing to install them with: say what is missing and how, and stop
    # before anything is built.
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages: ${missing[*]}; install them as root with" \
           "'apt-get install --no-install-recommends ${missing[*]}' (or run this again as a user with sudo)" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  # sudo clears the environment: the frontend is set on the far side of it.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
