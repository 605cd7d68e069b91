#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# skipping those already there.
set -euo pipefail
pkgs=(build-essential cmake pkg-config clang-format
      libsqlite3-dev
      qt6-base-dev qt6-base-dev-tools qt6-tools-dev libgl-dev
      mdbtools-dev libglib2.0-dev libstb-dev
      libxml2-dev libzip-dev
      libreoffice-writer-nogui python3-uno poppler-utils zip unzip
      qt6-webengine-dev
      libavahi-client-dev libcups2-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      chromium chromium-driver python3-selenium
      btrfs-progs
      libx11-dev xvfb openbox xdotool)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
