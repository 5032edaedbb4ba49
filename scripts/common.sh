# Shared by run.sh and test.sh: installs what is missing and builds. Sourced, not run.

PROJECT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# fonts-liberation: the dialog font on Linux, and the metric twin of the forms' "Courier New".
# libxxhash-dev: the header of the stick's checksum, compiled into both programs.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-liberation libxxhash-dev)

# Runs a command as root: through sudo for another user.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages given that are not installed yet.
install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${missing[@]}" >/dev/null
}

# True when this machine runs 32-bit x86 programs: a kernel without IA32 support refuses them
# ("Exec format error"). Asked of a tiny i386 program made with binutils, which exits with 42.
runs_32bit_code() {
    local probe status
    probe=$(mktemp -d)
    printf '.globl _start\n_start:\n\tmovl $1, %%eax\n\tmovl $42, %%ebx\n\tint $0x80\n' >"$probe/exit42.s"
    as --32 -o "$probe/exit42.o" "$probe/exit42.s" && ld -m elf_i386 -o "$probe/exit42" "$probe/exit42.o"
    "$probe/exit42" 2>/dev/null
    status=$?
    rm -rf "$probe"
    [ "$status" -eq 42 ]
}

# Installs Wine for the Windows programs' tests and benchmarks and sets WINE_ARCH to what they
# run, and WINE_ARCH_REASON to why: i686, kvxtool.exe as it ships, where this machine runs 32-bit
# x86 code (Debian's wine32 runs it in 32-bit prefixes and through WoW64 in 64-bit ones); x86_64,
# the same source as a 64-bit program, where it does not. Never found out by installing wine32:
# without 32-bit support it makes "wine" fail for every program.
prepare_wine() {
    install_missing binutils wine wine64 fonts-wine
    if runs_32bit_code; then
        dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
        install_missing wine32:i386
        WINE_ARCH=i686
        WINE_ARCH_REASON="this machine runs 32-bit x86 code"
    else
        if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "ok installed"; then
            echo "wine32 cannot run on this machine and makes wine fail for every program: removing it"
            DEBIAN_FRONTEND=noninteractive as_root apt-get remove -y -qq wine32:i386 >/dev/null
        fi
        WINE_ARCH=x86_64
        WINE_ARCH_REASON="this machine runs no 32-bit x86 code (its kernel refuses an i386 program)"
    fi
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
    # -noreset: otherwise the server resets whenever its last client leaves, and the reset drops
    # every connection still in its setup; a program that connected just as an xdotool or the
    # program before it ended lost its display, and Qt aborts then.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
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
