# shellcheck shell=bash disable=SC2154  # run.sh sets the work folder, server, token and helpers
# The head-of-line mode of bench/run.sh (MODE=head-of-line), sourced by it once the server
# runs and the token is there. The server answers one request at a time, so a heavy request's
# time is what every other request waits. For each case it writes once (what invalidates what
# that route keeps: its write), then times the first, the second and a warm request (the median
# of three more; a job step takes a fresh job each time, its "paths" are three jobs), and how
# long a /api/health sent on a second connection 2 ms after each request waited for its answer
# (the longest of them), with bench_hol. It prints a Markdown table (case | first ms | second ms
# | warm ms | health waited ms | bound), the first request's server CPU time beside its time,
# "(over)" beside a bound that the first or second request passed (a bound "health N": that a
# health request beside it waited past), and the server's peak
# memory. CASES picks cases by words of their labels, as in the default mode. PRIME=1 asks each
# GET case once before its write (untimed): first and second are then the requests after a
# write to a server that had answered them before, not its first answers of them.

# Case: label | write | method | paths (one, or three for first, second, warm) | bound | body |
# beside (empty: a health request; write: a new category, a small write, sent behind it instead).
# Writes: part (a part's name), lot (a part lot's notes), product-lot (a product lot's
# notes), schedule (a spare assembly put on a machine's schedule), assembly (a built
# assembly's notes), none. Bodies: part-name (the part with a new name each time), consequences
# (500 parts), job ({}), reserved-job ({}, each job reserved before the write, untimed: a job
# is built once reserved), delete-cascade (the next 500 parts not yet deleted, with the cascade).
hol_cases=(
    "GET /api/health (baseline)|none|GET|/api/health|-|"
    "GET /api/parts?limit=32|part|GET|/api/parts?limit=32|-|"
    "GET /api/parts (1000 rows)|part|GET|/api/parts|-|"
    "GET /api/parts?search=washer&limit=32|part|GET|/api/parts?search=washer&limit=32|-|"
    "GET /api/parts?search=w&limit=32|part|GET|/api/parts?search=w&limit=32|200 (100 on PostgreSQL)|"
    # Two common words count every part: the count made in slices over the search rows (carried over
    # the write of one part on SQLite), the health beside it is the bound.
    "GET /api/parts?search=pack of 10|part|GET|/api/parts?search=pack%20of%2010&limit=32|health 200 (100 on PostgreSQL)|"
    "GET /api/parts?search=x 10|part|GET|/api/parts?search=x%2010&limit=32|health 200 (100 on PostgreSQL)|"
    "GET /api/assemblies?search=Bracket|part|GET|/api/assemblies?search=Bracket&limit=32|health 200 (100 on PostgreSQL)|"
    "PUT /api/parts/<id> (a new name)|none|PUT|/api/parts/P-000011 /api/parts/P-000012 /api/parts/P-000013|20 on PostgreSQL|part-name"
    "POST /api/parts/consequences (500 parts)|part|POST|/api/parts/consequences|200|consequences"
    "GET /api/part-promotion/candidates|part|GET|/api/part-promotion/candidates|-|"
    "GET /api/part-promotion/candidates?filter=washer|part|GET|/api/part-promotion/candidates?filter=washer|-|"
    "GET /api/part-promotion/candidates?filter=m6|part|GET|/api/part-promotion/candidates?filter=m6|200|"
    "GET /api/part-promotion/candidates?filter=a|part|GET|/api/part-promotion/candidates?filter=a|200|"
    "GET /api/part-inventory (1000 rows)|lot|GET|/api/part-inventory|-|"
    "GET /api/part-inventory?search=w&limit=32|lot|GET|/api/part-inventory?search=w&limit=32|-|"
    "GET /api/part-inventory?search=-9&limit=32|lot|GET|/api/part-inventory?search=-9&limit=32|-|"
    # Every search row counted at a million parts: the count made in slices, the health beside it is the bound.
    "GET /api/part-inventory?search=m6 x 20|lot|GET|/api/part-inventory?search=m6%20x%2020&limit=32|health 200|"
    "GET /api/part-inventory?search=m6 x 20 (a write behind it)|lot|GET|/api/part-inventory?search=m6%20x%2020&limit=32|health 200 (100 on PostgreSQL)||write"
    # Words most lots hold (every lot is on a rack): counted in slices, the health beside it is the bound.
    "GET /api/part-inventory?search=Rack 5|lot|GET|/api/part-inventory?search=Rack%205&limit=20|health 200 (100 on PostgreSQL)|"
    "GET /api/part-inventory?search=Rack 17|lot|GET|/api/part-inventory?search=Rack%2017&limit=20|health 200 (100 on PostgreSQL)|"
    "GET /api/part-inventory?search=Rack|lot|GET|/api/part-inventory?search=Rack&limit=20|health 200 (100 on PostgreSQL)|"
    "GET /api/part-inventory?search=Hall A|lot|GET|/api/part-inventory?search=Hall%20A&limit=20|health 200 (100 on PostgreSQL)|"
    "GET /api/part-inventory?search=x q z|lot|GET|/api/part-inventory?search=x%20q%20z&limit=32|200 (100 on PostgreSQL)|"
    "GET /api/part-inventory?search=q z|lot|GET|/api/part-inventory?search=q%20z&limit=32|200 (100 on PostgreSQL)|"
    "GET /api/stock-count?search=a&limit=1000|lot|GET|/api/stock-count?search=a&limit=1000|-|"
    "GET /api/stock-places|lot|GET|/api/stock-places|-|"
    "GET /api/make-list|lot|GET|/api/make-list|200 (100 on PostgreSQL)|"
    "GET /api/make-list (after a part rename)|part|GET|/api/make-list|200 (100 on PostgreSQL)|"
    # Made in slices (the names and lots of its 5,000 parts a group at a time): the health beside it is the bound.
    "GET /api/products/WIDE-1/make-needs|lot|GET|/api/products/WIDE-1/make-needs|health 200 (100 on PostgreSQL)|"
    # Made in slices (the orders planned a batch at a time): the health beside it is the bound.
    "GET /api/order-shortages (500 orders)|lot|GET|/api/order-shortages|health 100|"
    "GET /api/order-shortages (500 orders, a write behind it)|lot|GET|/api/order-shortages|health 200 (100 on PostgreSQL)||write"
    # Made in slices (the bills and lots of thousands of parts): the health beside it is the bound.
    "GET /api/product-margins|lot|GET|/api/product-margins|health 100|"
    "GET /api/product-margins (a write behind it)|lot|GET|/api/product-margins|health 200 (100 on PostgreSQL)||write"
    "GET /api/product-stock-value|product-lot|GET|/api/product-stock-value|-|"
    # A hundred thousand rows at a million parts: made in slices, the health beside it is the bound.
    "GET /api/reorder-list|lot|GET|/api/reorder-list|health 200|"
    # A small write sent behind it (and again as soon as it is answered) waits for a slice at most.
    "GET /api/reorder-list (a write behind it)|lot|GET|/api/reorder-list|health 200 (100 on PostgreSQL)||write"
    # The same while three clients ask the list back to back.
    "GET /api/reorder-list (three askers, a write behind it)|lot|GET|/api/reorder-list|health 200 (100 on PostgreSQL)||write-askers-3"
    "GET /api/schedule (5600 entries)|schedule|GET|/api/schedule|300|"
    "GET /api/schedule?machine= (2000 runs)|schedule|GET|/api/schedule?machine=MC-SCHED|100|"
    "GET /api/schedule/job (2000 runs)|schedule|GET|/api/schedule/job?table=assemblies&key=AS-00001|-|"
    "GET /api/assembly-templates/<id>/builds (1350 builds)|assembly|GET|/api/assembly-templates/JT-BLD/builds|300|"
    # The job's view is made in slices: the health beside it is the bound.
    "GET /api/jobs/<id>/assemblies (500 assemblies)|lot|GET|/api/jobs/JOB-500/assemblies|health 100|"
    "GET /api/jobs/<id>/assemblies (2000 assemblies)|lot|GET|/api/jobs/JOB-2000/assemblies|health 400|"
    # Fresh jobs of 500 each; they use stock up, so they come last.
    "POST /api/jobs/<id>/reserve (500 assemblies)|lot|POST|/api/jobs/JOB-R1/reserve /api/jobs/JOB-R2/reserve /api/jobs/JOB-R3/reserve|500|job"
    "POST /api/jobs/<id>/build (500 assemblies)|lot|POST|/api/jobs/JOB-B1/build /api/jobs/JOB-B2/build /api/jobs/JOB-B3/build|1000|reserved-job"
    # Jobs of 2,000 (JT-K's, whose parts nothing else needs): cloned (five copies of JOB-K1, as
    # planned assemblies), then each reserved and released again.
    "POST /api/jobs/<id>/clone (2000 assemblies)|lot|POST|/api/jobs/JOB-K1/clone|500|job"
    "POST /api/jobs/<id>/reserve (2000 assemblies)|lot|POST|/api/jobs/JOB-K1/reserve /api/jobs/JOB-K2/reserve /api/jobs/JOB-K3/reserve|500|job"
    "POST /api/jobs/<id>/release (2000 assemblies)|lot|POST|/api/jobs/JOB-K1/release /api/jobs/JOB-K2/release /api/jobs/JOB-K3/release|500|reserved-job"
    # The seeded year (2025): its sales, machine time and waste, each made in slices of a few
    # days or weeks: the health beside them is the bound.
    "GET /api/product-sales?year= (a year of shipments)|product-lot|GET|/api/product-sales?year=2025|health 200|"
    "GET /api/machine-time?year= (a year of machine time)|assembly|GET|/api/machine-time?year=2025|health 200|"
    "GET /api/waste-report?year= (a year of waste)|assembly|GET|/api/waste-report?year=2025|health 200|"
    "GET /api/parts/<id>/consequences (a much-used part)|part|GET|/api/parts/P-000600/consequences|200|"
    # P-000001 to P-000500 without cascade: they are in use, so each request works out what
    # names them and refuses (409); last, beside a cascade that would take them away.
    "POST /api/parts/delete-several (500 parts in use, refused)|none|POST|/api/parts/delete-several|200|consequences"
    # The same with the cascade: each request takes 500 parts of their own away (P-010001 on),
    # with their lots, history and supplier lines.
    "POST /api/parts/delete-several (500 parts, cascade)|none|POST|/api/parts/delete-several|1000|delete-cascade"
    # JP-1 is needed by every planned assembly of JOB-125, JOB-500 and JOB-2000: its cascade takes
    # those 2,625 assemblies with their needs. JP-2 and JP-3 then go with nothing more. Last: the
    # job cases read those jobs.
    "DELETE /api/parts/<id>?cascade=true (2625 planned assemblies)|none|DELETE|/api/parts/JP-1?cascade=true /api/parts/JP-2?cascade=true /api/parts/JP-3?cascade=true|1000|"
)

# A part as a change sends it (every key a change takes, read from the server), with a new name:
# a change replaces the whole record.
hol_part_body() {
    local id="$1" name="$2"
    curl -sk -H "Authorization: Bearer $token" "https://127.0.0.1:$server_port/api/parts?search=$id&limit=5" |
        jq -c --arg id "$id" --arg name "$name" '.parts[] | select(.partId == $id) | {name, description,
            partNumber, categoryId, manufacturerId, unit, wholeUnits, splitLots, reorderLevel, supplierId,
            packQuantity, packPrice} | .name = $name'
}

hol_writes=0
# Writes once as the case names; prints nothing, warns when the write was not answered 2xx.
hol_write() {
    local kind="$1" method=PUT path body status
    hol_writes=$((hol_writes + 1))
    case "$kind" in
    none) return ;;
    part) path=/api/parts/P-000007 body="$(hol_part_body P-000007 "Steel Spacer M16 x 165 change $hol_writes")" ;;
    lot) path=/api/part-inventory/L-0000002 body="{\"notes\":\"Bench change $hol_writes\"}" ;;
    product-lot) path=/api/product-inventory/PL-0000002 body="{\"notes\":\"Bench change $hol_writes\"}" ;;
    assembly)
        path=/api/assemblies/AB-0001
        body="{\"name\":\"Bracket 1\",\"templateId\":\"JT-BLD\",\"quantity\":\"2\",\"jobId\":\"JOB-BLD-01\",\"notes\":\"Bench change $hol_writes\"}"
        ;;
    schedule)
        # A spare assembly of its own each time, far from the seeded runs.
        path=/api/schedule/job
        body="{\"ownerTable\":\"assemblies\",\"ownerId\":\"AS-SPARE-$(((hol_writes - 1) % 8 + 1))\",\"machineId\":\"MC-SCHED2\",\"startsAt\":\"2031-01-$(printf '%02d' $(((hol_writes - 1) % 28 + 1)))T08:00:00Z\"}"
        ;;
    *) echo "bench: no write $kind" >&2; exit 2 ;;
    esac
    status="$(curl -sk -o "$work/write.out" -w '%{http_code}' -X "$method" -H "Authorization: Bearer $token" \
        -H 'Content-Type: application/json' -d "$body" "https://127.0.0.1:$server_port$path")"
    [[ "$status" == 2* ]] || echo "  the $kind write answered $status: $(head -c 300 "$work/write.out")" >&2
}

hol_requests=0
# One request beside a health request: prints "status ms health-ms cpu-ms"; the health time ends
# in "!" when the server closed its connection without an answer.
hol_request() {
    local method="$1" path="$2" body_kind="$3" beside_kind="${4:-}" body=() beside=() before after out
    hol_requests=$((hol_requests + 1))
    case "$body_kind" in
    part-name) body=(--body "$(hol_part_body "${path##*/}" "Hex Bolt M6 x 20 bench $hol_requests")") ;;
    consequences) body=(--body "$consequences_body") ;;
    job | reserved-job) body=(--body '{}') ;;
    delete-cascade)
        # This runs in a subshell: the count of batches taken lives in a file.
        local batch first
        batch="$(cat "$work/delete-batches" 2>/dev/null || echo 0)"
        echo $((batch + 1)) >"$work/delete-batches"
        first=$((10001 + batch * 500))
        body=(--body "{\"keys\":[$(seq -f '"P-%06g"' "$first" $((first + 499)) | paste -sd,)],\"cascade\":true}")
        ;;
    esac
    # "write": a small write behind it; "write-askers-N": the same while N clients ask it back to back.
    [[ "$beside_kind" == write* ]] &&
        beside=(--beside-path /api/categories --beside-body '{"categoryId":"HOL-%n","categoryName":"Behind"}')
    [[ "$beside_kind" == write-askers-* ]] && beside+=(--askers "${beside_kind#write-askers-}")
    before="$(cpu_ticks "$server_pid")"
    out="$("$build/bench/bench_hol" --port "$server_port" --token "$token" --method "$method" "${body[@]}" \
        "${beside[@]}" "$path")" ||
        out="0 - - 0 0"
    after="$(cpu_ticks "$server_pid")"
    echo "$out" | awk -v t="$((after - before))" -v hz="$ticks_per_second" '{ printf "%s %s %s%s %.0f\n", $1, $2, $3, ($5 ~ /^2/ ? "" : "!"), t * 1000 / hz }'
}

# A time, and the status beside it when it was not 2xx (a refusal is timed too).
hol_cell() { if [[ "$1" == 2* ]]; then echo "$2"; else echo "status $1, $2"; fi; }

hol_median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run_head_of_line() {
    local entry label write method paths bound body_kind beside_kind chosen=() want
    for entry in "${hol_cases[@]}"; do
        label="${entry%%|*}"
        if [ -z "${CASES:-}" ]; then
            chosen+=("$entry")
            continue
        fi
        for want in $CASES; do
            if [[ "$label" == *"$want"* ]]; then
                chosen+=("$entry")
                break
            fi
        done
    done
    echo
    echo "head of line: $parts parts on $db_kind, one request at a time over TLS on loopback ($(nproc) CPUs)"
    echo "load before: $(uptime)"
    echo "first, second: the first two requests after the write, warm: the median of three more (a job step: a"
    echo "third fresh job); ms from the request sent to its answer's last byte, the server's CPU ms of the first"
    echo "in brackets; health waited: the longest a /api/health sent 2 ms after one of them took (\"!\": the server"
    echo "closed that connection without an answer)"
    echo
    echo "| case | first ms | second ms | warm ms | health waited ms | bound |"
    echo "|---|---|---|---|---|---|"
    local peak_before peak_after rises=()
    for entry in "${chosen[@]}"; do
        IFS='|' read -r label write method paths bound body_kind beside_kind <<<"$entry"
        local list status ms health cpu first second warm waited=0 warm_times=() i
        read -r -a list <<<"$paths"
        [ ${#list[@]} -eq 1 ] && list=("${list[0]}" "${list[0]}" "${list[0]}")
        peak_before="$(peak_mb "$server_pid")"
        if [ "$body_kind" = reserved-job ]; then
            for i in "${list[@]}"; do
                curl -sk -o /dev/null -X POST -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
                    -d '{}' "https://127.0.0.1:$server_port${i%/*}/reserve"
            done
        fi
        if [ "${PRIME:-0}" = 1 ] && [ "$method" = GET ]; then
            curl -sk -o /dev/null -H "Authorization: Bearer $token" "https://127.0.0.1:$server_port${list[0]}"
        fi
        hol_write "$write"
        read -r status ms health cpu <<<"$(hol_request "$method" "${list[0]}" "$body_kind" "$beside_kind")"
        first="$(hol_cell "$status" "$ms ($cpu)")"
        waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
        local over="$ms"
        read -r status ms health cpu <<<"$(hol_request "$method" "${list[1]}" "$body_kind" "$beside_kind")"
        second="$(hol_cell "$status" "$ms")"
        waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
        over="$(awk -v a="$over" -v b="$ms" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
        if [ "${list[2]}" != "${list[1]}" ]; then
            read -r status ms health cpu <<<"$(hol_request "$method" "${list[2]}" "$body_kind" "$beside_kind")"
            warm="$(hol_cell "$status" "$ms")"
            waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
        else
            warm=""
            for _ in 1 2 3; do
                read -r status ms health cpu <<<"$(hol_request "$method" "${list[2]}" "$body_kind" "$beside_kind")"
                [[ "$status" == 2* ]] || warm="status $status, "
                warm_times+=("$ms")
                waited="$(awk -v a="$waited" -v b="$health" 'BEGIN { print (b + 0 > a + 0) ? b : a }')"
            done
            warm="$warm$(hol_median "${warm_times[@]}")"
        fi
        # The first number of a bound is its milliseconds; "health N": the health beside it.
        local limit="${bound%% *}"
        if [ "$limit" = health ]; then
            limit="${bound#health }"
            limit="${limit%% *}"
            over="${waited%!}"
        fi
        # "(N on PostgreSQL)": that database's own bound.
        [ "$db_kind" = postgres ] && [[ "$bound" =~ \(([0-9]+)\ on\ PostgreSQL\) ]] && limit="${BASH_REMATCH[1]}"
        [[ "$limit" =~ ^[0-9]+$ ]] && awk -v o="$over" -v l="$limit" 'BEGIN { exit !(o + 0 > l + 0) }' &&
            bound="$bound (over)"
        echo "| $label | $first | $second | $warm | $waited | $bound |"
        peak_after="$(peak_mb "$server_pid")"
        [ "$peak_after" -gt "$peak_before" ] && rises+=("$label: $peak_before to $peak_after MB")
    done
    echo
    echo "server peak memory (VmHWM): $(peak_mb "$server_pid") MB, RSS now $(rss "$server_pid") MB"
    local rise
    for rise in "${rises[@]}"; do echo "  peak rose during $rise"; done
    echo "load after: $(uptime)"
}
