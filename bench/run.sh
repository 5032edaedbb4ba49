#!/usr/bin/env bash
# Runs the benchmarks and prints their figures. Usage: bench/run.sh [COPY_MIB] [STARTUP_PAIRS]
# (defaults 1024 and 31). Every benchmark measures ours and a reference in pairs that take turns
# going first (bench/pairs.h) and prints the median ratio with its range.
# Builds into build/ first (the same build as run.sh and test.sh).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth libx11-dev libxdamage-dev
build_project build -DKVX_BENCHMARKS=ON >/dev/null
bin="$PROJECT_DIR/build/bench"
copy_mib=${1:-1024}
startup_pairs=${2:-31}

echo "== commit"
QT_QPA_PLATFORM=offscreen "$bin/bench_commit"

echo "== start-up"
host=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-host.XXXXXX")
cp -a "$PROJECT_DIR/examples/hosts/empty-simulation-pc/." "$host/"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$host"' EXIT
"$bin/bench_startup" "$startup_pairs" "$host" "$PROJECT_DIR/build/kvxtool" "$bin/bare_dialog"

echo "== stick copy against cp"
(cd "$PROJECT_DIR/build" && QT_QPA_PLATFORM=offscreen "$bin/bench_copy" "$copy_mib")

echo "== verified stick creation against cp, a flush, dropped pages and cmp"
(cd "$PROJECT_DIR/build" && QT_QPA_PLATFORM=offscreen "$bin/bench_verify" "$copy_mib")
