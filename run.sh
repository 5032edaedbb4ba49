#!/usr/bin/env bash
# Builds kvxtool and runs it with the arguments given on a scratch copy of an example host
# (KVX_EXAMPLE_HOST, default empty-simulation-pc), unless KVX_HOST_ROOT names a host.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

# xvfb: a virtual display for a machine that has none (xvfb-run, below).
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth
configure_project build
cmake --build "$PROJECT_DIR/build" --parallel --target kvxtool

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: there is no display to show the dialog on. Start it from a desktop session, or" \
         "run 'xvfb-run -a ./run.sh' for a virtual display, or 'QT_QPA_PLATFORM=offscreen ./run.sh'" \
         "for a run without any window." >&2
    exit 1
fi

if [ -z "${KVX_HOST_ROOT:-}" ]; then
    example="$PROJECT_DIR/examples/hosts/${KVX_EXAMPLE_HOST:-empty-simulation-pc}"
    [ -d "$example" ] || { echo "run.sh: no example host '$example'" >&2; exit 1; }
    export KVX_HOST_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kvx-host.XXXXXX")
    cp -a "$example/." "$KVX_HOST_ROOT/"
    echo "Simulated host: $KVX_HOST_ROOT (a copy of $example)"
fi
exec "$PROJECT_DIR/build/kvxtool" "$@"
