#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (osslsigncode, SHA-256 digest), with the
# certificate the environment names:
#   KVX_SIGN_CERT           a PKCS#12 file (.p12, .pfx) holding the certificate and its key; or,
#                           with KVX_SIGN_KEY, the certificate (and its chain) in PEM
#   KVX_SIGN_KEY            the certificate's private key (PEM), when KVX_SIGN_CERT is not PKCS#12
#   KVX_SIGN_PASSWORD_FILE  a file holding the password of the key or of the PKCS#12 file
#   KVX_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (http or https), when one is to be asked
# The password goes from its file to osslsigncode alone: it is on no command line and in no log,
# and its file must be private; a time-stamp address is told without its query.
# The build runs it on the embedded analyzer right after its link, before it is embedded, and on
# kvxtool.exe (CMakeLists.txt, KVX_SIGN).
# Usage: sign-windows-program.sh PROGRAM DESCRIPTION (the program name Windows shows when it asks
# for administrator rights)
set -euo pipefail

program=$1
description=$2
fail() { echo "sign-windows-program: $*" >&2; exit 1; }

[ -f "$program" ] || fail "no program at $program"
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (Debian package osslsigncode)"
[ -n "${KVX_SIGN_CERT:-}" ] || fail "KVX_SIGN_CERT names no certificate, and this build signs: build with scripts/windows-program.sh"
readable() { # variable name
    [ -f "${!1}" ] && [ -r "${!1}" ] || fail "$1: no readable file at ${!1}"
}
readable KVX_SIGN_CERT
if [ -n "${KVX_SIGN_KEY:-}" ]; then
    readable KVX_SIGN_KEY
    credentials=(-certs "$KVX_SIGN_CERT" -key "$KVX_SIGN_KEY")
else
    credentials=(-pkcs12 "$KVX_SIGN_CERT")
fi
if [ -n "${KVX_SIGN_PASSWORD_FILE:-}" ]; then
    readable KVX_SIGN_PASSWORD_FILE
    # As ssh refuses a private key that others can read: the password is the key's.
    mode=$(stat -L -c %a -- "$KVX_SIGN_PASSWORD_FILE")
    (( 8#$mode & 8#077 )) &&
        fail "KVX_SIGN_PASSWORD_FILE: $KVX_SIGN_PASSWORD_FILE is open to others (mode $mode): make it private with chmod 600 (chmod go-rwx) and sign again"
    password=(-readpass "$KVX_SIGN_PASSWORD_FILE")
    openssl_password=(-passin "file:$KVX_SIGN_PASSWORD_FILE")
else
    password=(-pass "")
    openssl_password=(-passin pass:)
fi
# Windows takes a signature made with an expired certificate for none; signing with one would
# look like success here.
if [ -n "${KVX_SIGN_KEY:-}" ]; then
    certificate=$(openssl x509 -in "$KVX_SIGN_CERT" 2>/dev/null) || fail "KVX_SIGN_CERT: no PEM certificate in $KVX_SIGN_CERT"
else
    certificate=$(openssl pkcs12 -in "$KVX_SIGN_CERT" -nokeys -clcerts "${openssl_password[@]}" </dev/null 2>/dev/null |
        openssl x509 2>/dev/null) || fail "KVX_SIGN_CERT: the certificate of $KVX_SIGN_CERT cannot be read (is the password right?)"
fi
openssl x509 -noout -checkend 0 <<<"$certificate" >/dev/null || fail "KVX_SIGN_CERT: the certificate has expired"
timestamp=()
stamp_note="no time stamp (KVX_SIGN_TIMESTAMP_URL is not set)"
if [ -n "${KVX_SIGN_TIMESTAMP_URL:-}" ]; then
    # A host, a port and a path of the characters a URL holds unencoded: no blank, quote, control
    # character or user name with a password reaches the request or the log.
    url_pattern='^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/%?=&+-]*)?$'
    [[ $KVX_SIGN_TIMESTAMP_URL =~ $url_pattern ]] ||
        fail "KVX_SIGN_TIMESTAMP_URL is not an http or https address of a host, port and path (not shown: it may hold a password)"
    timestamp=(-ts "$KVX_SIGN_TIMESTAMP_URL")
    # A query may carry the server's token: the address is told without it, here and in
    # osslsigncode's output, which names the address in full when the server fails.
    if [[ $KVX_SIGN_TIMESTAMP_URL == *\?* ]]; then
        hidden_query=${KVX_SIGN_TIMESTAMP_URL#*\?}
        stamp_note="time-stamped by ${KVX_SIGN_TIMESTAMP_URL%%\?*}?(query not shown)"
    else
        stamp_note="time-stamped by $KVX_SIGN_TIMESTAMP_URL"
    fi
fi

# osslsigncode writes only a new file: signed in a private folder beside the program, then
# renamed over it, so that the program is either unsigned or signed whole.
work=$(mktemp -d "$(dirname -- "$program")/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Without a terminal (setsid) and without input: for an encrypted key given no password OpenSSL
# asks on the terminal, or reads standard input where there is none, and the build, which shows
# a step's output only when it ends, would wait unseen. The limit covers the time-stamp server.
status=0
timeout 120 setsid -w osslsigncode sign "${credentials[@]}" "${password[@]}" -h sha256 -n "$description" \
    "${timestamp[@]}" -in "$program" -out "$work/signed" </dev/null >"$work/log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    log=$(<"$work/log")
    [ -n "${hidden_query:-}" ] && log=${log//"$hidden_query"/"(query not shown)"}
    printf '%s\n' "$log" >&2
    [ "$status" -eq 124 ] && fail "$program could not be signed: no answer within 120 s (the time-stamp server?)"
    fail "$program could not be signed (above)"
fi
chmod --reference="$program" "$work/signed"
mv -- "$work/signed" "$program"
echo "sign-windows-program: signed $(basename -- "$program") with SHA-256, $stamp_note"
