# Shared by run.sh and test.sh: installs what is missing and builds. Sourced, not run.

PROJECT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# fonts-liberation: the dialog font on Linux, and the metric twin of the forms' "Courier New".
# libxxhash-dev: the header of the stick's checksum, compiled into both programs.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-liberation libxxhash-dev)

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

# Configures the project in the folder given (default: build) with the CMake options that follow.
configure_project() {
    local folder=${1:-build}
    shift || true
    cmake -S "$PROJECT_DIR" -B "$PROJECT_DIR/$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# Configures and builds everything, the tests included, in the folder given (default: build).
build_project() {
    configure_project "$@"
    cmake --build "$PROJECT_DIR/${1:-build}" --parallel
}

# Starts a virtual display in the background and exports DISPLAY; XVFB_PID names it, for the
# caller to stop. Xvfb picks a free display number itself and writes it when it accepts
# connections: a number chosen here could belong to another display, whose socket would then be
# taken for ours. Fails when the display does not come up within 5 s.
start_xvfb() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
        if [ -s "$number_file" ]; then
            export DISPLAY=":$(head -n 1 "$number_file")"
            unset QT_QPA_PLATFORM
            rm -f "$number_file"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$number_file"
    return 1
}
