#!/usr/bin/env bash
# Side-by-side benchmark: VellartServer against a bare Qt HTTP server (bench/floor.cpp) that
# runs the bare statements each answer needs on the same database, both over TLS on loopback,
# measured with wrk. Prints requests/s and p99 latency of both per case, their ratio, and the
# server's memory after each case and at its peak.
#
#   bench/run.sh
#
# Settings (environment): PARTS (100000), SEED (1), DURATION (10s), WARMUP (2s),
# CONNECTIONS (8), THREADS (2), BUILD_DIR (build-bench), SEARCH_WORD (washer),
# KEEP=1 keeps the work folder, DB (sqlite or postgres: both servers on a PostgreSQL
# database of a server that scripts/with-postgres.sh starts for the run), PLAIN_SEARCH=1
# (the parts' search index dropped after the seed: searches run the plain statement), CASES
# (words: only the cases whose label holds one; "jobs" times a job's steps, "delete" the delete
# of 500 parts), JOBS (4: build jobs), SEEDED (a file seeded once and copied for each run, made
# when missing, for the same PARTS and SEED: the SQLite file, or a dump of the PostgreSQL
# database), MODE (head-of-line: each heavy route after a write, one request at a time, and how
# long a health request beside it waits; see bench/headofline.sh), PRIME=1 (head-of-line: each
# GET case asked once before its write), MODE=askers (the server's peak memory while 8 clients ask
# the reorder list and the margins at once, CLIENTS and ROUNDS; see bench/askers.sh), MODE=slices
# (each answer made in slices beside the same answer made at once, on the seeded database, by
# bench/slices.cpp; ROUNDS (5) rounds, CASES its answers' names, WRITE_BETWEEN=1 a one-row write
# before each making), MODE=backup (POST /api/backup beside a health request every 20 ms, against
# the sqlite3 shell's VACUUM INTO and integrity check of the same file; ROUNDS (1); see
# bench/backup.sh), MODE=sweep (every GET route of the route table, asked once, again and after a
# write, and the big writes, each beside a health request every 20 ms; CASES picks routes by words
# of their paths; see bench/sweep.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
db_kind="${DB:-sqlite}"
case "$db_kind" in
sqlite | postgres) ;;
*) echo "bench: DB is sqlite or postgres" >&2; exit 2 ;;
esac
if [ "$db_kind" = postgres ] && [ -z "${VELLART_TEST_PG_HOST:-}" ]; then
    exec "$root/scripts/with-postgres.sh" "$0" "$@"
fi
parts="${PARTS:-100000}"
seed="${SEED:-1}"
duration="${DURATION:-10s}"
warmup="${WARMUP:-2s}"
connections="${CONNECTIONS:-8}"
threads="${THREADS:-2}"
build="${BUILD_DIR:-$root/build-bench}"
word="${SEARCH_WORD:-washer}"
mode="${MODE:-default}"
case "$mode" in
default | head-of-line | askers | slices | backup | sweep) ;;
*) echo "bench: MODE is default, head-of-line, askers, slices, backup or sweep" >&2; exit 2 ;;
esac

# wrk belongs to the benchmark only, not to what the tests need.
if [ "$mode" = default ] && ! command -v wrk >/dev/null 2>&1; then
    echo "bench: installing wrk" >&2
    if [ "$(id -u)" -eq 0 ]; then
        apt-get install -y wrk >/dev/null
    else
        sudo apt-get install -y wrk >/dev/null
    fi
fi
for tool in curl openssl cmake jq; do
    command -v "$tool" >/dev/null 2>&1 || { echo "bench: $tool is needed" >&2; exit 1; }
done

echo "bench: building into $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLART_BENCH=ON -DVELLART_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build" -j"${JOBS:-4}" --target VellartServer bench_seed bench_floor \
    bench_hol bench_slices >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/vellart-bench.XXXXXX")"
server_pid=""
floor_pid=""
# A stopped process's wait returns its signal status: under set -e that ended the clean-up
# before the work folder was removed.
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    [ -n "$floor_pid" ] && kill "$floor_pid" 2>/dev/null && wait "$floor_pid" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "bench: work folder kept: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Below the kernel's ephemeral range (32768 and up): a port there may be the local end of some
# outgoing connection, which a connect test does not see but bind then fails on.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 12000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

# Waits up to 60 s for a text in a file.
wait_for() {
    local file="$1" text="$2" i
    for i in $(seq 600); do
        grep -q -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "bench: no '$text' in $file" >&2
    cat "$file" >&2 || true
    exit 1
}

plain_search=()
[ "${PLAIN_SEARCH:-0}" = 1 ] && plain_search=(--plain-search)
echo "bench: seeding $parts parts (seed $seed, $db_kind)" >&2
if [ "$db_kind" = postgres ]; then
    db="vellart_bench"
    export VELLART_BENCH_PG_PASSWORD="$VELLART_TEST_PG_PASSWORD"
    PGPASSWORD="$VELLART_TEST_PG_PASSWORD" psql -q -h "$VELLART_TEST_PG_HOST" -p "$VELLART_TEST_PG_PORT" \
        -U "$VELLART_TEST_PG_USER" -d "${VELLART_TEST_PG_DB:-postgres}" -c "CREATE DATABASE $db"
    pg_args=(--host "$VELLART_TEST_PG_HOST" --port "$VELLART_TEST_PG_PORT" --user "$VELLART_TEST_PG_USER")
    pg_client=(-h "$VELLART_TEST_PG_HOST" -p "$VELLART_TEST_PG_PORT" -U "$VELLART_TEST_PG_USER")
    # SEEDED here is a dump of the seeded database, made when missing and restored for each run
    # (the server of with-postgres.sh lives for one run only), its planner statistics made again.
    if [ -n "${SEEDED:-}" ] && [ -f "$SEEDED" ]; then
        echo "bench: restoring $SEEDED" >&2
        PGPASSWORD="$VELLART_TEST_PG_PASSWORD" pg_restore "${pg_client[@]}" -d "$db" -j 2 --no-owner "$SEEDED"
        PGPASSWORD="$VELLART_TEST_PG_PASSWORD" psql -q "${pg_client[@]}" -d "$db" -c "VACUUM ANALYZE"
    else
        "$build/bench/bench_seed" "$db" --driver postgres "${pg_args[@]}" --parts "$parts" --seed "$seed" \
            "${plain_search[@]}"
        if [ -n "${SEEDED:-}" ]; then
            PGPASSWORD="$VELLART_TEST_PG_PASSWORD" pg_dump "${pg_client[@]}" -Fc -f "$SEEDED" "$db"
        fi
    fi
    floor_db=(--db "$db" --driver QPSQL --db-host "$VELLART_TEST_PG_HOST" --db-port "$VELLART_TEST_PG_PORT"
        --db-user "$VELLART_TEST_PG_USER")
    db_settings="Driver=postgres
DatabaseName=$db
HostName=$VELLART_TEST_PG_HOST
Port=$VELLART_TEST_PG_PORT
UserName=$VELLART_TEST_PG_USER
PasswordEnv=VELLART_BENCH_PG_PASSWORD"
else
    db="$work/bench.sqlite"
    if [ -n "${SEEDED:-}" ]; then
        [ -f "$SEEDED" ] || "$build/bench/bench_seed" "$SEEDED" --parts "$parts" --seed "$seed" "${plain_search[@]}"
        cp "$SEEDED" "$db"
    else
        "$build/bench/bench_seed" "$db" --parts "$parts" --seed "$seed" "${plain_search[@]}"
    fi
    # The file's bytes reach the disk now, not at the server's first checkpoint (its fsync),
    # which would otherwise wait seconds for them inside the first timed requests.
    sync "$db"
    floor_db=(--db "$db")
    db_settings="Driver=sqlite
DatabaseName=$db"
fi

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -keyout "$work/key.pem" \
    -out "$work/cert.pem" >/dev/null 2>&1

server_port="$(free_port)"
# The request limit is raised, not switched off, so its check still runs on every request.
cat >"$work/VellartServer.ini" <<EOF
[Server]
Name=vellart-bench
[Https]
Enabled=true
Address=127.0.0.1
Port=$server_port
Certificate=$work/cert.pem
PrivateKey=$work/key.pem
[Http]
Enabled=false
[Api]
RequestsPerSecond=100000
[Discovery]
Enabled=false
[Database]
ConfigFile=$work/VellartDB.ini
EOF
cat >"$work/VellartDB.ini" <<EOF
[Database]
$db_settings
InitializeSchema=true
Required=true
EOF

user="bench"
password="Bench-$(openssl rand -hex 8)-Pw1!"
login_body="{\"userName\":\"$user\",\"password\":\"$password\"}"
printf '%s\n%s\n' "$password" "$password" |
    "$build/VellartServer" --config "$work/VellartServer.ini" --log-file "$work/admin.log" --add-admin "$user" \
        >/dev/null

"$build/VellartServer" --config "$work/VellartServer.ini" --hidden --name "vellart-bench-$$" \
    --log-file "$work/server.log" >/dev/null 2>&1 &
server_pid=$!
wait_for "$work/server.log" "JSON API listening"

# The head-of-line mode times the server alone.
if [ "$mode" = default ]; then
    floor_port="$(free_port)"
    "$build/bench/bench_floor" "${floor_db[@]}" --cert "$work/cert.pem" --key "$work/key.pem" --port "$floor_port" \
        >"$work/floor.out" 2>&1 &
    floor_pid=$!
    wait_for "$work/floor.out" "listening on"
fi

token="$(curl -sk -X POST -H 'Content-Type: application/json' -d "$login_body" \
    "https://127.0.0.1:$server_port/api/login" | grep -o '"token" *: *"[0-9a-f]*"' | grep -o '[0-9a-f]\{64\}' || true)"
[ -n "$token" ] || { echo "bench: the server gave no login token" >&2; exit 1; }

cases=(
    "GET /api/health|/api/health"
    "GET /api/parts?limit=32|/api/parts?limit=32"
    "GET /api/parts?search=$word&limit=32|/api/parts?search=$word&limit=32"
    "GET /api/parts?search=w&limit=32|/api/parts?search=w&limit=32"
    "GET /api/parts (1000 rows)|/api/parts"
    "GET /api/product-inventory (400 lots)|/api/product-inventory?product=PR-00001"
    "GET /api/part-inventory?search=$word|/api/part-inventory?search=$word&limit=32"
    "GET /api/part-inventory?search=w&limit=32|/api/part-inventory?search=w&limit=32"
    "GET /api/part-inventory (1000 rows)|/api/part-inventory"
    "GET /api/stock-count?search=a&limit=1000|/api/stock-count?search=a&limit=1000"
    "GET /api/stock-places|/api/stock-places"
    "GET /api/make-list|/api/make-list"
    "GET /api/part-promotion/candidates|/api/part-promotion/candidates"
    "GET /api/products/WIDE-1/make-needs|/api/products/WIDE-1/make-needs"
    "GET /api/order-shortages (500 orders)|/api/order-shortages"
    "GET /api/schedule?machine= (2000 runs)|/api/schedule?machine=MC-SCHED"
    "GET /api/schedule/job (2000 runs)|/api/schedule/job?table=assemblies&key=AS-00001"
    # Target: 0.5 of the floor.
    "GET /api/purchase-order-lines (500 lines)|/api/purchase-order-lines?table=purchaseOrders&key=PO-LINES"
    "GET /api/job-machines of a job (200 assemblies x 3)|/api/job-machines?table=jobs&key=JOB-MACH"
    "GET /api/product-margins|/api/product-margins"
    "GET /api/product-stock-value|/api/product-stock-value"
    "GET /api/reorder-list|/api/reorder-list"
    # The seeded year (2025): its sales, machine time and waste.
    "GET /api/product-sales?year= (a year of shipments)|/api/product-sales?year=2025"
    "GET /api/machine-time?year= (a year of machine time)|/api/machine-time?year=2025"
    "GET /api/waste-report?year= (a year of waste)|/api/waste-report?year=2025"
    "GET /api/parts/<id>/consequences (a much-used part)|/api/parts/P-000600/consequences"
    "POST /api/parts/consequences (500 parts, target 0.5)|/api/parts/consequences"
)
# The 500 parts whose consequences are asked for: each has lots, their history and suppliers.
consequences_body="{\"keys\":[$(seq -f '"P-%06g"' 1 500 | paste -sd,)]}"
# CASES="make-list candidates" measures only the cases whose label holds one of the words.
if [ -n "${CASES:-}" ]; then
    chosen=()
    for entry in "${cases[@]}"; do
        for want in $CASES; do
            if [[ "${entry%%|*}" == *"$want"* ]]; then
                chosen+=("$entry")
                break
            fi
        done
    done
    cases=("${chosen[@]}")
fi

# wrk's latency in milliseconds.
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u);
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000;
        printf "%.2f", n }'
}

# The CPU time a process has used, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# wrk leaves the requests it had sent when it stops; one thread answers them before anything
# else, so the next measurement starts once a health request comes back.
drain() { curl -sk -o /dev/null --max-time 600 "https://127.0.0.1:$1/api/health" || true; }

# Runs wrk against the process pid on port; prints "requests/s p99-ms non-2xx cpu-us-per-request".
measure() {
    local pid="$1" port="$2" path="$3" out
    # A slow answer is counted, not dropped as a time-out (wrk's own is 2 s).
    local args=(-t"$threads" -c"$connections" --latency --timeout 60s -H "Authorization: Bearer $token")
    [ "$path" = /api/parts/consequences ] && args+=(-s "$root/bench/consequences.lua")
    export BENCH_CONSEQUENCES_BODY="$consequences_body"
    wrk "${args[@]}" -d"$warmup" "https://127.0.0.1:$port$path" >/dev/null
    drain "$port"
    local before after
    before="$(cpu_ticks "$pid")"
    out="$(wrk "${args[@]}" -d"$duration" "https://127.0.0.1:$port$path")"
    after="$(cpu_ticks "$pid")"
    drain "$port"
    local rps p99 bad count cpu
    rps="$(echo "$out" | awk '/^Requests\/sec:/ {print $2}')"
    p99="$(echo "$out" | awk '$1 == "99%" {print $2}')"
    bad="$(echo "$out" | awk '/Non-2xx or 3xx responses:/ {print $5}')"
    count="$(echo "$out" | awk '/requests in/ {print $1}')"
    cpu="$(awk -v t="$((after - before))" -v hz="$ticks_per_second" -v n="${count:-0}" \
        'BEGIN { if (n > 0) printf "%.1f", t * 1000000 / hz / n; else print "-" }')"
    echo "${rps:-0} $(to_ms "${p99:-0}") ${bad:-0} $cpu"
}

status_of() {
    local port="$1" path="$2"
    if [ "$path" = /api/parts/consequences ]; then
        curl -sk -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $token" \
            -H 'Content-Type: application/json' -d "$consequences_body" "https://127.0.0.1:$port$path"
    else
        curl -sk -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $token" "https://127.0.0.1:$port$path"
    fi
}

ticks_per_second="$(getconf CLK_TCK)"

# The resident memory of a process now, and the most it has held, in MB.
rss() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
peak_mb() { awk '/^VmHWM:/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

# Beside the started server (which made the indexes it makes at start), idle meanwhile.
if [ "$mode" = slices ]; then
    echo "$parts parts on $db_kind: each answer whole and in slices of $( \
        grep -o 'sliceMs = [0-9]*' "$root/server/api/httpresponse.h" | grep -o '[0-9]*$') ms, in ms; uptime $(uptime)"
    slices_args=(--rounds "${ROUNDS:-5}")
    [ -n "${CASES:-}" ] && slices_args+=(--cases "$CASES")
    [ "${WRITE_BETWEEN:-0}" = 1 ] && slices_args+=(--write-between)
    if [ "$db_kind" = postgres ]; then
        "$build/bench/bench_slices" "$db" --driver postgres "${pg_args[@]}" "${slices_args[@]}"
    else
        "$build/bench/bench_slices" "$db" "${slices_args[@]}"
    fi
    echo "uptime after: $(uptime)"
    exit 0
fi

if [ "$mode" = head-of-line ]; then
    # shellcheck source=bench/headofline.sh
    source "$root/bench/headofline.sh"
    run_head_of_line
    exit 0
fi
if [ "$mode" = backup ]; then
    # shellcheck source=bench/backup.sh
    source "$root/bench/backup.sh"
    run_backup
    exit 0
fi
if [ "$mode" = sweep ]; then
    # shellcheck source=bench/sweep.sh
    source "$root/bench/sweep.sh"
    run_sweep
    exit 0
fi
if [ "$mode" = askers ]; then
    # shellcheck source=bench/askers.sh
    source "$root/bench/askers.sh"
    run_askers
    exit 0
fi

echo >&2
echo "$parts parts on $db_kind$([ "${PLAIN_SEARCH:-0}" = 1 ] && echo ' without the search index'), wrk -t$threads -c$connections -d$duration over TLS on loopback ($(nproc) CPUs)"
echo "ratio: server requests/s over the floor's; cpu ratio: the floor's CPU time per request over the server's"
echo "rss/peak: the server's resident memory after the case and the most it has held so far, in MB"
printf '%-42s %10s %8s %8s | %10s %8s %8s | %6s %6s | %9s\n' "case" "server r/s" "p99 ms" "cpu us" \
    "floor r/s" "p99 ms" "cpu us" "ratio" "cpu" "rss/peak"
for entry in "${cases[@]}"; do
    label="${entry%%|*}"
    path="${entry#*|}"
    if [ "$(status_of "$server_port" "$path")" != 200 ]; then
        printf '%-42s %s\n' "$label" "not measured: the server answers $(status_of "$server_port" "$path")"
        continue
    fi
    # The part list's floor answers exactly what the server does (figures included): a run whose
    # answers differ does not compare the same reads.
    if [[ "$path" == /api/parts || "$path" == /api/parts\?* ]] && ! cmp -s \
        <(curl -sk -H "Authorization: Bearer $token" "https://127.0.0.1:$server_port$path" | jq -S .) \
        <(curl -sk "https://127.0.0.1:$floor_port$path" | jq -S .); then
        echo "  $label: the floor's answer differs from the server's"
    fi
    read -r s_rps s_p99 s_bad s_cpu <<<"$(measure "$server_pid" "$server_port" "$path")"
    read -r f_rps f_p99 f_bad f_cpu <<<"$(measure "$floor_pid" "$floor_port" "$path")"
    ratio="$(awk -v s="$s_rps" -v f="$f_rps" 'BEGIN { if (f > 0) printf "%.2f", s / f; else print "-" }')"
    cpu_ratio="$(awk -v s="$s_cpu" -v f="$f_cpu" 'BEGIN { if (s > 0) printf "%.2f", f / s; else print "-" }')"
    # Answers that are refusals (a limit's 429, say) are no measure of the case: no ratio of them.
    if [ "$s_bad" != 0 ] || [ "$f_bad" != 0 ]; then
        ratio="-"
        cpu_ratio="-"
    fi
    printf '%-42s %10.1f %8s %8s | %10.1f %8s %8s | %6s %6s | %9s\n' "$label" "$s_rps" "$s_p99" "$s_cpu" "$f_rps" \
        "$f_p99" "$f_cpu" "$ratio" "$cpu_ratio" "$(rss "$server_pid")/$(peak_mb "$server_pid")"
    [ "$s_bad" = 0 ] || echo "  server: $s_bad answers were not 2xx"
    # A case that names a target: the server's requests/s at that share of the floor's or more.
    if [[ "$label" =~ target\ ([0-9.]+) ]]; then
        awk -v r="$ratio" -v t="${BASH_REMATCH[1]}" 'BEGIN { printf "  target %s of the floor: %s\n", t, (r != "-" && r + 0 >= t + 0) ? "met" : "not met" }'
    fi
    [ "$f_bad" = 0 ] || echo "  floor: $f_bad answers were not 2xx"
done

# The search case repeats one word, whose total the server counts once and keeps until the
# parts change. A word searched for the first time is counted: one request each for words not
# searched before, one at a time on one connection, timed from the request sent to the first
# byte of the answer.
new_words=(bolt screw bracket hinge spring bearing gasket clamp rivet bushing spacer valve fitting cable connector
    switch relay frames housings pumps doors panels motors racks)
first_searches() {
    local port="$1" word args=()
    for word in "${new_words[@]}"; do
        args+=(-o /dev/null "https://127.0.0.1:$port/api/parts?search=$word&limit=32")
    done
    curl -sk -H "Authorization: Bearer $token" -w '%{time_starttransfer} %{time_pretransfer}\n' "${args[@]}" |
        awk '{print ($1 - $2) * 1000}' | sort -n |
        awk '{v[NR] = $1} END { printf "median %.1f ms, slowest %.1f ms", v[int((NR + 1) / 2)], v[NR] }'
}
echo "first search of each of ${#new_words[@]} other words (server, one at a time): $(first_searches "$server_port")"

# A login costs its password hashing. The server takes 10 logins in 10 s from one address and
# answers 429 to the rest, so a loop of wrk measures its refusals: five logins instead, one at
# a time, each timed from the request sent to the first byte of the answer; a run whose
# answers are not all 200 is not timed.
logins_one_at_a_time() {
    local port="$1" args=() i
    for i in 1 2 3 4 5; do args+=(-o /dev/null "https://127.0.0.1:$port/api/login"); done
    curl -sk -X POST -H 'Content-Type: application/json' -d "$login_body" \
        -w '%{http_code} %{time_starttransfer} %{time_pretransfer}\n' "${args[@]}" |
        awk '$1 != 200 { refused = $1 } { print ($2 - $3) * 1000 } END { if (refused) print "status " refused }' |
        sort -n | awk '/^status/ { print "not timed: answered " $2; bad = 1; exit }
            { v[NR] = $1 } END { if (!bad) printf "%.1f / %.1f ms", v[3], v[5] }'
}
echo "login, one at a time, median / slowest of five: server $(logins_one_at_a_time "$server_port"), floor $(logins_one_at_a_time "$floor_port")"

# The routes that read the most, one request at a time (what each holds the thread, which wrk's
# queue of 8 hides): the median and the slowest of five, server and floor.
one_at_a_time() {
    local port="$1" path="$2" args=() i
    for i in 1 2 3 4 5; do args+=(-o /dev/null "https://127.0.0.1:$port$path"); done
    curl -sk -H "Authorization: Bearer $token" -w '%{time_starttransfer} %{time_pretransfer}\n' "${args[@]}" |
        awk '{print ($1 - $2) * 1000}' | sort -n |
        awk '{v[NR] = $1} END { printf "%.1f / %.1f ms", v[3], v[5] }'
}
# "-9" finds only the lots of the parts P-900000 and up (at a million parts), at the end of the
# list: the floor's walk reads every lot before them, so it is not timed; nor are the searches of
# several short words, which it would count over every lot ("x q z": no lot holds all three).
for path in /api/make-list /api/part-promotion/candidates "/api/part-promotion/candidates?filter=washer" \
    "/api/part-promotion/candidates?filter=hex*;m6%20x%2010" /api/products/WIDE-1/make-needs /api/order-shortages \
    "/api/part-inventory?search=-9&limit=32" "/api/part-inventory?search=x%20q%20z&limit=32" \
    "/api/part-inventory?search=m6%20x%2020&limit=32"; do
    # The floor has no promotion filter.
    floor_time="-"
    [[ "$path" == *filter=* || "$path" == *search=* ]] || floor_time="$(one_at_a_time "$floor_port" "$path")"
    printf 'one at a time, median / slowest: %-52s server %s, floor %s\n' "$path" \
        "$(one_at_a_time "$server_port" "$path")" "$floor_time"
done

# A promotion filter of 60 KB, which a person does not type: answered or refused at once.
long_filter="$(head -c 20000 /dev/zero | tr '\0' 'a')$(head -c 20000 /dev/zero | tr '\0' ';')$(head -c 20000 /dev/zero | tr '\0' '*')"
long_filter_answer="$(curl -sk -o /dev/null -H "Authorization: Bearer $token" \
    -w '%{http_code} %{time_starttransfer} %{time_pretransfer}' \
    "https://127.0.0.1:$server_port/api/part-promotion/candidates?filter=$long_filter" |
    awk '{ printf "status %s in %.1f ms", $1, ($2 - $3) * 1000 }')"
echo "a 60 KB promotion filter (server): $long_filter_answer"

# A job's steps on jobs of 125 and 500 assemblies (JOB-125, JOB-500 of the seed), each timed
# once: reserve, the job view, build, then the ratio 500/125 of each (4 when it grows linearly):
# the time to the answer's first byte and the server's CPU time for it, which a busy machine
# disturbs less. They use the stock up, so they run after everything else; CASES measures them
# when it holds "jobs".
if [ -z "${CASES:-}" ] || [[ " $CASES " == *" jobs "* ]]; then
    # Prints "ms cpu-ms" of one request, or its status when it is not 200.
    job_step() {
        local method="$1" path="$2" out body=() before after
        [ "$method" = POST ] && body=(-H 'Content-Type: application/json' -d '{}')
        before="$(cpu_ticks "$server_pid")"
        out="$(curl -sk -X "$method" -H "Authorization: Bearer $token" "${body[@]}" -o /dev/null \
            -w '%{http_code} %{time_starttransfer} %{time_pretransfer}' --max-time 600 \
            "https://127.0.0.1:$server_port$path")"
        after="$(cpu_ticks "$server_pid")"
        echo "$out" | awk -v t="$((after - before))" -v hz="$ticks_per_second" '{
            if ($1 != 200) printf "status-%s -", $1; else printf "%.1f %.0f", ($2 - $3) * 1000, t * 1000 / hz }'
    }
    ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", b / a; else print "-" }'; }
    declare -A job_ms job_cpu
    for count in 125 500; do
        for step in reserve view build; do
            method=POST
            path="/api/jobs/JOB-$count/$step"
            [ "$step" = view ] && method=GET && path="/api/jobs/JOB-$count/assemblies"
            read -r "job_ms[$step$count]" "job_cpu[$step$count]" <<<"$(job_step "$method" "$path")"
        done
    done
    echo "a job's steps, one request each (server): 125 and 500 assemblies, 4 parts of 200 lots each"
    printf '  %-30s %9s %9s %7s | %9s %9s %7s\n' "step" "ms 125" "ms 500" "ratio" "cpu 125" "cpu 500" "ratio"
    for step in reserve view build; do
        label="POST /api/jobs/<id>/$step"
        [ "$step" = view ] && label="GET /api/jobs/<id>/assemblies"
        printf '  %-30s %9s %9s %7s | %9s %9s %7s\n' "$label" "${job_ms[$step"125"]}" "${job_ms[$step"500"]}" \
            "$(ratio_of "${job_ms[$step"125"]}" "${job_ms[$step"500"]}")" "${job_cpu[$step"125"]}" \
            "${job_cpu[$step"500"]}" "$(ratio_of "${job_cpu[$step"125"]}" "${job_cpu[$step"500"]}")"
    done
fi

# Deleting 500 parts with the cascade (each has lots, their history and suppliers), once each,
# since it takes them away: the server's delete-several of P-000001 to P-000500, then the
# floor's plain statements on P-000501 to P-001000. The time to the answer's first byte, the
# CPU time of the process for it, and how many were deleted; CASES measures it when it holds
# "delete".
if [ -z "${CASES:-}" ] || [[ " $CASES " == *" delete "* ]]; then
    # Prints "ms cpu-ms deleted", or the status when it is not 200.
    delete_once() {
        local pid="$1" port="$2" first="$3" last="$4" out before after body
        body="{\"keys\":[$(seq -f '"P-%06g"' "$first" "$last" | paste -sd,)],\"cascade\":true}"
        before="$(cpu_ticks "$pid")"
        out="$(curl -sk -X POST -H "Authorization: Bearer $token" -H 'Content-Type: application/json' -d "$body" \
            -o "$work/deleted.json" -w '%{http_code} %{time_starttransfer} %{time_pretransfer}' --max-time 600 \
            "https://127.0.0.1:$port/api/parts/delete-several")"
        after="$(cpu_ticks "$pid")"
        # "deleted" comes before "failed" in the answer.
        local count
        count="$(sed 's/"failed".*//' "$work/deleted.json" | grep -o '"P-' | wc -l)"
        echo "$out" | awk -v t="$((after - before))" -v hz="$ticks_per_second" -v n="$count" '{
            if ($1 != 200) printf "status-%s - -", $1; else printf "%.1f %.0f %d", ($2 - $3) * 1000, t * 1000 / hz, n }'
    }
    read -r d_ms d_cpu d_count <<<"$(delete_once "$server_pid" "$server_port" 1 500)"
    read -r f_ms f_cpu f_count <<<"$(delete_once "$floor_pid" "$floor_port" 501 1000)"
    echo "POST /api/parts/delete-several (500 parts, cascade), once: server $d_ms ms, cpu $d_cpu ms, $d_count" \
        "deleted; floor $f_ms ms, cpu $f_cpu ms, $f_count deleted; server over floor" \
        "$(awk -v s="$d_ms" -v f="$f_ms" 'BEGIN { if (s + 0 > 0 && f + 0 > 0) printf "%.2f", s / f; else print "-" }')"
fi

peak() { awk '/^VmHWM:/ {printf "%.1f MB", $2 / 1024}' "/proc/$1/status"; }
echo "peak memory: server $(peak "$server_pid"), floor $(peak "$floor_pid"); server RSS after the bench $(rss "$server_pid") MB"
