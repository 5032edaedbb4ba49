# Wine prefixes set up as Windows hosts, for the end-to-end tests of the Windows program.
# Sourced, not run; expects $work and $exe.

export WINEDEBUG=-all
BASE_OVERRIDES="mscoree,mshtml="
# A program's first start in a prefix takes a while under Wine.
WINDOW_WAIT=60

# The program's bitness, from the machine field of its PE header (014c: i386), which follows the
# "PE\0\0" signature where the offset at 0x3c points.
program_machine=$(od -An -tx2 -j$(($(od -An -tu4 -j60 -N4 "$exe") + 4)) -N2 "$exe" | tr -d ' ')
program_bits=64
[ "$program_machine" = 014c ] && program_bits=32

# A fresh prefix named $1 for Windows $2, xp or win7, as that Windows runs the program: Windows XP
# as a 32-bit system at its own version (5.1) for the 32-bit program, where the patched Qt takes
# its XP paths; for a 64-bit build as the 64-bit XP (5.2). Windows 7 is 64-bit: a 32-bit program
# runs there through WoW64. Under XP, dwmapi, which XP lacks and Qt loads where it finds it, is
# disabled, so that Qt's fallback runs. The other later DLLs Qt looks for are asked for only on
# later Windows (shcore from 8.1, combase from 10), and Wine's own shlwapi and ole32 import them:
# they stay. Its Wine server stays up until end_prefix: Wine rebuilds the processor key whenever
# it starts.
new_prefix() {
    local version
    export WINEPREFIX="$work/prefix-$1" WINEARCH=win64 WINEDLLOVERRIDES=$BASE_OVERRIDES
    case $2 in
        xp)
            version=winxp64
            [ "$program_bits" = 32 ] && WINEARCH=win32 version=winxp
            WINEDLLOVERRIDES="$BASE_OVERRIDES;dwmapi=d"
            ;;
        win7) version=win7 ;;
    esac
    mkdir -p "$WINEPREFIX"
    # Wine offers its programs every font fontconfig finds on this machine, the dialog font
    # among them; Windows has none of those. With no font folders for fontconfig, a prefix
    # has only Wine's fonts and those copied into it below, so the dialog font on the screen
    # is the one the program carries. Set before the prefix is made: Wine keeps the fonts it
    # found there.
    export FONTCONFIG_FILE="$work/fonts.conf"
    echo '<fontconfig/>' >"$FONTCONFIG_FILE"
    wineserver -p </dev/null >/dev/null 2>&1
    timeout 180 wineboot -i >/dev/null 2>&1
    native_wine winecfg /v "$version" >/dev/null 2>&1
    # Tahoma, the Windows dialog font (Debian's Wine ships it), for Wine's own windows such as
    # the file choosers; the program carries its own dialog font.
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    # Windows has "Courier New", the font of the Windows version label; Wine has none. Liberation
    # Mono (fonts-liberation) is made to its metrics.
    cp /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    native_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
    rm -f "$work/analyzer.log"
}

# Runs a Wine program of the harness (reg, winepath, cmd, ...) as the prefix's own: where the
# 32-bit loader is installed, "wine" starts them as 32-bit programs, which in a 64-bit prefix
# read and write the registry's 32-bit view and are shown SysWOW64 as system32.
native_wine() {
    if [ "$WINEARCH" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then
        /usr/lib/wine/wine64 "$@"
    else
        wine "$@"
    fi
}

end_prefix() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    return 0
}

# The local path of a Windows path of the prefix.
unix_path() { native_wine winepath -u "$1" 2>/dev/null; }

windows_temp() { native_wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r'; }

set_processor_clock() {
    native_wine reg add 'HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0' /v '~MHz' /t REG_DWORD /d "$1" /f >/dev/null 2>&1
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

# The data of value $2 of key $1 as "reg query" shows it; "" names the default value.
registry_value() {
    local option=(/v "$2")
    [ -z "$2" ] && option=(/ve)
    native_wine reg query "$1" "${option[@]}" 2>/dev/null | tr -d '\r' |
        awk -F '    ' '$3 ~ /^REG_/ { print $4; exit }'
}

registry_lacks_key() { ! native_wine reg query "$1" >/dev/null 2>&1; }
registry_lacks_value() { ! native_wine reg query "$1" /v "$2" >/dev/null 2>&1; }

# A 64-bit Windows' regedit imports into the registry's 64-bit view, where the firmware reads;
# what a 32-bit program wrote there by mistake would be under Wow6432Node.
nothing_under_wow6432node() {
    local key
    for key in 'HKLM\SOFTWARE\Wow6432Node\Tarvik-Olm' 'HKLM\SOFTWARE\Wow6432Node\Tarvik&Olm'; do
        registry_lacks_key "$key" || { echo "$key exists" >&2; return 1; }
    done
}

# Starts kvxtool.exe in the background in folder $1 with the remaining arguments.
start_tool() {
    local folder=$1
    shift
    (cd "$folder" && KVX_ANALYZER_LOG="$(native_wine winepath -w "$work/analyzer.log" 2>/dev/null)" exec wine "$exe" "$@") \
        >"$work/tool.log" 2>&1 &
    tool=$!
}

# Ends kvxtool.exe, and with it the Wine process that started it.
stop_tool() { native_wine taskkill /f /im "$(basename "$exe")" >/dev/null 2>&1; }

# Types text as a keyboard would: through the X test extension, which carries the shift state.
# Keys sent to a window (xdotool --window) reach Wine without it, so that "C:" would arrive as
# "c;". Wine hands them to the window it last activated.
type_keys() { xdotool type --delay 50 "$1"; }

# Waits up to 10 s until the rectangle X,Y,WIDTH,HEIGHT of the window titled $2 shows something
# ($1 "drawn": more than one colour) or nothing ("blank").
wait_for_rectangle() { # drawn|blank, title, x, y, width, height
    local id colours
    id=$(wait_window "$2") || return 1
    for _ in $(seq 100); do
        colours=$(import -window "$id" -crop "${5}x${6}+${3}+${4}" -format %k info: 2>/dev/null)
        case $1 in
            drawn) [ "${colours:-0}" -gt 1 ] && return 0 ;;
            blank) [ "${colours:-0}" -eq 1 ] && return 0 ;;
        esac
        sleep 0.1
    done
    return 1
}

# Clicks the text field at X Y of the window titled $1, empties it and types $4 there, and sees
# it drawn in the rectangle $5 ("x y width height": the field right of where the caret starts).
replace_field_text() { # title, x, y, text, rectangle
    local rectangle
    read -ra rectangle <<<"$5"
    click_at "$1" "$2" "$3" || return 1
    xdotool key --delay 20 End $(printf 'BackSpace %.0s' $(seq 40))
    wait_for_rectangle blank "$1" "${rectangle[@]}" || { echo "the field of \"$1\" is not emptied" >&2; return 1; }
    type_keys "$4"
    wait_for_rectangle drawn "$1" "${rectangle[@]}" || { echo "\"$4\" is not drawn in the field of \"$1\"" >&2; return 1; }
}

# Wine's file and folder choosers (the common item dialog, 660 x 488 pixels): the path typed
# into the name field, then "Open" (a Return there did not open it).
choose_path() { # chooser title, Windows path
    replace_field_text "$1" 377 445 "$2" "275 440 220 12" || return 1
    click_at "$1" 560 472
    window_closes "$1"
}

# Wine's file chooser of GetOpenFileName, Windows XP's (557 x 360 pixels): the path typed into
# its "File name" field, then Return, which opens it.
choose_file_xp() { # chooser title, Windows path
    replace_field_text "$1" 300 302 "$2" "200 297 220 12" || return 1
    xdotool key Return
    window_closes "$1"
}

# Waits up to 10 s until the window titled $1 shows a selection, drawn in colour $2 ("R G B"),
# whose top is below row $3 (in its upper 260 rows, above its buttons); prints that top row.
selection_below() { # title, colour, row
    local id box
    id=$(wait_window "$1") || return 1
    for _ in $(seq 100); do
        box=$(import -window "$id" png:- | convert - -crop x260+0+0 +repage \
            -fill black +opaque "rgb(${2// /,})" -format %@ info: 2>/dev/null)
        [[ $box =~ ^[1-9][0-9]*x[0-9]+\+[0-9]+\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt "$3" ] &&
            { echo "${BASH_REMATCH[1]}"; return 0; }
        sleep 0.1
    done
    return 1
}

# Wine's folder chooser of SHBrowseForFolder, Windows XP's: a tree without an edit box (Qt asks
# for none), with the program's working folder selected (Qt's starting folder). Right opens that
# folder, its subfolder is selected by typing its name (the tree's type-ahead) and seen selected
# below it, and Return is OK.
choose_subfolder_xp() { # chooser title, name of a subfolder of the working folder
    local colour start
    colour=$(registry_value 'HKCU\Control Panel\Colors' Hilight)
    # On the blank top of the chooser, so that it takes the keys.
    click_at "$1" 160 20 || return 1
    start=$(selection_below "$1" "$colour" -1) || { echo "nothing is selected in \"$1\"" >&2; return 1; }
    xdotool key Right
    type_keys "$2"
    selection_below "$1" "$colour" "$start" >/dev/null || { echo "the selection stays at row $start" >&2; return 1; }
    xdotool key Return
    window_closes "$1"
}

# Types a line at the end of the text in the options editor (titled "kvxtool" under Wine),
# whose file holds one line, and sees it there: a click below the text puts the caret on the
# empty line after it.
editor_append_line() {
    # The file's line drawn: the editor is up.
    wait_for_rectangle drawn kvxtool 14 18 200 12 || return 1
    click_at kvxtool 400 300 || return 1
    type_keys "$1"
    xdotool key Return
    wait_for_rectangle drawn kvxtool 30 35 300 12 # right of where the caret starts
}
