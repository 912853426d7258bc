#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Quick when everything is already there: dpkg is asked first, apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  libcurl4-openssl-dev zlib1g-dev libminizip-dev libplist-dev libsqlite3-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  curl aria2 unzip zip nginx-light
  libgtk-4-dev libadwaita-1-dev libwebkitgtk-6.0-dev xvfb xauth fonts-noto-cjk libxtst-dev
  desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
