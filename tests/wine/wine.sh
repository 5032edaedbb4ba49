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
    # Wine offers its programs every font fontconfig finds on this machine, the dialog font
    # among them; Windows has none of those. With no font folders for fontconfig, a prefix
    # has only Wine's fonts and those copied into it below, so the dialog font on the screen
    # is the one the program carries. Set before the prefix is made: Wine keeps the fonts it
    # found there.
    export FONTCONFIG_FILE="$work/fonts.conf"
    echo '<fontconfig/>' >"$FONTCONFIG_FILE"
    wineserver -p </dev/null >/dev/null 2>&1
    timeout 180 wineboot -i >/dev/null 2>&1
    wine winecfg /v "$2" >/dev/null 2>&1
    # Tahoma, the Windows dialog font (Debian's Wine ships it), for Wine's own windows such as
    # the file choosers; the program carries its own dialog font.
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    # Windows has "Courier New", the font of the Windows version label; Wine has none. Liberation
    # Mono (fonts-liberation) is made to its metrics.
    cp /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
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

# The data of value $2 of key $1 as "wine reg query" shows it; "" names the default value. More
# options of "reg query" may follow, such as the registry view (/reg:64).
registry_value() {
    local key=$1 option=(/v "$2")
    [ -z "$2" ] && option=(/ve)
    shift 2
    wine reg query "$key" "${option[@]}" "$@" 2>/dev/null | tr -d '\r' |
        awk -F '    ' '$3 ~ /^REG_/ { print $4; exit }'
}

registry_lacks_key() { ! wine reg query "$@" >/dev/null 2>&1; } # key, options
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
