#!/usr/bin/env bash
# Runs the benchmarks and prints their figures. Usage: bench/run.sh [COPY_MIB] [ROUNDS]
# Builds into build/ first (the same build as run.sh and test.sh).
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth libx11-dev
build_project build -DKVX_BENCHMARKS=ON >/dev/null
bin="$PROJECT_DIR/build/bench"
copy_mib=${1:-1024}
rounds=${2:-31}

echo "== commit on a simulation PC"
QT_QPA_PLATFORM=offscreen "$bin/bench_commit"

echo "== start-up to a shown dialog, $rounds rounds each, alternating"
host=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-host.XXXXXX")
cp -a "$PROJECT_DIR/examples/hosts/empty-simulation-pc/." "$host/"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$host"' EXIT
ours=() bare=() ours_kib=0 bare_kib=0
# Each start waits half a second after the previous program ended: started at once, both
# programs come up about 10 ms slower, an equal addend that would hide part of the
# difference between them.
for _ in $(seq "$rounds"); do
    sleep 0.5
    read -r seconds kib < <(cd "$host" && KVX_HOST_ROOT="$host" "$bin/startup_probe" "KVA Installation Information V1.5.0" "$PROJECT_DIR/build/kvxtool")
    ours+=("$seconds"); ours_kib=$kib
    rm -rf "$host/registry/HKEY_CURRENT_USER.reg"
    sleep 0.5
    read -r seconds kib < <("$bin/startup_probe" "bare dialog" "$bin/bare_dialog")
    bare+=("$seconds"); bare_kib=$kib
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
m_ours=$(median "${ours[@]}")
m_bare=$(median "${bare[@]}")
awk -v o="$m_ours" -v b="$m_bare" -v ok="$ours_kib" -v bk="$bare_kib" 'BEGIN {
    printf "kvxtool %.1f ms, bare dialog %.1f ms: ratio %.2f (target <= 1.3)\n", o * 1000, b * 1000, o / b
    printf "peak memory: kvxtool %d KiB, bare dialog %d KiB: ratio %.2f\n", ok, bk, ok / bk }'

echo "== stick copy of $copy_mib MiB against cp"
(cd "$PROJECT_DIR/build" && QT_QPA_PLATFORM=offscreen "$bin/bench_copy" "$copy_mib")

echo "== verified stick creation of $copy_mib MiB against cp, sync, dropped cache and cmp"
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
    QT_QPA_PLATFORM=offscreen "$bin/bench_verify" /dev/shm "$copy_mib"
else
    echo "skipped on tmpfs: /dev/shm is not a tmpfs here"
fi
QT_QPA_PLATFORM=offscreen "$bin/bench_verify" "$PROJECT_DIR/build" "$copy_mib"
