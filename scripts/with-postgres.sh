#!/usr/bin/env bash
# Runs a command with a PostgreSQL server of its own: a new cluster in a temporary folder,
# listening on a free loopback port only, stopped and removed when the command ends.
#
#   scripts/with-postgres.sh COMMAND [ARGS...]
#
# The command finds the server in the environment:
#   VELLART_TEST_PG_HOST, VELLART_TEST_PG_PORT, VELLART_TEST_PG_USER,
#   VELLART_TEST_PG_PASSWORD, VELLART_TEST_PG_DB   (a database the tests may connect to
#                                                   for making their own databases)
#   VELLART_TEST_PG_REQUIRED=1                      (tests fail, not skip, without it)
# The exit code is the command's.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

source "$(dirname "$0")/lib/postgres.sh"
pg_bin="$(find_pg_bin)"

# PostgreSQL refuses to run as root: as root, the cluster belongs to the postgres user
# (made by Debian's package; made here when it is missing).
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id -u postgres >/dev/null 2>&1; then
        useradd --system --user-group --home-dir /var/lib/postgresql --shell /usr/sbin/nologin postgres
    fi
    as_owner=(runuser -u postgres --)
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vellart-pg.XXXXXX")"
chmod 755 "$work"
data="$work/data"
socket_dir="$work/socket"
mkdir -p "$socket_dir"
[ ${#as_owner[@]} -gt 0 ] && chown postgres: "$work" "$socket_dir"

password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
printf '%s\n' "$password" > "$work/pwfile"
chmod 600 "$work/pwfile"
[ ${#as_owner[@]} -gt 0 ] && chown postgres: "$work/pwfile"

started=0
cleanup() {
    local code=$?
    if [ "$started" -eq 1 ]; then
        "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
    exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${as_owner[@]}" "$pg_bin/initdb" -D "$data" -U vellart --pwfile="$work/pwfile" --auth=scram-sha-256 \
    --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$work/initdb.log" 2>&1 || {
    cat "$work/initdb.log" >&2
    exit 1
}
rm -f "$work/pwfile"

# A free port: ask the OS for one, then hand it to the server. Another process could take
# it in between, so a refused start is tried again with a new port.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null \
        || echo $(( 20000 + RANDOM % 20000 ))
}

# Throwaway test data: durability is traded for speed.
for attempt in 1 2 3 4 5; do
    port="$(free_port)"
    if "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$data" -l "$work/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $socket_dir -c fsync=off -c synchronous_commit=off \
            -c full_page_writes=off -c max_connections=300" start >/dev/null; then
        started=1
        break
    fi
    echo "with-postgres: start on port $port failed (attempt $attempt)" >&2
    tail -n 5 "$work/server.log" >&2 || true
done
if [ "$started" -ne 1 ]; then
    echo "with-postgres: the PostgreSQL server did not start" >&2
    exit 1
fi

export VELLART_TEST_PG_HOST=127.0.0.1
export VELLART_TEST_PG_PORT="$port"
export VELLART_TEST_PG_USER=vellart
export VELLART_TEST_PG_PASSWORD="$password"
export VELLART_TEST_PG_DB=postgres
export VELLART_TEST_PG_REQUIRED=1
echo "with-postgres: PostgreSQL $("$pg_bin/postgres" --version | awk '{print $3}') on 127.0.0.1:$port"

set +e
"$@"
code=$?
set -e
exit "$code"
