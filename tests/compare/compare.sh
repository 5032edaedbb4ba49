#!/usr/bin/env bash
# Runs two builds of the tool side by side over the command-line batches: every example host,
# every host option (and none), and eight orders of device, LXI and "-update" options. Each
# run gets a fresh copy of the host; what it printed (tests/compare/recorder.cpp: the boxes in
# order, the exit code), the hives, every file of the host, what the embedded analyzer logged and
# what was left in the temporary folder must be the same for both builds. The run's log, which
# every run leaves in the temporary folder, is the one thing left out.
#
# --new-arguments WORDS: the new build's runs get these arguments first (-quiet, say).
# --effects-only: only what the runs leave is compared, the hives and the files, not what they
# printed (a run without boxes prints none).
# Usage: compare.sh [--new-arguments WORDS] [--effects-only] OLD_RECORDER NEW_RECORDER [HOSTS_FOLDER]
set -euo pipefail
new_arguments=() effects_only=
while [ $# -gt 0 ]; do
    case $1 in
        --new-arguments) read -ra new_arguments <<<"$2"; shift 2 ;;
        --effects-only) effects_only=1; shift ;;
        *) break ;;
    esac
done
old=$(realpath "$1") new=$(realpath "$2")
hosts=${3:-$(cd "$(dirname "$0")/../.." && pwd)/examples/hosts}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

host_options=("" -hqmb6 -hqmb7 -hqmb9 -hqmb11 -hpnx)
orders=("-dkva -dkva66" "-dkvb200 -lxi" "-lxi -dkva" "-dkva -lxi" "-dkvb400 -dkvb800"
        "-update -dkva66" "-dkvb200 -update" "-update -lxi")

# What one run of a build leaves, as text: its output and error output (not with
# --effects-only), then each file below the run's folder (host, temporary folder, analyzer log)
# with its bytes' checksum, then the hives in full.
run() {
    local recorder=$1 host=$2 folder=$3
    shift 3
    mkdir -p "$folder/tmp" "$folder/cwd"
    cp -a "$hosts/$host" "$folder/host"
    (cd "$folder/cwd" && env KVX_HOST_ROOT="$folder/host" TMPDIR="$folder/tmp" \
        KVX_ANALYZER_LOG="$folder/analyzer.log" QT_QPA_PLATFORM=offscreen \
        timeout 120 "$recorder" "$@" 2>"$folder/stderr" >"$folder/printed") || echo "recorder ended with $?"
    [ -n "$effects_only" ] || cat "$folder/printed" "$folder/stderr"
    (cd "$folder" && find . -type f ! -name '*.lock' ! -path './tmp/kvxtool-*.log' ! -name printed ! -name stderr \
        -print0 | sort -z | xargs -0 -r sha256sum)
    cat "$folder"/host/registry/*.reg 2>/dev/null || true
}

runs=0 differing=0
for host in $(ls "$hosts"); do
    for host_option in "${host_options[@]}"; do
        for order in "${orders[@]}"; do
            # shellcheck disable=SC2086 # the options are words
            arguments=($host_option $order)
            runs=$((runs + 1))
            # Both in one folder, so that a path in a box reads the same.
            run "$old" "$host" "$work/run" "${arguments[@]}" >"$work/old.txt"
            rm -rf "$work/run"
            run "$new" "$host" "$work/run" "${new_arguments[@]}" "${arguments[@]}" >"$work/new.txt"
            rm -rf "$work/run"
            if ! diff -u "$work/old.txt" "$work/new.txt" >"$work/diff.txt"; then
                differing=$((differing + 1))
                echo "DIFFERS: $host: ${arguments[*]}"
                sed 's/^/    /' "$work/diff.txt" | head -40
            fi
        done
    done
done
echo "$runs runs, $differing differing"
[ "$differing" -eq 0 ]
