#!/usr/bin/env bash
# Runs the benchmarks and prints their figures. Usage: bench/run.sh [SIZE_MIB] [STARTUP_PAIRS]
# (defaults 1024 and 31). Every benchmark measures ours and a reference in pairs that take turns
# going first (bench/pairs.h) and prints the median ratio with its range.
# Builds into build/ first (the same build as run.sh and test.sh), then the Windows program and
# its benchmarks into build-windows-bench/ (the first run on a machine also builds the Windows
# toolkit, as ./test.sh does).
# KVX_BENCH_OTHER_BUILD: the build folder of another commit (the one before a change): the Linux
# program's start-up and a commit are then measured against it as well.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth libx11-dev libxdamage-dev
build_project build -DKVX_BENCHMARKS=ON >/dev/null
bin="$PROJECT_DIR/build/bench"
size_mib=${1:-1024}
startup_pairs=${2:-31}

echo "== start-up of the Linux program (our harness; no target)"
host=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-host.XXXXXX")
# Every run of the tool leaves its log in the temporary folder: the benchmarks' go here.
logs=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-logs.XXXXXX")
cp -a "$PROJECT_DIR/examples/hosts/empty-simulation-pc/." "$host/"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$host" "$logs"' EXIT
TMPDIR=$logs "$bin/bench_startup" "$startup_pairs" "$host" "$PROJECT_DIR/build/kvxtool" "$bin/bare_dialog"

if [ -n "${KVX_BENCH_OTHER_BUILD:-}" ]; then
    echo "== start-up of the Linux program against $KVX_BENCH_OTHER_BUILD/kvxtool"
    TMPDIR=$logs "$bin/bench_startup" "$startup_pairs" "$host" "$PROJECT_DIR/build/kvxtool" \
        "$KVX_BENCH_OTHER_BUILD/kvxtool" "KVA Installation Information V1.5.0"
    echo "== a commit on QMB9 under Windows XP (-hqmb9 -dkva66) against $KVX_BENCH_OTHER_BUILD/kvxtool"
    "$bin/bench_commit" "$startup_pairs" "$PROJECT_DIR/examples/hosts/qmb9-windows-xp" "$PROJECT_DIR/build/kvxtool" \
        "$KVX_BENCH_OTHER_BUILD/kvxtool" -hqmb9 -dkva66
fi

echo "== verified stick creation against cp, a flush, dropped pages and cmp"
(cd "$PROJECT_DIR/build" && QT_QPA_PLATFORM=offscreen "$bin/bench_verify" "$size_mib")

echo "== checksum against memcpy, Linux program"
"$bin/bench_checksum" "$size_mib"

echo "== the simulated registry: a deep key and a chain of keys against a tree of keys of the same size"
"$bin/bench_hive"

echo "== start-up of the Windows program under Wine (target at most 1.1)"
"$PROJECT_DIR/bench/wine-startup.sh"

echo "== checksum against memcpy, Windows program under Wine"
"$PROJECT_DIR/bench/wine-checksum.sh" "$size_mib"
