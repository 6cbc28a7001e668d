# The folder of this machine's PostgreSQL server programs (initdb, pg_ctl), for the scripts
# that make clusters of their own; exits 1 with a sentence when there is none.
find_pg_bin() {
    if command -v pg_config >/dev/null 2>&1 && [ -x "$(pg_config --bindir)/initdb" ]; then
        pg_config --bindir
        return
    fi
    local dir
    for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$dir/initdb" ]; then
            echo "$dir"
            return
        fi
    done
    if command -v initdb >/dev/null 2>&1; then
        dirname "$(command -v initdb)"
        return
    fi
    echo "$(basename "$0"): no PostgreSQL server found (install Debian's postgresql)" >&2
    exit 1
}
