#!/usr/bin/env bash
# Takes the README's pictures from the real kvxtool on a virtual display:
# docs/images/tool-simulation-pc.png, tool-qmb9.png and image-wizard.png.
set -euo pipefail
source "$(dirname "$0")/common.sh"
install_missing "${BUILD_PACKAGES[@]}" xvfb xauth xdotool imagemagick
build_project build >/dev/null

out="$PROJECT_DIR/docs/images"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-shots.XXXXXX")
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT

window() { # title: waits for the window and prints its id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$id" ] && { sleep 0.5; echo "$id"; return; }
        sleep 0.1
    done
    echo "no window '$1'" >&2
    return 1
}

shoot() { # example host, picture name, then what to do before the picture
    local host="$work/$1"
    cp -a "$PROJECT_DIR/examples/hosts/$1" "$host"
    (cd "$work" && KVX_HOST_ROOT="$host" "$PROJECT_DIR/build/kvxtool") >/dev/null 2>&1 &
    local tool=$!
    local id
    id=$(window "KVA Installation Information V1.5.0")
    if [ "${3:-}" = wizard ]; then
        xdotool mousemove --window "$id" 370 252 click 1
        id=$(window "KVx Image Wizard")
    fi
    import -window "$id" "$out/$2"
    kill "$tool"
    wait "$tool" 2>/dev/null || true
    echo "wrote docs/images/$2"
}

shoot empty-simulation-pc tool-simulation-pc.png
shoot qmb9-windows-xp tool-qmb9.png
shoot empty-simulation-pc image-wizard.png wizard
