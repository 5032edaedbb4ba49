#!/usr/bin/env bash
# The stick's checksum in the Windows program's build against memcpy, under Wine: bench_checksum
# built as bench/wine-startup.sh builds its programs (build-windows-bench/), run in a fresh
# prefix. Usage: bench/wine-checksum.sh [SIZE_MIB [PAIRS]] (defaults 1024 and 11). Not part of
# the tests.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"
install_missing g++-mingw-w64-x86-64-win32 wine wine64

program=$(KVX_WINDOWS_ARCH=x86_64 "$PROJECT_DIR/scripts/windows-program.sh" build-windows-bench -DKVX_BENCHMARKS=ON | tail -n 1)
work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-bench-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
timeout 180 wineboot -i >/dev/null 2>&1
echo "$(wine --version)"
# Wine's console adds CR to every line.
timeout 600 wine "$(dirname "$program")/bench/bench_checksum.exe" "$@" | tr -d '\r'
