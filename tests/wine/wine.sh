# Wine prefixes set up as Windows hosts, for the end-to-end tests of the Windows program.
# Sourced, not run; expects $work and $exe.

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A program's first start in a prefix takes a while under Wine.
WINDOW_WAIT=60

# A fresh prefix named $1 that reports Windows version $2 (winecfg's names: winxp64, win7). Its
# Wine server stays up until end_prefix: Wine rebuilds the processor key whenever it starts.
new_prefix() {
    export WINEPREFIX="$work/prefix-$1"
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    timeout 180 wineboot -i >/dev/null 2>&1
    wine winecfg /v "$2" >/dev/null 2>&1
    # The dialogs were laid out for Tahoma, the Windows dialog font that Debian's Wine ships.
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    rm -f "$work/analyzer.log"
}

end_prefix() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    return 0
}

# The local path of a Windows path of the prefix.
unix_path() { winepath -u "$1" 2>/dev/null; }

windows_temp() { wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r'; }

set_processor_clock() {
    wine reg add 'HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0' /v '~MHz' /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

# An empty file at Windows path $1, last modified on date $2.
put_file() {
    local path
    path=$(unix_path "$1")
    mkdir -p "$(dirname "$path")"
    : >"$path"
    touch -d "$2" "$path"
}

put_text() { # Windows path, bytes
    local path
    path=$(unix_path "$1")
    mkdir -p "$(dirname "$path")"
    printf '%s' "$2" >"$path"
}

# The data of value $2 of key $1 as "wine reg query" shows it; "" names the default value.
registry_value() {
    local option=(/v "$2")
    [ -z "$2" ] && option=(/ve)
    wine reg query "$1" "${option[@]}" 2>/dev/null | tr -d '\r' |
        awk -F '    ' '$3 ~ /^REG_/ { print $4; exit }'
}

registry_lacks_key() { ! wine reg query "$1" >/dev/null 2>&1; }
registry_lacks_value() { ! wine reg query "$1" /v "$2" >/dev/null 2>&1; }

# Starts kvxtool.exe in the background in folder $1 with the remaining arguments.
start_tool() {
    local folder=$1
    shift
    (cd "$folder" && KVX_ANALYZER_LOG="$(winepath -w "$work/analyzer.log" 2>/dev/null)" exec wine "$exe" "$@") \
        >"$work/tool.log" 2>&1 &
    tool=$!
}

# Ends kvxtool.exe, and with it the Wine process that started it.
stop_tool() { wine taskkill /f /im "$(basename "$exe")" >/dev/null 2>&1; }
