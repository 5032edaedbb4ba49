#!/usr/bin/env bash
# Authenticode signing (scripts/sign-windows-program.sh) with a throw-away signer made here:
# copies of kvxtool.exe and its analyzer signed from a PKCS#12 file and from PEM files, and with
# a time stamp of a throw-away authority, each signature accepted by osslsigncode with its
# SHA-256 digest and the program's name, the signed programs still what Windows XP SP3 loads (the
# product checks), the password never shown; and a signer or time-stamp server that cannot be
# used leaves the program as it was, and says so.
# Usage: signing.sh KVXTOOL_EXE (the embedded analyzer is taken from beside it).
set -uo pipefail
exe=$(realpath "$1")
for tool in osslsigncode openssl python3 wrestool script; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$exe" ] || { echo "SKIP: no Windows program at $exe (scripts/windows-program.sh builds it)"; exit 77; }
analyzer=$(dirname "$exe")/embedded/AUDIOANALYZER.exe
here=$(cd "$(dirname "$0")" && pwd)
sign=$here/../../scripts/sign-windows-program.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/kvx-signing.XXXXXX")
authority=
trap '[ -n "$authority" ] && kill "$authority"; rm -rf "$work"' EXIT
source "$here/../support/e2e.sh"

# The signer: a self-signed certificate for code signing, its key encrypted with a password that
# only a file holds (openssl reads each password file once, so the PKCS#12 export gets a copy).
head -c 18 /dev/urandom | base64 >"$work/password"
cp "$work/password" "$work/password-copy"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=kvxtool throw-away signer" \
    -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
    -keyout "$work/key.pem" -passout "file:$work/password" -out "$work/cert.pem" 2>/dev/null &&
    openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passin "file:$work/password" \
        -passout "file:$work/password-copy" -out "$work/signer.p12" ||
    { echo "FAIL: openssl made no signer"; exit 1; }
printf 'not the password\n' >"$work/wrong-password"
# Password files are private, as the script demands; one that others can read is refused.
chmod 600 "$work/password" "$work/password-copy" "$work/wrong-password"
cp -p "$work/password" "$work/password-readable"
chmod 644 "$work/password-readable"
cp -p "$work/password" "$work/password-group"
chmod 640 "$work/password-group"
# A signer whose certificate expired in 2020: OpenSSL's own certificate authority dates it so.
mkdir "$work/expired"
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=kvxtool expired signer" -keyout "$work/expired/key.pem" \
    -out "$work/expired/request.pem" 2>/dev/null &&
    touch "$work/expired/index.txt" && echo 01 >"$work/expired/serial" &&
    printf '[ca]\ndefault_ca=d\n[d]\ndatabase=%s/index.txt\nnew_certs_dir=%s\nserial=%s/serial\ndefault_md=sha256\npolicy=p\n[p]\ncommonName=supplied\n' \
        "$work/expired" "$work/expired" "$work/expired" >"$work/expired/ca.cnf" &&
    openssl ca -config "$work/expired/ca.cnf" -selfsign -keyfile "$work/expired/key.pem" -in "$work/expired/request.pem" \
        -startdate 20200101000000Z -enddate 20200102000000Z -batch -notext -out "$work/expired/cert.pem" >/dev/null 2>&1 ||
    { echo "FAIL: openssl made no expired signer"; exit 1; }
# A time-stamp authority of its own, on a port of this machine.
mkdir "$work/authority"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=kvxtool throw-away time-stamp authority" \
    -addext extendedKeyUsage=critical,timeStamping -addext keyUsage=digitalSignature \
    -keyout "$work/authority/tsa.key" -out "$work/authority/tsa.pem" 2>/dev/null ||
    { echo "FAIL: openssl made no time-stamp authority"; exit 1; }
coproc AUTHORITY { exec python3 "$here/timestamp_authority.py" "$work/authority"; }
authority=$AUTHORITY_PID
read -r -t 10 port <&"${AUTHORITY[0]}" || { echo "FAIL: the time-stamp authority did not start"; exit 1; }

# Signs copies of both programs in folder $1, laid out as the build lays them out, with the
# signing environment given after it (VARIABLE=value...); the output goes to $1.log.
sign_both() { # folder, VARIABLE=value...
    local folder=$work/$1
    shift
    mkdir -p "$folder/embedded"
    cp "$exe" "$folder/kvxtool.exe"
    cp "$analyzer" "$folder/embedded/AUDIOANALYZER.exe"
    env "$@" "$sign" "$folder/embedded/AUDIOANALYZER.exe" "KVx audio analyzer" >"$folder.log" 2>&1 &&
        env "$@" "$sign" "$folder/kvxtool.exe" "KVA Installation Information" >>"$folder.log" 2>&1
}

# True when osslsigncode accepts the signature of $1, made with SHA-256 and naming program $2,
# against the throw-away certificate, with a time stamp of the authority when $3 is "yes" and
# none when it is "no".
signature_accepted() { # program, description, time-stamped
    osslsigncode verify -CAfile "$work/cert.pem" -TSA-CAfile "$work/authority/tsa.pem" -in "$1" >"$work/verify.txt" 2>&1 ||
        { tail -n 5 "$work/verify.txt" >&2; return 1; }
    grep -q 'Message digest algorithm  : SHA256' "$work/verify.txt" && grep -qF "Text description: $2" "$work/verify.txt" ||
        { grep -E 'digest algorithm|description' "$work/verify.txt" >&2; return 1; }
    case $3 in
        yes) grep -q 'Timestamp Server Signature verification: ok' "$work/verify.txt" ;;
        no) grep -q 'Timestamp is not available' "$work/verify.txt" ;;
    esac || { grep -i 'timestamp' "$work/verify.txt" >&2; return 1; }
}

# True when $1 with its signature removed is $2 byte for byte: signing changed nothing else.
only_signature_added() { # signed, original
    osslsigncode remove-signature -in "$1" -out "$work/unsigned.exe" >/dev/null 2>&1 && cmp "$work/unsigned.exe" "$2"
    local status=$?
    rm -f "$work/unsigned.exe"
    return $status
}

# Neither the signer's password nor that of a time-stamp address (below) is in the output $1.
not_shown() { ! grep -qF -e "$(cat "$work/password")" -e "secret" "$1"; }

product_checks_pass() { # signed kvxtool.exe, with the analyzer it carries beside it
    "$here/product.sh" "$1" >"$work/product.txt" 2>&1 || { grep -E 'FAIL|SKIP' "$work/product.txt" >&2; return 1; }
}

# name|time-stamped|the signing environment, words of VARIABLE=value
while IFS='|' read -r name stamped environment; do
    echo "signed from $name"
    # shellcheck disable=SC2086 # the environment is split into its words
    check "both programs are signed" sign_both "$name" $environment
    folder=$work/$name
    check "the password is not shown" not_shown "$folder.log"
    check "kvxtool.exe's signature is accepted" signature_accepted "$folder/kvxtool.exe" "KVA Installation Information" "$stamped"
    check "the analyzer's too" signature_accepted "$folder/embedded/AUDIOANALYZER.exe" "KVx audio analyzer" "$stamped"
    check "signing added the signature and changed nothing else" only_signature_added "$folder/kvxtool.exe" "$exe"
    check "in the analyzer too" only_signature_added "$folder/embedded/AUDIOANALYZER.exe" "$analyzer"
    mkdir -p "$folder-product/embedded"
    cp "$folder/kvxtool.exe" "$folder-product/"
    cp "$analyzer" "$folder-product/embedded/"
    check "the signed kvxtool.exe passes the product checks" product_checks_pass "$folder-product/kvxtool.exe"
    check "Windows XP SP3 loads the signed analyzer" python3 "$here/../xp/xp_load_check.py" "$folder/embedded/AUDIOANALYZER.exe"
done <<CASES
a PKCS#12 file|no|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password
PEM files|no|KVX_SIGN_CERT=$work/cert.pem KVX_SIGN_KEY=$work/key.pem KVX_SIGN_PASSWORD_FILE=$work/password
a PKCS#12 file with a time-stamp server|yes|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://127.0.0.1:$port/
a time-stamp server whose address holds a token|yes|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://127.0.0.1:$port/stamp?token=secret&user=me
CASES

# Signs a copy of the analyzer with the environment given, on a terminal of its own (script) whose
# input stays open and silent, where a prompt for a password would wait; gives up after 20 s
# (status 124).
sign_on_terminal() { # VARIABLE=value...
    local silence status
    cp "$analyzer" "$work/refused.exe"
    printf '%q ' env "$@" "$sign" "$work/refused.exe" "KVx audio analyzer" >"$work/command"
    rm -f "$work/silence"
    mkfifo "$work/silence"
    sleep 30 >"$work/silence" &
    silence=$!
    timeout 20 script -qec "bash $work/command" /dev/null <"$work/silence" >"$work/refused.log" 2>&1
    status=$?
    kill "$silence"
    wait "$silence" 2>/dev/null
    return $status
}
refused_and_unchanged() { # what the refusal must say
    cmp -s "$work/refused.exe" "$analyzer" || { echo "the program changed" >&2; return 1; }
    [ -z "$(find "$work" -maxdepth 1 -name '.signing.*')" ] || { echo "a signing folder is left" >&2; return 1; }
    grep -qF -- "$1" "$work/refused.log" || { tail -n 3 "$work/refused.log" >&2; return 1; }
}

echo "a signer or time-stamp server that cannot be used"
# what|the signing environment, words of VARIABLE=value|what the refusal says
while IFS='|' read -r what environment message; do
    # shellcheck disable=SC2086
    sign_on_terminal $environment
    status=$?
    check "$what: refused at once" test "$status" -ne 0 -a "$status" -ne 124
    check "$what: the program is unchanged, and the refusal says why" refused_and_unchanged "$message"
    check "$what: no password is shown" not_shown "$work/refused.log"
done <<CASES
no certificate|KVX_SIGN_PASSWORD_FILE=$work/password|KVX_SIGN_CERT names no certificate
a certificate file that is not there|KVX_SIGN_CERT=$work/missing.p12|no readable file at $work/missing.p12
the wrong password|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/wrong-password|is the password right?
an encrypted key and no password|KVX_SIGN_CERT=$work/cert.pem KVX_SIGN_KEY=$work/key.pem|could not be signed
a PEM certificate without its key|KVX_SIGN_CERT=$work/cert.pem KVX_SIGN_PASSWORD_FILE=$work/password|cannot be read
an expired certificate|KVX_SIGN_CERT=$work/expired/cert.pem KVX_SIGN_KEY=$work/expired/key.pem|the certificate has expired
a time-stamp address with a shell separator|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://ts.example/;reboot|not an http or https address
a time-stamp address with a user and password|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://user:secret@ts.example/|not an http or https address
a time-stamp address of another scheme|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=file:///etc/passwd|not an http or https address
a time-stamp server that cannot be reached|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/|could not be signed
a time-stamp server that cannot be reached, its address holding a token|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/stamp?token=secret|could not be signed
a time-stamp address with a user, a password and a token|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password KVX_SIGN_TIMESTAMP_URL=http://user:secret@127.0.0.1:$port/?token=secret|not an http or https address
a password file that others can read|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password-readable|is open to others (mode 644): make it private with chmod 600
a password file that its group can read|KVX_SIGN_CERT=$work/signer.p12 KVX_SIGN_PASSWORD_FILE=$work/password-group|is open to others (mode 640): make it private with chmod 600
CASES
report
