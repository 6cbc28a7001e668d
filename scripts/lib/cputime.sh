# Sourced by the scripts that print their phases' times: cpu_now sets cpu to the processor
# seconds (user and system) of the script's children that have ended so far. Call it in the
# script's own shell, not in a subshell: there `times` starts from nothing.
cpu=0
cpu_now() {
    local file
    file="$(mktemp)"
    times >"$file"
    cpu="$(sed -n 2p "$file" | tr 'ms' '  ' | awk '{ printf "%d", $1 * 60 + $2 + $3 * 60 + $4 }')"
    rm -f "$file"
}
