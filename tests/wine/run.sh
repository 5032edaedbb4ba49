#!/usr/bin/env bash
# End-to-end: the Windows program, kvxtool.exe, under Wine on a virtual display, on hosts set up
# as Windows has them, one fresh Wine prefix per group of scenarios. The outcome is read back
# from Wine's registry and the prefix's files. Usage: run.sh KVXTOOL_EXE
set -uo pipefail
# ctest ends a test that overruns its limit (900 s) with SIGKILL, which no trap sees: the Wine
# server of a prefix, which leaves the process tree and stays up, and the work folder with its
# prefixes would outlive the run. So the test ends itself first: SIGTERM ends the shell at
# once and runs its EXIT trap. (--foreground keeps the test in ctest's process group, which
# an interrupted ctest signals.)
time_limit=840
if [ -z "${KVX_WINE_TIME_LIMITED:-}" ]; then
    KVX_WINE_TIME_LIMITED=1 timeout --foreground -k 30 "$time_limit" "$0" "$@"
    status=$?
    [ "$status" -eq 124 ] && echo "FAIL: the Wine tests took longer than $time_limit s"
    exit "$status"
fi
exe=$(realpath "$1")
for tool in wine wineboot wineserver Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$exe" ] || { echo "SKIP: no Windows program at $exe (scripts/windows-program.sh builds it)"; exit 77; }

source "$(dirname "$0")/../../scripts/common.sh"
source "$(dirname "$0")/../support/e2e.sh"
source "$(dirname "$0")/wine.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-wine-e2e.XXXXXX")
XVFB_PID=
trap 'end_prefix; kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb || { echo "SKIP: Xvfb did not start"; exit 77; }
if [ "$program_bits" = 32 ]; then
    echo "$exe: the 32-bit program; Windows XP in 32-bit prefixes, Windows 7 in 64-bit ones through WoW64"
else
    echo "$exe: a 64-bit build; Windows XP as its 64-bit edition, Windows 7 in 64-bit prefixes"
fi

# Makes the key $2 of HKCU or HKLM ($1) one that everyone may read and nobody may change, through
# a helper built here for the program's architecture.
read_only_key() { # HKCU|HKLM, key
    local compiler=x86_64-w64-mingw32-gcc-win32
    [ "$program_bits" = 32 ] && compiler=i686-w64-mingw32-gcc-win32
    [ -x "$work/readonlykey.exe" ] ||
        "$compiler" -municode -Wall -Werror -O2 -o "$work/readonlykey.exe" "$(dirname "$0")/readonlykey.c" -ladvapi32 ||
        return 1
    wine "$work/readonlykey.exe" "$@"
}

tool_title="KVA Installation Information V1.5.0"
settings_key='HKLM\SOFTWARE\Tarvik-Olm\KVx Firmware'
company_key='HKLM\SOFTWARE\Tarvik&Olm'
hardware_key='HKLM\SOFTWARE\Tarvik&Olm\Hardware'
user_key='HKCU\Software\Tarvik-Olm\KVx Firmware'

# Every value of the configuration a commit of KVA66 on a QMB9 under Windows XP imports: both
# value blocks, the host's hardware section and the start type of "ialm".
qmb9_kva66_values() {
    local key
    for key in "$settings_key" "$company_key"; do
        printf '%s|%s|%s\n' "$key" "T&O AllUsers" 2 "$key" "T&O Target" KVA66 "$key" "T&O WinVer" WINXP \
            "$key" "T&O InstallReboot" Force "$key" "T&O RebootMsg" Suppress "$key" "T&O Version" 1.5.0 \
            "$key" "T&O Host" QMB9 "$key" "T&O LxiSupport" Enabled "$key" targetMaterial 5521.7004k66
    done
    printf '%s|%s|%s\n' "$hardware_key" "" 1.0 \
        "$hardware_key" 'PCI\VEN_1093&DEV_C801&SUBSYS_00000000' "T&O GPIB(TNT5004) Controller & Talker/Listener Mode" \
        "$hardware_key" 'PCI\VEN_17CC&DEV_2280' "T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0" \
        "$hardware_key" 'PCI\VEN_10B5&DEV_5406' "T&O KVA DSP-Modul Driver" \
        'HKLM\SYSTEM\CurrentControlSet\Services\ialm' Start 0x3
}

# The rightmost column with ink in the rectangle X,Y,WIDTH,HEIGHT of the window titled $1;
# nothing when the rectangle is blank.
ink_right_edge() { # title, x, y, width, height
    local id geometry
    id=$(wait_window "$1") || return 1
    # "WIDTH PAGEWIDTHxPAGEHEIGHT+X+Y": the width of the ink and where it starts in the rectangle
    geometry=$(import -window "$id" png:- | convert - -crop "${4}x${5}+${2}+${3}" +repage -trim \
        -format '%w %g' info: 2>/dev/null)
    [[ $geometry =~ ^([0-9]+)\ [0-9]+x[0-9]+\+([0-9]+)\+[0-9]+$ ]] || return 0
    [ "${BASH_REMATCH[1]}" -lt "$4" ] && echo $(($2 + BASH_REMATCH[2] + BASH_REMATCH[1] - 1))
}

# Where a radio button at X Y WIDTH HEIGHT of the tool dialog draws its line of text: right of
# its round indicator, on the middle half of its height (the combo box below overlaps the
# bottom of "KVA66"); scaled to $2 percent.
text_area() { # "x y width height", scale in percent
    local x y width height
    read -r x y width height <<<"$1"
    echo $(((x + 15) * $2 / 100)) $(((y + height / 4) * $2 / 100)) $(((width - 15) * $2 / 100)) $((height / 2 * $2 / 100))
}

# True when the tool dialog, drawn at $1 percent of its size, shows every radio button's text
# whole. A text cut off by its button's edge is either clipped there, leaving ink in the
# button's last columns, or loses its last letter whole, which shows only against a text that
# must be shorter: "QMB11" must reach a digit further right than "QMB9" above it.
radio_texts_whole() { # scale in percent
    local scale=$1 name button_x button_y button_width button_height x y width height qmb9 qmb11
    # name x y width height: each radio button in the dialog's coordinates
    while read -r name button_x button_y button_width button_height; do
        read -r x y width height <<<"$(text_area "$button_x $button_y $button_width $button_height" "$scale")"
        wait_for_rectangle drawn "$tool_title" "$x" "$y" "$width" "$height" ||
            { echo "no text is drawn on $name" >&2; return 1; }
        wait_for_rectangle blank "$tool_title" $(((button_x + button_width - 2) * scale / 100)) "$y" $((2 * scale / 100)) "$height" ||
            { echo "the text of $name is clipped at its right edge" >&2; return 1; }
    done <<'RADIOS'
qmb6butt 40 40 50 30
qmb7butt 40 70 50 30
pnxbutt 40 100 50 30
simulbutt 40 130 100 30
qmb9butt 140 40 50 30
qmb11butt 140 70 50 30
bsuitebutt 240 40 151 31
vortanbutt 240 70 151 31
vortanNewButt 240 100 151 31
nonebutt 240 130 151 31
kvabutt 40 200 101 31
kva66butt 40 230 101 31
kvbbutt 40 260 50 31
lxibutt 240 200 150 20
RADIOS
    qmb9=$(ink_right_edge "$tool_title" $(text_area "140 40 50 30" "$scale"))
    qmb11=$(ink_right_edge "$tool_title" $(text_area "140 70 50 30" "$scale"))
    [ -n "$qmb9" ] && [ -n "$qmb11" ] && [ "$qmb11" -ge $((qmb9 + 3 * scale / 100)) ] ||
        { echo "\"QMB11\" ends at column ${qmb11:-none}, \"QMB9\" at ${qmb9:-none}: its last digit is missing" >&2; return 1; }
}

window_size() { # title: prints WIDTHxHEIGHT
    local id
    id=$(wait_window "$1") || return 1
    import -window "$id" -format '%wx%h' info:
}

not_in_log() { ! grep -q -- "$1" "$work/tool.log"; }

# True when every key|name|data row on standard input reads back from the registry as given. A
# value that differs is shown with what "reg query" said of it, its exit code and errors included:
# a value the program left otherwise and a query that failed read alike.
registry_holds() {
    local key name data actual
    while IFS='|' read -r key name data; do
        actual=$(registry_value "$key" "$name")
        [ "$actual" = "$data" ] && continue
        echo "$key\\$name is \"$actual\", not $data; reg query says:" >&2
        native_wine reg query "$key" /v "$name" 2>&1 | tr -d '\r' | grep -v '^$' | head -n 3 >&2
        echo "(exit code ${PIPESTATUS[0]})" >&2
        return 1
    done
}

# True when the Windows label (46 x 31 at 140,130 of the tool dialog) shows $1, "W-XP" or "WIN7".
# Its font has a fixed pitch: the four letters fill four equal cells, and the second tells the
# two apart, a hyphen being a short stroke in the middle, an "I" as tall as the text.
windows_label_shows() { # W-XP or WIN7
    local id width height left colours second
    wait_for_rectangle drawn "$tool_title" 140 130 46 31 || return 1
    id=$(wait_window "$tool_title") || return 1
    import -window "$id" -crop 46x31+140+130 +repage "$work/label.png"
    read -r width height left <<<"$(convert "$work/label.png" -trim -format '%w %h %X' info:)"
    # The middle of the second cell: its ink's colours and height.
    read -r colours second <<<"$(convert "$work/label.png" -crop "$((width / 8))x31+$((${left#+} + width * 5 / 16))+0" \
        +repage -format '%k ' -write info: -trim -format %h info:)"
    [ "$colours" -gt 1 ] || { echo "the label's second letter is blank" >&2; return 1; }
    case $1 in
        W-XP) [ "$second" -le $((height / 3)) ] ;;
        WIN7) [ "$second" -ge $((height * 2 / 3)) ] ;;
    esac || { echo "the label's second letter is $second of its $height rows tall" >&2; return 1; }
}

# Whether the file at the Windows path $1 has the system attribute: attrib lists the file's
# attribute letters before its path.
has_system_attribute() { native_wine cmd /c attrib "$1" 2>/dev/null | awk 'NR == 1 { print $1 }' | grep -q S; }

# Setups in C:\kvx\setups and an empty C:\kvx\stick; $stick_work is the local path of C:\kvx.
put_setups() {
    stick_work=$(unix_path 'C:\kvx')
    mkdir -p "$stick_work/setups" "$stick_work/stick"
    head -c 100000 /dev/urandom >"$stick_work/setups/tool.exe"
    head -c 100000 /dev/urandom >"$stick_work/setups/vortan.exe"
    # Copied and read back in two blocks, the last of them no whole number of sectors.
    head -c 6000000 /dev/urandom >"$stick_work/setups/firmware.exe"
}

# From the tool dialog of the program started in C:\kvx: "USB Stick...", each setup chosen with
# the command $1 (chooser title, Windows path), the stick folder with the command and arguments
# that follow; then what is on the stick.
write_stick_through_choosers() { # file chooser command, folder chooser command and arguments
    local choose_file=$1 row setup
    shift
    check "USB Stick... opens the wizard" click_at "$tool_title" 370 252
    for row in 30:tool 70:vortan 110:firmware; do
        check "a ${row#*:} setup is chosen" click_at "KVx Image Wizard" 60 "${row%%:*}"
        check "in the file chooser" "$choose_file" "---" "C:\\kvx\\setups\\${row#*:}.exe"
    done
    check "Create Stick... asks for the stick" click_at "KVx Image Wizard" 60 192
    check "which is chosen in the folder chooser" "$@"
    # The box comes only after every file was read back from the stick (FILE_FLAG_NO_BUFFERING)
    # and found as written.
    check "the stick is ready" press kvxtool Return
    check "the program ends" tool_ends 60
    check "nothing is committed: the finished wizard closes the dialog" registry_lacks_key "$settings_key"
    for setup in tool vortan firmware; do
        check "the $setup setup is on the stick byte for byte" \
            cmp -s "$stick_work/setups/$setup.exe" "$stick_work/stick/autorun/$setup.exe"
    done
    check "the start script calls them, with CR LF line ends" cmp -s "$stick_work/stick/autorun/autorun.cmd" \
        <(printf 'timeout /t 30\r\nd:\r\ncd autoinstall\r\ncall tool.exe /i\r\ncall vortan.exe /i\r\ncall firmware.exe /i0\r\nshutdown /f /r /t 0\r\n')
    check "nothing else is on the stick" test "$(cd "$stick_work/stick" && find . ! -name system.dat | sort | tr '\n' ' ')" = \
        ". ./autorun ./autorun/autorun.cmd ./autorun/firmware.exe ./autorun/tool.exe ./autorun/vortan.exe "
}

echo "QMB9 under Windows XP: a refusal, then a command-line batch"
new_prefix qmb9 xp
set_processor_clock 2100
put_file 'C:\KVA\bin\Startup.exe' 2008-01-10
put_file 'C:\Program Files\Tarvik&Olm\BaseSuite\bin\ServiceBroker.exe' 2009-03-01
# An audit's "-check" changes nothing: reading the settings must not make the user's key.
check "the user's key is not there before -check" registry_lacks_key "$user_key"
check "-check says the installation may not go ahead (exit code 1)" \
    test "$(cd "$work" && timeout 60 wine "$exe" -check >/dev/null 2>&1; echo $?)" = 1
check "and leaves the user's key away" registry_lacks_key "$user_key"
start_tool "$work"
check "the refusal box appears" wait_window warning
check "no tool dialog beside it" no_window "$tool_title"
check "the box is confirmed" press warning Return
check "the program ends" tool_ends 60
check "nothing was configured" registry_lacks_key "$settings_key"
rm -rf "$(unix_path 'C:\KVA')" "$(unix_path 'C:\Program Files\Tarvik&Olm')"
temp=$(unix_path "$(windows_temp)")
# Without it the comparison below would hold between two empty listings.
check "the temporary folder is found" test -d "$temp"
temp_before=$(ls -A "$temp")
start_tool "$work" -hqmb9 -dkva66
check "the program ends" tool_ends 60
check "the 29-line configuration is in the registry" registry_holds < <(qmb9_kva66_values)
check "the embedded analyzer ran and ended" grep -q "AUDIOANALYZER ran" "$work/analyzer.log"
check "nothing but the run's log is left in the temporary folder" \
    test "$(ls -A "$temp" | grep -v '^kvxtool-.*\.log$')" = "$(grep -v '^kvxtool-.*\.log$' <<<"$temp_before")"
check "the run's log is there, new" test "$(comm -13 <(echo "$temp_before") <(ls -A "$temp") | grep -c '^kvxtool-[0-9]\{8\}-[0-9]\{6\}-[0-9]*\.log$')" = 1
# An installation script: a batch file that Windows' command interpreter runs, which waits for
# the program, reads its exit code and keeps its log.
echo "QMB9 under Windows XP: an installation script runs kvxtool.exe -quiet, a commit and a refusal"
script_folder=$(unix_path 'C:\kvx')
mkdir -p "$script_folder"
printf '@echo off\r\n"%s" -quiet -log:C:\\kvx\\install.log -update -hqmb9 -dkva66 2>>C:\\kvx\\errors.txt\r\n>>C:\\kvx\\outcome.txt echo %%1 %%ERRORLEVEL%%\r\n' \
    "$(native_wine winepath -w "$exe" 2>/dev/null)" >"$script_folder/install.cmd"
# A box would hold the program, and the script with it, until someone answered it. The script's
# own exit code is the program's.
run_script() {
    (cd "$script_folder" && timeout 120 wine cmd /c 'C:\kvx\install.cmd' "$1" >/dev/null 2>&1)
    [ $? -ne 124 ] || { echo "the script did not end in 120 s" >&2; return 1; }
}
check "the script runs to its end" run_script commit
put_file 'C:\KVA\bin\Startup.exe' 2008-01-10
put_file 'C:\Program Files\Tarvik&Olm\BaseSuite\bin\ServiceBroker.exe' 2009-03-01
# A configuration this version stored is not tested again: this one is the first.
native_wine reg delete "$settings_key" /f >/dev/null 2>&1
check "and again on the old firmware, with no configuration stored" run_script refusal
check "%ERRORLEVEL% is 0 after the commit, 1 after the refusal" \
    test "$(tr -d '\r' <"$script_folder/outcome.txt" 2>/dev/null)" = $'commit 0\nrefusal 1'
check "the configuration is in the registry" registry_holds < <(qmb9_kva66_values)
log_text() { tr -d '\r' <"$script_folder/install.log" | sed '1s/^\xef\xbb\xbf//'; }
log_says() { log_text | grep -qF -- "$1"; }
check "the log starts with a byte-order mark" test "$(head -c 3 "$script_folder/install.log" | od -An -tx1 | tr -d ' ')" = efbbbf
check "its lines end in CR LF" test "$(grep -c $'\r$' "$script_folder/install.log")" = "$(wc -l <"$script_folder/install.log")"
check "it holds both runs, each with its header" test "$(log_text | grep -c '^==== kvxtool 1.5.0, run of ')" = 2
check "the commit read back" log_says "read back: every value as imported"
check "the analyzer ended" log_says "analyzer: started, ended with exit code 0"
check "the refusal's text" log_says "refused: you must deinstall the old KVA Firmware and the 'T&O Framework' software"
check "and both exit codes" test "$(log_text | grep -o '^[0-9:.]* exit code [0-9]$' | cut -d' ' -f2- | tr '\n' ' ')" = "exit code 0 exit code 1 "
check "the refusal went to standard error as one line" \
    grep -q "^warning: warning: you must deinstall the old KVA Firmware and the 'T&O Framework' software and run" "$script_folder/errors.txt"
# A TMP longer than MAX_PATH: the folder it names is used or the commit refuses, never C:\tmp,
# which any user may have made (Qt 5 falls back to it).
tmp_folder=$(unix_path 'C:\tmp')
mkdir -p "$tmp_folder"
native_wine reg add 'HKCU\Environment' /v TMP /t REG_SZ /d "C:\\$(printf 'l%.0s' {1..300})" /f >/dev/null 2>&1
native_wine reg add 'HKCU\Environment' /v TEMP /t REG_SZ /d "C:\\$(printf 'l%.0s' {1..300})" /f >/dev/null 2>&1
start_tool "$work" -hqmb9 -dkva66
check "a TMP longer than MAX_PATH is refused with a box" press warning Return
check "the program ends" tool_ends 60
check "nothing is put into C:\tmp" test -z "$(ls -A "$tmp_folder")"
end_prefix

# Windows XP has no item dialog: GetOpenFileName's file chooser and SHBrowseForFolder's folder
# chooser come instead.
echo "simulation PC under Windows XP: the dialog, and USB Stick... through Windows XP's choosers"
new_prefix simulation-xp xp
put_setups
start_tool "$stick_work"
check "the Windows label shows W-XP" windows_label_shows W-XP
write_stick_through_choosers choose_file_xp choose_subfolder_xp "Browse for Folder" stick
end_prefix

echo "QMB7 under Windows 7: INSTALL.CFG with -update"
new_prefix qmb7 win7
set_processor_clock 1234
put_text 'C:\windows\system32\OEMINFO.INI' $'[General]\r\nManufacturer=Tarvik&Olm\r\nModel=QMB7KVA\r\n'
batch=$(unix_path 'C:\Setup')
mkdir -p "$batch"
printf -- '-update\r\n-dkvb400\r\n' >"$batch/INSTALL.CFG"
start_tool "$batch" -usb
check "the framework advice is shown" press warning Return
check "the program ends" tool_ends 60
check "KVB04 recorded" registry_holds <<<"$settings_key|T&O Target|KVB04"
check "the host found in the OEM file is recorded" registry_holds <<<"$settings_key|T&O Host|QMB7"
check "Windows 7 recorded" registry_holds <<<"$settings_key|T&O WinVer|WIN7"
check "nothing of it in the 32-bit programs' view" nothing_under_wow6432node
check "on Windows 7 the analyzer does not run" test ! -e "$work/analyzer.log"
# Windows PowerShell's ">" and Out-File write UTF-16 with a byte-order mark, Set-Content
# -Encoding UTF8 UTF-8 with one; some editors end lines with a lone CR. Each is read as written.
echo "QMB7 under Windows 7: INSTALL.CFG in UTF-16, and in UTF-8 with a byte-order mark and CR-only lines"
{ printf '\xff\xfe'; printf -- '-hqmb7\r\n-dkva\r\n-lxi\r\n' | iconv -f ASCII -t UTF-16LE; } >"$batch/INSTALL.CFG"
native_wine reg delete "$settings_key" /f >/dev/null 2>&1
start_tool "$batch"
check "the program ends without a box" tool_ends 60
check "KVA recorded, with LXI and the host from the file" \
    registry_holds <<<"$settings_key|T&O Target|KVA"$'\n'"$settings_key|T&O LxiSupport|Enabled"$'\n'"$settings_key|T&O Host|QMB7"
printf '\xef\xbb\xbf-hqmb7\r-dkvb400\r' >"$batch/INSTALL.CFG"
native_wine reg delete "$settings_key" /f >/dev/null 2>&1
start_tool "$batch"
check "the program ends without a box" tool_ends 60
check "KVB04 recorded, with the host from the file" \
    registry_holds <<<"$settings_key|T&O Target|KVB04"$'\n'"$settings_key|T&O Host|QMB7"
rm "$batch/INSTALL.CFG"
# "regedit /s" tells nothing of its outcome: only the read-back shows that nothing arrived. A
# batch without -update shows no other box.
echo "QMB7 under Windows 7: a regedit.exe that imports nothing"
cp "$(dirname "$exe")/embedded/AUDIOANALYZER.exe" "$(unix_path 'C:\windows\regedit.exe')"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;regedit.exe=n" start_tool "$work" -hqmb7 -dkva
check "the commit says the configuration is not in the registry" press warning Return
check "the program ends" tool_ends 60
check "the stand-in regedit ran" grep -q "AUDIOANALYZER ran" "$work/analyzer.log"
check "the last configuration stays" registry_holds <<<"$settings_key|T&O Target|KVB04"
end_prefix

echo "simulation PC under Windows 7: -auto, then the dialog with SW Options..."
new_prefix simulation win7
native_wine reg add "$user_key" /v "T&O AutoInstall" /t REG_SZ /d KVB400 /f >/dev/null 2>&1
start_tool "$work" -auto
check "the program ends without a window" tool_ends 60
check "KVB04 recorded" registry_holds <<<"$settings_key|T&O Target|KVB04"
check "simulation mode recorded" registry_holds <<<"$settings_key|SimulationMode|true"
check "the request is removed" registry_lacks_value "$user_key" "T&O AutoInstall"
check "nothing of it in the 32-bit programs' view" nothing_under_wow6432node
# A request is removed from where the settings read it, the machine's and the organisation's
# keys too: one left there would install again at every later -auto.
while IFS='|' read -r key word target; do
    native_wine reg add "$key" /v "T&O AutoInstall" /t REG_SZ /d "$word" /f >/dev/null 2>&1
    start_tool "$work" -auto
    check "-auto with the request in $key ends without a window" tool_ends 60
    check "$target recorded" registry_holds <<<"$settings_key|T&O Target|$target"
    check "the request is removed from $key" registry_lacks_value "$key" "T&O AutoInstall"
done <<PLACES
$settings_key|KVB800|KVB08
HKLM\Software\Tarvik-Olm\OrganizationDefaults|KVB200|KVB02
HKCU\Software\Tarvik-Olm\OrganizationDefaults|KVB400|KVB04
PLACES
# One that cannot be removed is told: it would install again at every later -auto.
native_wine reg add "$user_key" /v "T&O AutoInstall" /t REG_SZ /d KVB800 /f >/dev/null 2>&1
check "the user's key is made read-only" read_only_key HKCU 'Software\Tarvik-Olm\KVx Firmware'
start_tool "$work" -auto
check "-auto with a request that cannot be removed warns" press warning Return
check "the program ends" tool_ends 60
check "KVB08 recorded" registry_holds <<<"$settings_key|T&O Target|KVB08"
check "the request stays" registry_holds <<<"$user_key|T&O AutoInstall|KVB800"
options=$(unix_path 'C:\KVA\Config')
mkdir -p "$options"
printf '..KVA02..OPT-A-ANALOG\r\n..KVB04..OPT-B04-HDMI\r\n' >"$options/installedOptions.tx_"
printf 'OPT-A-ANALOG\r\n' >"$options/installedOptions.txt"
native_wine reg delete "$settings_key" /f >/dev/null 2>&1
start_tool "$work"
check "the Windows label shows WIN7" windows_label_shows WIN7
check "every radio button's text is whole" radio_texts_whole 100
# The editor shows the file whole or not at all: a file with a NUL (Qt 5's fromLatin1 of a
# QByteArray ends the text there) and one in UTF-16 are refused, and no editor opens over them.
for refused in 'OPT-A\r\nOPT-B\0\r\nOPT-C\r\nOPT-D\r\n' '\xff\xfeO\0P\0T\0-\0A\0\r\0\n\0'; do
    printf "$refused" >"$options/installedOptions.txt"
    cp "$options/installedOptions.txt" "$work/options-before"
    check "SW Options... on a file it cannot show whole" click_at "$tool_title" 270 252
    check "says so in a box" press warning Return
    check "and opens no editor" no_window kvxtool
    check "the file stays byte for byte" cmp -s "$options/installedOptions.txt" "$work/options-before"
done
printf 'OPT-A-ANALOG\r\n' >"$options/installedOptions.txt"
check "SW Options... opens the editor" click_at "$tool_title" 270 252
# A line of its own, so that a file saved on Cancel would show in the check after OK too.
check "a line is typed into it" editor_append_line OPT-DROPPED
check "Cancel" click_at kvxtool 200 577
check "closes the editor" window_closes kvxtool
check "and leaves the file byte for byte" cmp -s "$options/installedOptions.txt" <(printf 'OPT-A-ANALOG\r\n')
check "SW Options... opens it again" click_at "$tool_title" 270 252
check "a line is typed into it" editor_append_line OPT-B04-HDMI
check "the editor's OK" click_at kvxtool 594 577
check "closes the editor" window_closes kvxtool
check "and saves the edited text with CR LF line ends" \
    file_holds "$options/installedOptions.txt" $'OPT-A-ANALOG\r\nOPT-B04-HDMI\r\n'
check "OK commits" click_at "$tool_title" 370 292
check "the program ends" tool_ends 60
check "the configuration is committed, with no device" registry_holds <<<"$settings_key|T&O Target|XXX"
check "the edited options stay: no device was chosen" \
    cmp -s "$options/installedOptions.txt" <(printf 'OPT-A-ANALOG\r\nOPT-B04-HDMI\r\n')

echo "simulation PC under Windows 7: USB Stick... writes a stick through the Windows choosers over an earlier one"
put_setups
# The earlier stick: its start script and the setups it calls, the tool's read-only as files
# copied from a CD are (Wine keeps the attribute as the file's missing write permission). It
# goes as "del /f" removes it: a plain delete failed, and the tool's copy after it.
mkdir -p "$stick_work/stick/autorun"
printf 'timeout /t 30\r\nd:\r\ncd autoinstall\r\ncall tool.exe /i\r\ncall OLDB.exe /i\r\ncall OLDC.exe /i0\r\nshutdown /f /r /t 0\r\n' \
    >"$stick_work/stick/autorun/autorun.cmd"
for old in tool OLDB OLDC; do head -c 1000 /dev/urandom >"$stick_work/stick/autorun/$old.exe"; done
chmod a-w "$stick_work/stick/autorun/tool.exe"
# A file with the system attribute, not hidden: the clean-up keeps it, as a listing leaves it out.
head -c 1000 /dev/urandom >"$stick_work/stick/autorun/system.dat"
native_wine cmd /c attrib +s 'C:\kvx\stick\autorun\system.dat' >/dev/null 2>&1
native_wine reg delete "$settings_key" /f >/dev/null 2>&1
start_tool "$stick_work"
write_stick_through_choosers choose_path choose_path "Select Folder" 'C:\kvx\stick'
check "the system file stays" test -e "$stick_work/stick/autorun/system.dat"
check "with its attribute" has_system_attribute 'C:\kvx\stick\autorun\system.dat'

echo "simulation PC under Windows 7 at 144 DPI: the dialog grows with the screen's DPI"
native_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
start_tool "$work"
check "by half" test "$(window_size "$tool_title")" = 648x482
check "and every radio button's text is whole" radio_texts_whole 150
stop_tool
check "Qt agrees with the manifest's DPI awareness" not_in_log DpiAwareness
end_prefix

report
