# shellcheck shell=bash disable=SC2154  # run.sh sets the work folder, server, token and helpers
# The askers mode of bench/run.sh (MODE=askers), sourced by it once the server runs and the token
# is there: the server's peak memory (VmHWM) while clients ask the reorder list and the margins
# at once, the largest answers made in slices. First one client asks each once (the peak of one
# asker), then CLIENTS clients (8) at once, half of them the reorder list and half the margins,
# ROUNDS times each (3), back to back; one of the reorder list's clients is bench_hol with a small
# write (a new category) sent behind each of its requests, so the longest a write waited beside
# them is timed too. A lot's notes are written first, so nothing is kept from before. Prints the
# peak after each step against its bound (200 MB at a million parts or more, 150 MB below), the
# times of the answers (the slowest and the median), whether the answers of each route were
# byte for byte the same, and `uptime` before and after.

# Asks path once: prints "status seconds bytes sha256".
askers_ask() {
    local path="$1" out file="$work/askers.$BASHPID"
    out="$(curl -sk -H "Authorization: Bearer $token" -o "$file" --max-time 600 \
        -w '%{http_code} %{time_total} %{size_download}' "https://127.0.0.1:$server_port$path")"
    echo "$out $(sha256sum "$file" | cut -c1-16)"
    rm -f "$file"
}

# One client: rounds requests of path one after the other, each line of askers_ask into file.
askers_client() {
    local path="$1" rounds="$2" file="$3" i
    for ((i = 0; i < rounds; i++)); do askers_ask "$path" >>"$file"; done
}

# The times (ms) of a client file's answers: "median / slowest", "status N" beside any not 200, and
# how many different bodies they were.
askers_summary() {
    local times bodies bad
    times="$(cat "$@" | awk '{ print $2 * 1000 }' | sort -n | awk '{ v[NR] = $1 }
        END { printf "median %.0f / slowest %.0f ms over %d answers", v[int((NR + 1) / 2)], v[NR], NR }')"
    bodies="$(cat "$@" | awk '{ print $4 }' | sort -u | wc -l)"
    bad="$(cat "$@" | awk '$1 != 200 { printf " status %s", $1 }')"
    echo "$times, $bodies different bodies$bad"
}

run_askers() {
    local clients="${CLIENTS:-8}" rounds="${ROUNDS:-3}" bound=150 i files_list=() files_margins=() write_wait=0
    [ "$parts" -ge 1000000 ] && bound=200
    echo
    echo "askers: $parts parts on $db_kind, the reorder list and the margins asked at once over TLS on loopback ($(nproc) CPUs)"
    echo "load before: $(uptime)"
    curl -sk -o /dev/null -X PUT -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
        -d '{"notes":"Askers bench"}' "https://127.0.0.1:$server_port/api/part-inventory/L-0000002"
    echo "server peak memory at the start: $(peak_mb "$server_pid") MB"

    askers_client /api/reorder-list 1 "$work/askers-one-list"
    askers_client /api/product-margins 1 "$work/askers-one-margins"
    local one_peak
    one_peak="$(peak_mb "$server_pid")"
    echo "one client, each once: reorder list $(askers_summary "$work/askers-one-list"); margins $(askers_summary "$work/askers-one-margins")"
    echo "  server peak memory (VmHWM) after one client: $one_peak MB (bound $bound$([ "$one_peak" -gt "$bound" ] && echo ', over'))"

    # The lot written again: the clients' answers are made anew, not the ones just kept.
    curl -sk -o /dev/null -X PUT -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
        -d '{"notes":"Askers bench again"}' "https://127.0.0.1:$server_port/api/part-inventory/L-0000002"
    local pids=()
    for ((i = 0; i < clients; i++)); do
        if ((i % 2 == 0)); then
            files_list+=("$work/askers-list-$i")
            if ((i == 0)); then
                # This client times a small write behind each of its requests.
                (
                    for ((r = 0; r < rounds; r++)); do
                        "$build/bench/bench_hol" --port "$server_port" --token "$token" \
                            --beside-path /api/categories \
                            --beside-body '{"categoryId":"ASK-%n","categoryName":"Beside"}' /api/reorder-list |
                            awk '{ print $1, $2 / 1000, $4, "-", $3 }'
                    done
                ) >"$work/askers-list-$i" &
            else
                askers_client /api/reorder-list "$rounds" "$work/askers-list-$i" &
            fi
        else
            files_margins+=("$work/askers-margins-$i")
            askers_client /api/product-margins "$rounds" "$work/askers-margins-$i" &
        fi
        pids+=($!)
    done
    for i in "${pids[@]}"; do wait "$i"; done
    write_wait="$(awk '$5 != "" { if ($5 + 0 > w) w = $5 + 0 } END { printf "%.0f", w }' "$work/askers-list-0")"
    # bench_hol gives no body's checksum: the bodies compared are those of the other clients.
    local many_peak
    many_peak="$(peak_mb "$server_pid")"
    echo "$clients clients at once, $rounds requests each:"
    echo "  reorder list: $(askers_summary "${files_list[@]:1}") (bench_hol's client: $(awk '{ printf "%.0f ", $2 * 1000 }' "$work/askers-list-0")ms)"
    echo "  margins: $(askers_summary "${files_margins[@]}")"
    echo "  a small write sent behind the reorder list waited at most $write_wait ms"
    echo "  server peak memory (VmHWM) after $clients clients: $many_peak MB (bound $bound$([ "$many_peak" -gt "$bound" ] && echo ', over')), RSS now $(rss "$server_pid") MB"
    echo "load after: $(uptime)"
}
