#!/usr/bin/env bash
# Installs the Debian packages Arvale needs to build, test and run, when any is missing.
# Every tool the scripts call is here, so a fresh Debian 12 base system needs nothing else
# (scripts/fresh-check.sh checks that): `file` is what CPack's Debian generator runs on each
# installed file, dpkg-dev, desktop-file-utils, appstream and groff-base check the package,
# poppler-utils reads the printed reports back, xvfb and xauth give a display to a check that wants one.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev
  fonts-liberation poppler-utils
  python3-numpy
  xvfb xauth
  chromium chromium-driver python3-selenium
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils appstream groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "deps: these packages are missing and sudo is not installed; run this as root once" \
        "(su -c 'bash scripts/deps.sh') or install them: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
