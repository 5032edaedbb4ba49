# Shared by run.sh and test.sh: installs what is missing and builds. Sourced, not run.

PROJECT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# fonts-liberation: the dialog font on Linux, and the metric twin of the forms' "Courier New".
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libfontconfig-dev fonts-liberation libssl-dev)

# Installs the Debian packages given that are not installed yet.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Configures and builds the project in the folder given (default: build).
build_project() {
    local folder=${1:-build}
    shift || true
    cmake -S "$PROJECT_DIR" -B "$PROJECT_DIR/$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$PROJECT_DIR/$folder" --parallel
}

# Starts a virtual display in the background and exports DISPLAY; XVFB_PID names it, for the
# caller to stop. Fails when the display does not come up within 5 s.
start_xvfb() {
    local number=$((100 + RANDOM % 800))
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$number"
    unset QT_QPA_PLATFORM
    for _ in $(seq 50); do
        [ -S "/tmp/.X11-unix/X$number" ] && return 0
        sleep 0.1
    done
    return 1
}
