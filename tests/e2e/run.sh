#!/usr/bin/env bash
# End-to-end: the real kvxtool on a virtual display, driven with xdotool as a user would,
# on copies of the example hosts. Usage: run.sh KVXTOOL EXAMPLE_HOSTS_FOLDER
set -uo pipefail
kvxtool=$1
examples=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/../../scripts/common.sh"
source "$(dirname "$0")/../support/e2e.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-e2e.XXXXXX")
XVFB_PID=
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb || { echo "SKIP: Xvfb did not start"; exit 77; }

# A fresh copy of an example host; prints its folder.
new_host() {
    local host="$work/host-$RANDOM$RANDOM"
    cp -a "$examples/$1" "$host"
    echo "$host"
}

# The temporary folder of the runs, where each leaves its log, unless a scenario names another.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# Starts kvxtool in the background in folder $1 on host $2 with the remaining arguments. Standard
# output goes to $work/tool.out, standard error to $work/tool.err.
start_tool() {
    local folder=$1 host=$2
    shift 2
    (cd "$folder" && KVX_HOST_ROOT="$host" KVX_ANALYZER_LOG="$host/analyzer.log" exec "$kvxtool" "$@") \
        >"$work/tool.out" 2>"$work/tool.err" &
    tool=$!
}

# What of the tool's is in temporary folder $1 besides its runs' logs.
not_the_log() {
    find "$1" -mindepth 1 -name 'kvxtool-*' -regextype posix-extended ! -regex '.*/kvxtool-[0-9]{8}-[0-9]{6}-[0-9]+\.log'
}

# The log the last run left in the temporary folder.
last_log() { ls -t "$work"/tmp/kvxtool-*.log | head -1; }
log_has() { tr -d '\r' <"$(last_log)" | grep -qF -- "$1"; }
error_has() { grep -qF -- "$1" "$work/tool.err"; }

stop_tool() { kill "$tool"; }

hive_has() { grep -qF -- "$2" "$1/registry/HKEY_LOCAL_MACHINE.reg"; }
user_hive_lacks() { ! grep -qF -- "$2" "$1/registry/HKEY_CURRENT_USER.reg"; }

tool_title="KVA Installation Information V1.5.0"

echo "refusal: old firmware with VORTAN 2.1"
host=$(new_host old-firmware-qmb9)
start_tool "$work" "$host"
check "the refusal box appears" wait_window warning
check "no tool dialog beside it" no_window "$tool_title"
check "the box is confirmed" press warning Return
check "exit code 0" tool_ends 20
check "nothing was configured" test ! -e "$host/registry/HKEY_CURRENT_USER.reg"

echo "first run on an empty simulation PC, OK"
host=$(new_host empty-simulation-pc)
start_tool "$work" "$host"
check "the dialog is shown" wait_window "$tool_title"
# Return reaches the default button. Only OK closes the window with the configuration recorded:
# with Cancel the default the window would close with nothing recorded, with no default it
# would stay.
return_presses_ok() {
    press "$tool_title" Return && window_closes "$tool_title" && hive_has "$1" '"SimulationMode"="true"'
}
check "OK is the default button" return_presses_ok "$host"
check "exit code 0" tool_ends 20
check "no device recorded" hive_has "$host" '"T&O Target"="XXX"'
check "simulation mode recorded" hive_has "$host" '"SimulationMode"="true"'

echo "batch file on QMB9"
host=$(new_host qmb9-windows-xp)
batch="$work/batch"
mkdir -p "$batch"
printf -- '-dkva66\r\n-hqmb9\r\n' >"$batch/INSTALL.CFG"
start_tool "$batch" "$host" -usb
check "exit code 0" tool_ends 20
check "KVA66 recorded" hive_has "$host" '"T&O Target"="KVA66"'
check "host recorded" hive_has "$host" '"T&O Host"="QMB9"'
check "the embedded analyzer ran" grep -q "AUDIOANALYZER ran" "$host/analyzer.log"

# Shared temporary folders in /tmp, where another user reaches them, with a folder of root's beside.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && [ -x /usr/bin/python3 ]; then
    shared_place=$(mktemp -d /tmp/kvx-e2e-shared.XXXXXX)
    trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work" "$shared_place"' EXIT
    chmod 755 "$shared_place"
    mkdir "$shared_place/root" && echo p >"$shared_place/root/precious.txt"
    # Runs the batch with TMPDIR a folder of mode $1 that a second user races in as $2.
    batch_raced() { # mode, racer's mode
        local shared="$shared_place/tmp-$1-$2"
        mkdir "$shared" && chmod "$1" "$shared"
        setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 \
            "$(dirname "$0")/../support/temporaryfolderracer.py" "$shared" "$2" "$shared_place/root" "$shared_place/ran" &
        racers+=($!)
        sleep 0.3 # the interpreter is at work
        TMPDIR="$shared" start_tool "$batch" "$host" -usb
    }
    racers=()
    for racing in link folder; do
        echo "batch file on QMB9, a shared temporary folder without the sticky bit, another user racing ($racing)"
        host=$(new_host qmb9-windows-xp)
        batch_raced 0777 $racing
        check "the commit refuses the temporary folder" press warning Return
        check "exit code 0" tool_ends 20
        touch "$shared_place/tmp-0777-$racing/stop"
        check "nothing was configured" eval '! hive_has "$host" "\"T&O Target\"=\"KVA66\""'
        check "the analyzer did not run" test ! -e "$host/analyzer.log"
        check "nothing of root's is touched" test "$(ls -A "$shared_place/root")" = precious.txt
        check "no script ran as root" test ! -e "$shared_place/ran"
        check "nothing but the run's log was made there" test -z "$(not_the_log "$shared_place/tmp-0777-$racing")"
        echo "batch file on QMB9, a shared temporary folder with the sticky bit, another user racing ($racing)"
        host=$(new_host qmb9-windows-xp)
        batch_raced 1777 $racing
        check "exit code 0" tool_ends 20
        touch "$shared_place/tmp-1777-$racing/stop"
        check "KVA66 recorded" hive_has "$host" '"T&O Target"="KVA66"'
        check "the embedded analyzer ran" grep -q "AUDIOANALYZER ran" "$host/analyzer.log"
        check "nothing of root's is touched" test "$(ls -A "$shared_place/root")" = precious.txt
        check "no script ran as root" test ! -e "$shared_place/ran"
        check "nothing but the run's log is left there" test -z "$(not_the_log "$shared_place/tmp-1777-$racing")"
    done
    wait "${racers[@]}" # each was told to stop
else
    echo "SKIP: a second user needs root, setpriv and /usr/bin/python3: no race in a shared temporary folder"
fi

echo "command-line batch with -update on QMB7"
host=$(new_host qmb7-windows7)
start_tool "$work" "$host" -update -dkvb400
check "the framework advice is shown" press warning Return
check "exit code 0" tool_ends 20
check "KVB04 recorded" hive_has "$host" '"T&O Target"="KVB04"'
check "on Windows 7 the analyzer does not run" test ! -e "$host/analyzer.log"

echo "automatic installation"
host=$(new_host empty-simulation-pc)
mkdir -p "$host/registry"
printf 'REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Tarvik-Olm\\KVx Firmware]\r\n"T&O AutoInstall"="KVB800"\r\n' \
    >"$host/registry/HKEY_CURRENT_USER.reg"
start_tool "$work" "$host" -auto
check "exit code 0" tool_ends 20
check "KVB08 recorded" hive_has "$host" '"T&O Target"="KVB08"'
check "the request is removed" user_hive_lacks "$host" "T&O AutoInstall"

echo "image wizard writes a stick"
host=$(new_host empty-simulation-pc)
sources="$work/setups"
stick="$work/stick"
mkdir -p "$sources" "$stick"
head -c 100000 /dev/urandom >"$sources/tool.exe"
head -c 100000 /dev/urandom >"$sources/vortan.exe"
head -c 6000000 /dev/urandom >"$sources/firmware.exe" # read back in two blocks
start_tool "$work" "$host"
check "USB Stick... opens the wizard" click_at "$tool_title" 370 252
for row in 30:tool 70:vortan 110:firmware; do
    check "a ${row#*:} setup is chosen" click_at "KVx Image Wizard" 60 "${row%%:*}"
    check "its chooser takes the path" type_into "---" "$sources/${row#*:}.exe"
    # The chooser's own accelerator: a Return would also reach the wizard behind it.
    check "and closes" press "---" alt+o
done
check "Create Stick... asks for the stick" click_at "KVx Image Wizard" 60 192
check "the stick folder is typed" type_into "Find Directory" "$stick"
untitled=$(untitled_windows)
check "and chosen" press "Find Directory" alt+c
# The ready box comes only after every copy and the script read back as written.
check "the stick is ready" press_new_untitled "$untitled" Return
check "exit code 0" tool_ends 20
check "the setups are on the stick" cmp -s "$sources/firmware.exe" "$stick/autorun/firmware.exe"
check "the start script calls them" grep -q "call firmware.exe /i0" "$stick/autorun/autorun.cmd"

# An earlier stick in $1/autorun: its start script and the setups it calls.
put_earlier_stick() {
    mkdir -p "$1/autorun"
    printf 'timeout /t 30\r\nd:\r\ncd autoinstall\r\ncall OLDA.exe /i\r\ncall OLDB.exe /i\r\ncall OLDC.exe /i0\r\nshutdown /f /r /t 0\r\n' \
        >"$1/autorun/autorun.cmd"
    local old
    for old in OLDA OLDB OLDC; do head -c 1000000 /dev/urandom >"$1/autorun/$old.exe"; done
}

# In the tool dialog: "USB Stick...", the three setups of $sources, "Create Stick..." and the
# stick folder $1.
choose_setups_and_stick() {
    local row
    check "USB Stick... opens the wizard" click_at "$tool_title" 370 252
    for row in 30:tool 70:vortan 110:firmware; do
        check "a ${row#*:} setup is chosen" click_at "KVx Image Wizard" 60 "${row%%:*}"
        check "its chooser takes the path" type_into "---" "$sources/${row#*:}.exe"
        check "and closes" press "---" alt+o
    done
    check "Create Stick... asks for the stick" click_at "KVx Image Wizard" 60 192
    check "the stick is typed" type_into "Find Directory" "$1"
    untitled=$(untitled_windows)
    check "and chosen" press "Find Directory" alt+c
}

# Answers the box that ends a stick's creation, the ready one (untitled, new since $untitled) or
# a copy error, which the offer to remove files follows (cancelled).
press_box_at_the_end() {
    for _ in $(seq 300); do
        if xdotool search --onlyvisible --name '^copy error$' >/dev/null 2>&1; then
            press "copy error" Return && press "Open" Escape
            return
        fi
        [ -n "$(comm -13 <(echo "$untitled") <(untitled_windows))" ] && { press_new_untitled "$untitled" Return; return; }
        sleep 0.1
    done
    return 1
}

# Fails, naming them, when the start script in folder $1 calls a setup the folder does not hold.
script_calls_only_what_is_there() {
    local name missing=
    [ -e "$1/autorun.cmd" ] || return 0
    for name in $(tr -d '\r' <"$1/autorun.cmd" | awk '$1 == "call" { print $2 }'); do
        [ -e "$1/$name" ] || missing="$missing $name"
    done
    [ -z "$missing" ] || { echo "the start script calls$missing" >&2; return 1; }
}

echo "a stick whose copy fails after the clean-up keeps no start script"
# A small medium (tests/support/smallmedium.h does the same in the Qt tests) holding an earlier
# stick: its start script and the setups it calls, which the clean-up removes. The copy then
# fails after its first block, as on a stick that holds no file that large: the program runs
# with a file size limit, the signal it would raise ignored.
used="$work/used-stick"
mkdir -p "$used"
if mount -t tmpfs -o size=24m tmpfs "$used" 2>/dev/null; then
    trap 'umount -l "$used" 2>/dev/null; kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
    put_earlier_stick "$used"
    head -c 16000000 /dev/urandom >"$sources/tool.exe"
    host=$(new_host empty-simulation-pc)
    trap '' XFSZ
    ulimit -S -f 8192
    start_tool "$work" "$host"
    ulimit -S -f unlimited
    trap - XFSZ
    choose_setups_and_stick "$used"
    check "the failed copy is told" press "copy error" Return
    check "the offer to remove files is cancelled" press "Open" Escape
    check "no start script calls the old setups" test ! -e "$used/autorun/autorun.cmd"
    check "which are gone" test ! -e "$used/autorun/OLDA.exe"
    check "no partial copy stays" test ! -e "$used/autorun/tool.exe"
    check "the wizard closes" press "KVx Image Wizard" Escape
    tool_ends 20
    umount -l "$used"

    echo "a stick filled by another writer during the copy calls no setup it lacks"
    # The medium is filled the moment the tool's copy appears: the copy that then fails (or, on
    # a machine that copies all before the filler starts, none) must leave no script behind that
    # calls a setup the stick does not hold, whichever end the stick comes to.
    mount -t tmpfs -o size=96m tmpfs "$used"
    put_earlier_stick "$used"
    head -c 64000000 /dev/urandom >"$sources/tool.exe" # thirteen blocks
    host=$(new_host empty-simulation-pc)
    start_tool "$work" "$host"
    choose_setups_and_stick "$used"
    # The program is held while the filler writes, so that the copy goes on only on a full medium.
    if timeout 30 bash -c 'until [ -e "$1" ]; do :; done' _ "$used/autorun/tool.exe"; then
        kill -STOP "$tool"
        dd if=/dev/zero of="$used/filler" bs=1M status=none 2>/dev/null
        kill -CONT "$tool"
    fi
    check "the end of the stick is told" press_box_at_the_end
    check "no start script calls a setup the stick lacks" script_calls_only_what_is_there "$used/autorun"
    check "the medium was filled during the copy" test -e "$used/filler"
    if xdotool search --onlyvisible --name '^KVx Image Wizard$' >/dev/null 2>&1; then
        check "the wizard closes" press "KVx Image Wizard" Escape
    fi
    tool_ends 20
    umount -l "$used"
else
    echo "SKIP: mounting a small tmpfs is not allowed here"
fi

echo "-quiet: a batch on QMB9 under Windows XP, without a window"
host=$(new_host qmb9-windows-xp)
start_tool "$work" "$host" -quiet -update -hqmb9 -dkva66
check "it ends with exit code 0 and no window shows" ends_without_window 0 20
check "KVA66 recorded" hive_has "$host" '"T&O Target"="KVA66"'
check "the embedded analyzer ran" grep -q "AUDIOANALYZER ran" "$host/analyzer.log"
check "the framework advice went to standard error" error_has "warning: warning: Please install the 'T&O VORTAN 3.1.18.21' framework."
check "and into the log" log_has 'warning message (no box: -quiet) "warning":'
check "the log says every step succeeded" log_has "commit: every step succeeded"

echo "-quiet: a refusal in a batch, which commits all the same"
host=$(new_host old-firmware-qmb9)
start_tool "$work" "$host" -quiet -update -dkva
check "it ends with exit code 1 and no window shows" ends_without_window 1 20
check "the refusal went to standard error" error_has "warning: warning: you must deinstall the old KVA Firmware"
check "KVA recorded all the same" hive_has "$host" '"T&O Target"="KVA"'

echo "-quiet: each mode that needs the dialog does nothing"
for arguments in "-quiet" "-quiet -usb" "-quiet -lab" "-auto -quiet"; do
    host=$(new_host empty-simulation-pc)
    # shellcheck disable=SC2086 # the arguments are words
    start_tool "$work" "$host" $arguments
    check "$arguments: exit code 5, no window" ends_without_window 5 20
    check "$arguments: the host is as it was" diff -r "$examples/empty-simulation-pc" "$host"
done

echo "-quiet: a typo does nothing"
host=$(new_host qmb9-windows-xp)
start_tool "$work" "$host" -quiet -dkva66 -hqmb9x
check "exit code 4, no window" ends_without_window 4 20
check "the log names it" log_has '"-hqmb9x" (not an option)'
check "the host is as it was" diff -r "$examples/qmb9-windows-xp" "$host"

echo "-check on every example host changes nothing"
for example in $(ls "$examples"); do
    host=$(new_host "$example")
    expected=0
    [ "$example" = old-firmware-qmb9 ] && expected=1
    start_tool "$work" "$host" -check
    check "$example: exit code $expected, no window" ends_without_window "$expected" 20
    check "$example: the host is as it was" diff -r "$examples/$example" "$host"
    check "$example: the verdict is printed" grep -qE "^(the installation may go ahead|refused: )" "$work/tool.out"
done

report
