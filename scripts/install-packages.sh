#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those already installed.
# Usage: scripts/install-packages.sh [--app]   (--app adds what the desktop application and its tests
# need: the phone dashboard's tests drive curl and a headless chromium, the screen video's tests ffprobe)
set -euo pipefail

# clang and its runtime libraries build the fuzz targets with libFuzzer; lld links faster than GNU ld.
packages=(build-essential cmake ninja-build git pkg-config locales clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libpugixml-dev libssl-dev
  libcurl4-openssl-dev libzip-dev libudev-dev libasio-dev umockdev libumockdev-dev stress-ng)
if [[ "${1:-}" == "--app" ]]; then
  packages+=(qt6-base-dev qt6-serialport-dev qt6-connectivity-dev libavcodec-dev libavformat-dev libswscale-dev
    libavutil-dev ffmpeg libglib2.0-dev fonts-dejavu-core curl chromium chromium-driver)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
