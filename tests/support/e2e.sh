# Shared by the end-to-end tests: counted checks, and windows on an X display driven with
# xdotool. Sourced, not run. Xvfb has no window manager: windows are found by their exact title
# and keys are sent to them.

passed=0
failed=0
# A failed check shows the first lines its command wrote to stderr (which value differed, which
# window was missing). The command runs in this shell, not in a subshell: it may wait for the
# program it started. Expects $work.
check() { # description, then a command that must succeed
    local description=$1
    shift
    if "$@" >/dev/null 2>"$work/check.err"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $description"
        head -n 5 "$work/check.err" | sed 's/^/  /'
    fi
}

# Waits up to $1 seconds for the program started as $tool to end; succeeds when it ended with
# exit code 0. One that does not end is stopped with the caller's stop_tool.
tool_ends() {
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$tool" 2>/dev/null || { wait "$tool"; return $?; }
        sleep 0.1
    done
    stop_tool
    return 1
}

# Waits up to $2 seconds for the program started as $tool to end, watching the display all the
# while; succeeds when it ended with exit code $1 and no window showed meanwhile. A box would
# hold the program until someone answers it, so it cannot pass unseen.
ends_without_window() { # exit code, seconds
    local before shown status
    before=$(visible_windows)
    for _ in $(seq $(($2 * 20))); do
        # Only a window that was not there counts: one of an earlier program may still be going.
        shown=$(comm -13 <(echo "$before") <(visible_windows))
        if [ -n "$shown" ]; then
            echo "a window showed: $(echo "$shown" | head -1 | xargs -r xdotool getwindowname)" >&2
            stop_tool
            return 1
        fi
        if ! kill -0 "$tool" 2>/dev/null; then
            wait "$tool"
            status=$?
            [ "$status" -eq "$1" ] || { echo "exit code $status, not $1" >&2; return 1; }
            return 0
        fi
        sleep 0.05
    done
    echo "it did not end in $2 s" >&2
    stop_tool
    return 1
}

# The closing line; succeeds when no check failed.
report() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# Waits up to WINDOW_WAIT seconds (default 30) for a window whose title matches exactly; prints
# its id.
wait_window() {
    for _ in $(seq $((${WINDOW_WAIT:-30} * 10))); do
        local id
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1)
        [ -n "$id" ] && { sleep 0.3; echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Sends keys to window $1. To the window with the focus xdotool sends them through the X test
# extension, but a release after the press closed that window goes to the closed window and
# fails: the key would stay held on the display, repeating into the next program's window.
# Released here through the extension (a key that is not held is left alone).
key_to_window() { # window id, keys
    xdotool key --window "$1" "${@:2}"
    xdotool keyup "${@:2}"
}

# Every visible window, by id.
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# Sends keys to window $1 until the program takes them: the window goes, or another one shows
# (the box the keys led to). Without a window manager a program takes keys only into the window
# it has made the focus, which a program that starts slowly (the first Wine program of a new
# prefix, a busy machine) may not have done yet when the first keys come: those are lost. Five
# tries, two seconds each; a window that stays on (the dialog while its commit runs) is judged by
# the checks that follow.
send_until_taken() { # window id, keys
    local before
    before=$(visible_windows)
    for _ in 1 2 3 4 5; do
        key_to_window "$@"
        for _ in $(seq 20); do
            sleep 0.1
            [ "$(visible_windows)" = "$before" ] || return 0
        done
    done
}

# Sends keys to the window titled $1 (see send_until_taken).
press() {
    local id
    id=$(wait_window "$1") || return 1
    send_until_taken "$id" "${@:2}"
    return 0
}

# Xvfb's root window is untitled too, so an untitled box is told by being new.
untitled_windows() { xdotool search --onlyvisible --name '^$' 2>/dev/null | sort; }

# Waits up to WINDOW_WAIT seconds (default 30: the box may come after a long piece of work)
# for an untitled window that is not among $1, and sends it the keys (see send_until_taken).
press_new_untitled() {
    local before=$1 id
    shift
    for _ in $(seq $((${WINDOW_WAIT:-30} * 10))); do
        id=$(comm -13 <(echo "$before") <(untitled_windows) | tail -1)
        if [ -n "$id" ]; then
            sleep 0.3
            send_until_taken "$id" "$@"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

type_into() { # window title, text
    local id
    id=$(wait_window "$1") || return 1
    xdotool type --window "$id" --delay 5 "$2"
}

click_at() { # window title, x, y within the window
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(wait_window "$1") || return 1
    # On the screen, not relative to the window: Wine's windows take only pointer events that
    # arrive where they are.
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# Waits up to WINDOW_WAIT seconds for the window titled $1 to be gone.
window_closes() {
    for _ in $(seq $((${WINDOW_WAIT:-30} * 10))); do
        no_window "$1" && return 0
        sleep 0.1
    done
    echo "\"$1\" stays open" >&2
    return 1
}

no_window() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Waits up to WINDOW_WAIT seconds until file $1 holds exactly the bytes $2: a program may write
# a file after the window that asked for it has closed.
file_holds() {
    for _ in $(seq $((${WINDOW_WAIT:-30} * 10))); do
        cmp -s "$1" <(printf '%s' "$2") && return 0
        sleep 0.1
    done
    return 1
}
