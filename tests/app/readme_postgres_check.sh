#!/usr/bin/env bash
# The README's PostgreSQL commands for root (the lines between <!-- postgres-as-root --> and
# <!-- /postgres-as-root -->), run as written on a cluster of their own: a new cluster of the
# postgres user in a temporary folder, on a Unix socket there only, which psql finds through
# PGHOST and PGPORT. Then the role may log in with a password and the database has the owner,
# encoding and collation the server needs. Skipped (77) where it cannot run: not root, or no
# PostgreSQL server or postgres user.
#
#   tests/app/readme_postgres_check.sh README.md
set -euo pipefail

readme=$1
if [ "$(id -u)" -ne 0 ] || ! id -u postgres >/dev/null 2>&1; then
    echo "skipped: needs root and the postgres user"
    exit 77
fi
source "$(dirname "$0")/../../scripts/lib/postgres.sh"
pg_bin="$(find_pg_bin 2>/dev/null)" || { echo "skipped: no PostgreSQL server"; exit 77; }

commands="$(awk '/^<!-- postgres-as-root -->$/ { inside = 1; next }
    /^<!-- \/postgres-as-root -->$/ { inside = 0 }
    inside && /^    / { sub(/^    /, ""); print }' "$readme")"
if [ "$(printf '%s\n' "$commands" | grep -c '^runuser -u postgres -- psql ')" -ne 2 ]; then
    echo "$readme has no two runuser lines between <!-- postgres-as-root --> and its end" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vellart-readme-pg.XXXXXX")"
chmod 755 "$work"
chown postgres: "$work"
as_postgres=(runuser -u postgres --)
started=0
cleanup() {
    local code=$?
    if [ "$started" -eq 1 ]; then
        "${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
    exit "$code"
}
trap cleanup EXIT

# As Debian's own cluster: the superuser postgres, let in on the socket as that user. Its
# defaults are not what the server needs, so a command that leaves its collation or character
# type out is found.
"${as_postgres[@]}" "$pg_bin/initdb" -D "$work/data" -U postgres --auth=trust --encoding=SQL_ASCII \
    --lc-collate=C.UTF-8 --lc-ctype=C --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
"${as_postgres[@]}" "$pg_bin/pg_ctl" -D "$work/data" -w -l "$work/server.log" \
    -o "-c listen_addresses='' -k $work -p 5432" start >/dev/null || { cat "$work/server.log" >&2; exit 1; }
started=1
export PGHOST="$work" PGPORT=5432

cd "$work"
while IFS= read -r command; do
    echo "+ $command"
    bash -c "$command"
done <<<"$commands"

query() {
    "${as_postgres[@]}" psql -X -A -t -c "$1"
}
role="$(query "SELECT rolcanlogin, rolpassword IS NOT NULL FROM pg_authid WHERE rolname = 'vellart'")"
database="$(query "SELECT pg_get_userbyid(datdba), pg_encoding_to_char(encoding), datcollate, datctype
    FROM pg_database WHERE datname = 'vellart'")"
status=0
[ "$role" = "t|t" ] || { echo "the role vellart: '$role', not a login with a password" >&2; status=1; }
[ "$database" = "vellart|UTF8|C|C.UTF-8" ] || { echo "the database vellart: '$database'" >&2; status=1; }
[ "$status" -eq 0 ] && echo "the README's commands made the role and the database"
exit "$status"
