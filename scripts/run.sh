#!/usr/bin/env bash
# Installs, builds, prepares data/ (settings, SQLite database settings, a self-made
# certificate) on first use, and runs the server in the console on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
mkdir -p data
if [ ! -f data/server.crt ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=localhost" \
        -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
        -keyout data/server.key -out data/server.crt 2>/dev/null
    chmod 600 data/server.key
fi
if [ ! -f data/VellartServer.ini ]; then
    cat > data/VellartServer.ini <<'INI'
[Server]
Name=VellartServer
LogFile=logs/VellartServer.log

[Https]
Enabled=true
Address=127.0.0.1
Port=8443
Certificate=server.crt
PrivateKey=server.key

[Http]
Enabled=false

[Discovery]
Enabled=false

[Database]
ConfigFile=VellartDB.ini
INI
fi
if [ ! -f data/VellartDB.ini ]; then
    cat > data/VellartDB.ini <<'INI'
[Database]
Driver=QSQLITE
DatabaseName=vellart.sqlite
InitializeSchema=true
Required=true
INI
fi
exec build/VellartServer --config data/VellartServer.ini --console
