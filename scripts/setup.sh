#!/usr/bin/env bash
# Installs what building, running and testing need, only where it is missing.
# Works as root or through sudo; safe to run again.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qtbase5-dev libqt5charts5-dev libqt5serialport5-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-liberation
  avrdude python3
  dpkg-dev file
  man-db groff-base bash-completion
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo available" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
