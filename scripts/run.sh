#!/usr/bin/env bash
# Installs, builds the server (only the program, into build-run/), prepares the data folder
# (settings, SQLite database settings, a self-made certificate) on first use, and runs the
# server in the console.
#
#   scripts/run.sh                   on 127.0.0.1:8443, with its files in data/
#   scripts/run.sh --port PORT       on that port instead (kept in the settings for later runs)
#   scripts/run.sh --data FOLDER     with its files in that folder instead of data/
#   scripts/run.sh --lan             on every IPv4 address of this machine, answering discovery, with
#                                    a certificate that names this machine (made anew when its
#                                    names or addresses changed)
#   scripts/run.sh --add-admin NAME  makes an administrator for the data folder (asks the password),
#                                    then exits
# --port and --data go with any of the others.
set -euo pipefail

usage() {
    echo "usage: scripts/run.sh [--port PORT] [--data FOLDER] [--lan | --add-admin NAME]" >&2
    exit 2
}

lan=false
admin=""
port=""
data=data
data_given=false
while [ $# -gt 0 ]; do
    case $1 in
    --lan) lan=true; shift ;;
    --add-admin) [ $# -ge 2 ] && [ -n "$2" ] || usage; admin=$2; shift 2 ;;
    --port)
        [ $# -ge 2 ] || usage
        # A number from 1 to 65535, written without a leading zero.
        [[ $2 =~ ^[1-9][0-9]{0,4}$ ]] && [ "$2" -le 65535 ] || { echo "scripts/run.sh: no port: $2" >&2; exit 2; }
        port=$2; shift 2 ;;
    --data)
        [ $# -ge 2 ] && [ -n "$2" ] || usage
        # Named from where the script was started; the script itself works from the checkout.
        data=$(realpath -m -- "$2"); data_given=true; shift 2 ;;
    *) usage ;;
    esac
done
if $lan && [ -n "$admin" ]; then
    usage
fi
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Its own folder without the tests: a build of everything takes many times as long, and
# build/ keeps whatever scripts/build.sh configured there.
# Optimised without debug tables: the program to run, built as fast as it can be.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DVELLART_BUILD_TESTS=OFF
cmake --build build-run --target VellartServer -j"$(nproc)"
program=build-run/VellartServer

# Sets KEY=VALUE in [SECTION] of an INI file, adding the key or the section when missing.
set_ini_value() {
    local file=$1 section=$2 key=$3 value=$4
    awk -v section="[$section]" -v key="$key" -v value="$value" '
        function add() { print key "=" value; done = 1 }
        { line = $0; gsub(/^[ \t]+|[ \t\r]+$/, "", line) }
        line ~ /^\[/ { if (inside && !done) add(); inside = (line == section) }
        inside && line ~ "^" key "[ \t]*=" { if (!done) add(); next }
        { print }
        END { if (!done) { if (!inside) print "\n" section; add() } }
    ' "$file" > "$file.new"
    mv "$file.new" "$file"
}

# The names a certificate for this machine must carry: loopback always, and with --lan the
# host name and the machine's current addresses.
certificate_names() {
    local names="DNS:localhost,IP:127.0.0.1"
    if $lan; then
        names="$names,IP:::1"
        local host full address addresses
        host=$(hostname)
        full=$(hostname -f 2>/dev/null || true)
        names="$names,DNS:$host"
        [ -n "$full" ] && [ "$full" != "$host" ] && names="$names,DNS:$full"
        addresses=$(hostname -I 2>/dev/null || true)
        [ -n "$addresses" ] || addresses=$(ip -o addr show scope global | awk '{ sub("/.*", "", $4); print $4 }')
        for address in $(printf '%s\n' $addresses | sort -u); do
            names="$names,IP:$address"
        done
    fi
    echo "$names"
}

# $data/server.names holds the names the self-made certificate was made with. A certificate
# without it is somebody's own and is left alone, unless it is the loopback one this script
# made before it kept that file.
self_made() {
    [ -f "$data/server.names" ] && return 0
    [ "$(openssl x509 -in "$data/server.crt" -noout -subject -issuer -nameopt compat 2>/dev/null)" \
        = $'subject=/CN=localhost\nissuer=/CN=localhost' ]
}

make_certificate() {
    local names=$1 common_name=localhost
    $lan && common_name=$(hostname)
    rm -f "$data/server.key" "$data/server.crt"
    # umask: the key is never readable by others, not even for a moment.
    (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=$common_name" \
        -addext "subjectAltName=$names" -keyout "$data/server.key" -out "$data/server.crt" 2>/dev/null)
    chmod 600 "$data/server.key"
    chmod 644 "$data/server.crt"
    echo "$names" > "$data/server.names"
    echo "Made $data/server.crt for $names"
}

# The instance name the server claims while it runs (--stop and the setup tool find it by it):
# the server's own default for data/, and one of its own for another data folder, made from its
# path, so that the servers of two data folders can run at once and each is stopped alone.
instance_name() {
    if [ "$(realpath -m -- "$data")" = "$(realpath -m data)" ]; then
        echo VellartServer
        return
    fi
    local base hash
    base=$(basename -- "$data" | tr -c 'A-Za-z0-9\n' '-' | cut -c1-24)
    hash=$(printf '%s' "$(realpath -m -- "$data")" | sha256sum | cut -c1-8)
    echo "VellartServer-$base-$hash"
}

mkdir -p "$data"
names=$(certificate_names)
if [ ! -f "$data/server.crt" ]; then
    make_certificate "$names"
elif $lan; then
    if ! self_made; then
        echo "$data/server.crt is not self-made here and is kept: it must name $names" >&2
    elif [ "$(cat "$data/server.names" 2>/dev/null)" != "$names" ]; then
        make_certificate "$names"
    fi
fi
if [ ! -f "$data/VellartServer.ini" ]; then
    cat > "$data/VellartServer.ini" <<INI
[Server]
Name=$(instance_name)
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
if $lan; then
    set_ini_value "$data/VellartServer.ini" Https Address 0.0.0.0
    set_ini_value "$data/VellartServer.ini" Discovery Enabled true
fi
if [ -n "$port" ]; then
    set_ini_value "$data/VellartServer.ini" Https Port "$port"
fi
if [ ! -f "$data/VellartDB.ini" ]; then
    cat > "$data/VellartDB.ini" <<'INI'
[Database]
Driver=QSQLITE
DatabaseName=vellart.sqlite
InitializeSchema=true
Required=true
INI
fi

if [ -n "$admin" ]; then
    exec "$program" --config "$data/VellartServer.ini" --add-admin "$admin"
fi
data_option=""
$data_given && data_option=" --data $(printf '%q' "$data")"
if [ -z "$("$program" --config "$data/VellartServer.ini" --list-admins 2>/dev/null || true)" ]; then
    echo "Nobody can log in to this server yet. Make the first administrator (asks for a password):"
    echo "    scripts/run.sh${data_option} --add-admin NAME"
fi
exec "$program" --config "$data/VellartServer.ini" --console
