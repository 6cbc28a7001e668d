#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; skips what is there.
set -euo pipefail
packages=(cmake g++ ccache qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite
          libqt6sql6-psql libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl sqlite3 iproute2
          postgresql
          curl)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
