# shellcheck shell=bash disable=SC2154  # run.sh sets the work folder, server, token and helpers
# The backup mode of bench/run.sh (MODE=backup), sourced by it once the server runs and the token
# is there: POST /api/backup on the seeded file beside a /api/health request every 20 ms on
# another connection (bench_hol), against the floor on the same file, the sqlite3 shell's
# "VACUUM INTO" and then its "PRAGMA integrity_check" of the copy (the statements the server
# runs), timed before and after the server's backup. It prints the backup's time, the longest
# a health request waited meanwhile, both floors, and the backup's time over the floors' mean
# (bound: 1.5). ROUNDS (1): backups in a row, each between two floors.

# The floor once: prints its milliseconds, the copy and its check apart ("all copy check").
backup_floor() {
    local copy="$work/floor-copy.sqlite" start copied checked answer
    rm -f "$copy"
    start="$(date +%s%N)"
    sqlite3 "$db" "VACUUM INTO '$copy'"
    copied="$(date +%s%N)"
    answer="$(sqlite3 "$copy" "PRAGMA integrity_check")"
    checked="$(date +%s%N)"
    rm -f "$copy"
    [ "$answer" = ok ] || echo "bench: the floor's copy checked: $answer" >&2
    echo "$(((checked - start) / 1000000)) $(((copied - start) / 1000000)) $(((checked - copied) / 1000000))"
}

run_backup() {
    if [ "$db_kind" != sqlite ]; then
        echo "bench: a backup copies an SQLite file; on PostgreSQL the server refuses it (409)" >&2
        return
    fi
    command -v sqlite3 >/dev/null 2>&1 || { echo "bench: sqlite3 is needed" >&2; exit 1; }
    echo
    echo "backup: $parts parts on sqlite, a file of $(du -m "$db" | cut -f1) MB ($(nproc) CPUs)"
    echo "load before: $(uptime)"
    echo "floor: the sqlite3 shell's VACUUM INTO, then PRAGMA integrity_check of the copy, on the same file;"
    echo "health waited: the longest a /api/health sent every 20 ms on another connection waited during the backup"
    echo
    echo "| round | floor before ms (copy + check) | backup ms | health waited ms | floor after ms | backup / floor |"
    echo "|---|---|---|---|---|---|"
    local round before after status ms health ratio
    for round in $(seq "${ROUNDS:-1}"); do
        read -r -a before <<<"$(backup_floor)"
        read -r status ms health _ <<<"$("$build/bench/bench_hol" --port "$server_port" --token "$token" \
            --method POST --every-ms 20 /api/backup)"
        read -r -a after <<<"$(backup_floor)"
        [ "$status" = 201 ] || echo "bench: the backup answered $status" >&2
        ratio="$(awk -v b="$ms" -v f1="${before[0]}" -v f2="${after[0]}" \
            'BEGIN { r = b / ((f1 + f2) / 2); printf "%.2f%s", r, (r > 1.5 ? " (over 1.5)" : "") }')"
        echo "| $round | ${before[0]} (${before[1]} + ${before[2]}) | $ms | $health | ${after[0]} (${after[1]} + ${after[2]}) | $ratio |"
    done
    echo
    echo "load after: $(uptime)"
}
