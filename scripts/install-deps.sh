#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; skips what is there.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"
packages=(cmake g++ lld ccache qt6-base-dev qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite
          libqt6sql6-psql libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl sqlite3 iproute2
          postgresql curl apache2-utils wrk sslscan python3 clang-format
          xvfb xdotool x11-utils imagemagick zbar-tools fonts-dejavu-core)
install_missing_packages "${packages[@]}"
