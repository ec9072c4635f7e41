#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Quick when everything is already present: apt is only called for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev libqt6opengl6-dev
  qt6-websockets-dev qt6-httpserver-dev qt6-charts-dev qt6-pdf-dev libqt6pdf6 libqt6pdfwidgets6
  qt6-multimedia-dev qt6-positioning-dev libqt6positioning6-plugins qt6-svg-dev qt6-l10n-tools
  qt6-qpa-plugins libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libssl-dev
  libbenchmark-dev
  # (qt6-charts-dev above: only the bar-chart benchmark, which sets the old Qt Charts chart beside ours)
  xvfb xauth fonts-dejavu-core fonts-material-design-icons-iconfont
  dbus dbus-x11 gnome-keyring libsecret-1-0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
