#!/usr/bin/env bash
# Keeps what a fuzzing run found: merges the inputs of <build folder>/corpus/<target>/ into the
# repository's fuzz/corpus/<target>/, adding only those that reach code the kept ones do not
# (libFuzzer's -merge=1), so the next run, here or in CI, starts where this one left off.
# Usage: fuzz/keep-corpus.sh BUILD_FOLDER [TARGET...] (default: every target built there).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="$(cd "$1" && pwd)"
shift
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for program in "$build_dir"/fuzz/fuzz_*; do
        [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
    done
fi
mkdir -p "$build_dir/logs"
export ASAN_OPTIONS="detect_leaks=0"
for name in "${targets[@]}"; do
    found="$build_dir/corpus/$name"
    kept="$root/fuzz/corpus/$name"
    [ -d "$found" ] || continue
    mkdir -p "$kept"
    before=$(find "$kept" -type f | wc -l)
    "$build_dir/fuzz/fuzz_$name" -merge=1 -timeout=10 -rss_limit_mb=2048 "$kept" "$found" \
        >"$build_dir/logs/$name-merge.log" 2>&1 || {
        echo "fuzz_$name: merging the corpus failed (see $build_dir/logs/$name-merge.log)" >&2
        exit 1
    }
    echo "fuzz_$name: $(( $(find "$kept" -type f | wc -l) - before )) inputs kept in fuzz/corpus/$name"
done
