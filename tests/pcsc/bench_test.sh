#!/usr/bin/env bash
# The PC/SC bench on its own, through OpenSC's pkcs11-tool and nothing of Kelvane: the
# tokens and certificates OpenSC finds in each reader, the PIN counters as the card keeps
# them and as OpenSC's token flags show them, PIN change and unblock with the PUK, a card
# that keeps its state when taken out, and a `down` that leaves no process behind.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
stack="$here/stack.sh"
# shellcheck source=scripts/wait.sh
source "$here/../../scripts/wait.sh"
bench=$(mktemp -d /tmp/kelvane-pcsc.XXXXXX)
run_before=$(ls -la /run/pcscd 2>&1 || true)
# The bench goes down even when this test is killed, its trap with it.
"$stack" guard $$ "$bench"

cleanup() {
    "$stack" down "$bench" || true
    rm -rf "$bench"
    # The guard case's client: killed, it has its guard take its bench down.
    [ -z "${client:-}" ] || kill -KILL "$client" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    echo "--- last card commands:" >&2
    tail -n 15 "$bench/card/apdu.log" >&2 2>/dev/null || true
    exit 1
}
ok() { echo "ok: $*"; }

expect_eq() { # actual expected what
    [ "$1" == "$2" ] || fail "$3: expected '$2', got '$1'"
}

p11() { pkcs11-tool --module "$KELVANE_PCSC_MODULE" "$@"; }

# The processes whose command line names the bench folder, but for the guard, which belongs
# to the bench's client; one a line.
bench_processes() { # folder
    pgrep -af -- "$1" | grep -vF "$here/guard.py" || true
}

# Whether OpenSC sees a card in the reader (0, 1 or 2): Yes or No.
pcsc_present() { # reader
    bash -c 'source "$1" && pcsc_card_present "$2" "$3"' bash "$stack" "$bench" "$1"
}

# One field of the card's own state (pin1_tries, puk_value, commands, reader, ...).
card() {
    "$stack" state | sed -n "s/^$1=//p"
}

expect_card() { # key=value...
    local pair
    for pair in "$@"; do
        expect_eq "$(card "${pair%%=*}")" "${pair#*=}" "card state ${pair%%=*}"
    done
}

# A field of the token in the slot with the given id, as pkcs11-tool -L prints it.
token() { # slot_id field
    p11 --list-slots | awk -v id="$(printf '0x%x' "$1")" -v field="$2" '
        /^Slot [0-9]+ \(0x[0-9a-f]+\)/ { here = ($3 == "(" id "):") }
        here && index($0, "  " field) == 1 { sub(/^[^:]*: /, ""); print }'
}

# The sorted CKA_IDs of the certificates a session on the slot finds.
certificate_ids() { # slot_id
    p11 --slot "$1" --list-objects --type cert | awk '/^  ID:/ { print $2 }' | sort | tr '\n' ' '
}

expect_certificate() { # slot_id cka_id der_file
    p11 --slot "$1" --read-object --type cert --id "$2" -o "$bench/read.der" >/dev/null 2>&1 ||
        fail "slot $1 has no certificate $2"
    cmp -s "$bench/read.der" "$bench/$3" || fail "certificate $2 of slot $1 differs from $3"
}

# Runs pkcs11-tool, expecting it to fail with the given PKCS#11 return value.
expect_rv() { # rv pkcs11-tool-arguments...
    local rv=$1 output
    shift
    if output=$(p11 "$@" 2>&1); then
        fail "pkcs11-tool $* succeeded, expected $rv"
    fi
    [[ $output == *"rv = $rv "* ]] || fail "pkcs11-tool $* answered: $output"
}

login() { # slot_id pin
    p11 --slot "$1" --login --pin "$2" --list-objects >/dev/null 2>&1
}

# --- up, and up again over a running bench
"$stack" up "$bench" >"$bench/up.out"
grep -qx "PCSCLITE_CSOCK_NAME=$bench/run/pcscd.comm" "$bench/up.out" || fail "up printed: $(cat "$bench/up.out")"
cmp -s "$bench/up.out" "$bench/env" || fail "up's output and DIR/env differ"
"$stack" up "$bench" >/dev/null
expect_eq "$(pgrep -fc -- "--config $bench/reader.conf.d" || true)" 1 "pcscd processes after a second up"
set -a
# shellcheck source=/dev/null
source "$bench/env"
set +a
expect_eq "$KELVANE_PCSC_DIR" "$bench" "KELVANE_PCSC_DIR"
ok "up starts one pcscd and prints the client environment"

# --- the card in the first reader: slots 0 and 1
"$stack" reset
"$stack" insert 0
expect_card reader=0
expect_eq "$(token 0 'token label')" "Kelvane eID (Authentication PIN)" "slot 0 label"
expect_eq "$(token 1 'token label')" "Kelvane eID (Signature PIN)" "slot 1 label"
expect_eq "$(certificate_ids 0)" "01 02 04 " "certificates of slot 0"
expect_eq "$(certificate_ids 1)" "03 04 " "certificates of slot 1"
while read -r slot id file; do
    expect_certificate "$slot" "$id" "$file"
done <<'TABLE'
0 01 auth.der
0 02 cipher.der
0 04 ca.der
1 03 sign.der
1 04 ca.der
TABLE
[ "$(card commands)" -gt 0 ] || fail "the card counted no commands"
ok "reader 0: PIN1 token in slot 0 (authentication, ciphering, CA), PIN2 token in slot 1 (signature, CA)"

# --- the card in the second reader: slots 4 and 5
"$stack" insert 1
expect_card reader=1
expect_eq "$(token 4 'token label')" "Kelvane eID (Authentication PIN)" "slot 4 label"
expect_eq "$(token 5 'token label')" "Kelvane eID (Signature PIN)" "slot 5 label"
expect_eq "$(token 0 'token label')" "" "slot 0 with the card in reader 1"
expect_certificate 4 01 auth.der
expect_certificate 5 03 sign.der
ok "reader 1: the same tokens in slots 4 and 5, none in slot 0"

# --- PIN change
"$stack" insert 0
p11 --slot 0 --login --pin 1234 --change-pin --new-pin 4321 >/dev/null 2>&1 || fail "PIN1 change"
expect_card pin1_value=4321 pin1_tries=3 pin2_value=123456
login 0 4321 || fail "login with the changed PIN1"
p11 --slot 1 --login --pin 123456 --change-pin --new-pin 246802 >/dev/null 2>&1 || fail "PIN2 change"
expect_card pin1_value=4321 pin2_value=246802 pin2_tries=3
ok "PIN1 and PIN2 change, each on its own token"

# --- wrong PINs count down to a lock
expect_rv CKR_PIN_INCORRECT --slot 0 --login --pin 0000 --list-objects
expect_card pin1_tries=2 pin2_tries=3
[[ $(token 0 'token flags') != *"final user PIN try"* ]] || fail "final try flag after one wrong PIN"
expect_rv CKR_PIN_INCORRECT --slot 0 --login --pin 0000 --list-objects
expect_card pin1_tries=1
[[ $(token 0 'token flags') == *"final user PIN try"* ]] || fail "no final try flag: $(token 0 'token flags')"
login 0 4321 || fail "login with the right PIN1 on its last try"
expect_card pin1_tries=3
for _ in 1 2; do expect_rv CKR_PIN_INCORRECT --slot 0 --login --pin 0000 --list-objects; done
expect_rv CKR_PIN_INCORRECT --slot 0 --login --pin 0000 --list-objects
expect_card pin1_tries=0
[[ $(token 0 'token flags') == *"user PIN locked"* ]] || fail "no lock flag: $(token 0 'token flags')"
expect_rv CKR_PIN_LOCKED --slot 0 --login --pin 4321 --list-objects
expect_card pin1_tries=0 pin2_tries=3
ok "wrong PIN1: counter 2, then final try, a right PIN refills it; three wrong lock it"

# --- unblock with the PUK
expect_rv CKR_PIN_INCORRECT --slot 0 --init-pin --login --login-type so --so-pin 87654321 --new-pin 1357
expect_card puk_tries=2 pin1_tries=0 pin1_value=4321
p11 --slot 0 --init-pin --login --login-type so --so-pin 12345678 --new-pin 1357 >/dev/null 2>&1 ||
    fail "unblock with the right PUK"
expect_card pin1_value=1357 pin1_tries=3 puk_tries=3
login 0 1357 || fail "login with the PIN set by the unblock"
p11 --slot 1 --init-pin --login --login-type so --so-pin 12345678 --new-pin 975310 >/dev/null 2>&1 ||
    fail "PIN2 set with the PUK"
expect_card pin2_value=975310 pin2_tries=3 pin1_value=1357
ok "a wrong PUK costs a PUK try; the right one sets PIN1 or PIN2 with a full counter"

# --- the card keeps its state when taken out and put back
expect_rv CKR_PIN_INCORRECT --slot 1 --login --pin 000000 --list-objects
"$stack" remove
expect_card reader=-1 pin1_value=1357 pin2_tries=2
expect_eq "$(token 0 'token label')" "" "slot 0 with no card"
"$stack" insert 0
expect_card reader=0 pin2_tries=2
login 0 1357 || fail "login after the card was put back"
login 1 975310 || fail "PIN2 login after the card was put back"
ok "state survives remove and insert"

# --- a blocked PUK
for _ in 1 2 3; do
    expect_rv CKR_PIN_INCORRECT --slot 1 --init-pin --login --login-type so --so-pin 87654321 --new-pin 112233
done
expect_card puk_tries=0
expect_rv CKR_PIN_LOCKED --slot 1 --init-pin --login --login-type so --so-pin 12345678 --new-pin 112233
expect_card puk_tries=0 pin2_value=975310 pin2_tries=3
ok "three wrong PUKs block it; then even the right one is refused"

# --- reset, and the exact form of `state` that C++ tests read
"$stack" reset
expect_eq "$("$stack" state)" "pin1_value=1234
pin1_tries=3
pin2_value=123456
pin2_tries=3
puk_value=12345678
puk_tries=3
commands=0
reader=0
holder=ilze
pcscd=running" "state after reset"
login 0 1234 || fail "login with PIN1 after reset"
ok "reset gives back the personalised card"

# --- the keypad reader: its name, slots and flags
expect_eq "$(p11 --list-slots | grep '^Slot')" "Slot 0 (0x0): Kelvane Bench Reader 00 00
Slot 1 (0x1): Kelvane Bench Reader 00 00
Slot 2 (0x4): Kelvane Bench Reader 00 01
Slot 3 (0x8): Kelvane Bench Keypad 00 00" "slots with the card in reader 0"
[[ $(token 0 'token flags') != *"PIN pad present"* ]] || fail "PIN pad flag on a plain reader"
"$stack" insert 2
expect_card reader=2
expect_eq "$(opensc-tool --list-readers | sed -n '3,$p')" \
    "0    No              Kelvane Bench Reader 00 00
1    No              Kelvane Bench Reader 00 01
2    Yes   PIN pad   Kelvane Bench Keypad 00 00" "OpenSC's reader list"
expect_eq "$(token 8 'token label')" "Kelvane eID (Authentication PIN)" "slot 8 label"
expect_eq "$(token 9 'token label')" "Kelvane eID (Signature PIN)" "slot 9 label"
for slot in 8 9; do
    [[ $(token "$slot" 'token flags') == *"PIN pad present"* ]] ||
        fail "no PIN pad flag on slot $slot: $(token "$slot" 'token flags')"
done
expect_certificate 8 01 auth.der
ok "reader 2 is a PIN pad reader: the same tokens in slots 8 and 9, flagged for the PIN pad"

journal="$bench/keypad/journal.log"
keypad_lines() { tail -n +"$((journal_mark + 1))" "$journal"; }

# Runs pkcs11-tool in the background, plays the holder at the keypad while it waits, and
# checks what the reader asked for, what pkcs11-tool answered and what the card holds.
# "-" as what the reader asks for: it must ask for nothing.
keypad_case() { # arguments asks action result state
    local arguments=$1 asks=$2 action=$3 result=$4 state=$5 client answer
    journal_mark=$(wc -l <"$journal")
    # shellcheck disable=SC2086  # the table's words
    p11 $arguments </dev/null >"$bench/p11.out" 2>&1 &
    client=$!
    if [ "$asks" != - ]; then
        expect_eq "$("$stack" keypad wait)" "$asks" "what the reader asks for ($arguments)"
        # shellcheck disable=SC2086
        "$stack" keypad $action || fail "keypad $action ($arguments)"
    fi
    if wait "$client"; then
        answer=OK
    else
        answer=$(sed -n 's/.* rv = \(CKR_[A-Z_]*\) .*/\1/p' "$bench/p11.out")
    fi
    expect_eq "$answer" "$result" "pkcs11-tool $arguments, $action"
    # shellcheck disable=SC2086
    expect_card $state
    if [ "$asks" = - ] && keypad_lines | grep -q '^verify\|^modify'; then
        fail "pkcs11-tool $arguments used the keypad: $(keypad_lines)"
    fi
    [ ! -e "$bench/keypad/waiting" ] || fail "the gate stays after $arguments"
}

# --- PINs on the keypad, from the first change to an unblock with the PUK
# An unblock after a security officer login without a PUK never reaches the keypad and
# leaves the counters as they were, but who refuses it depends on OpenSC: before 0.24 it
# builds a RESET RETRY COUNTER with neither PUK nor new PIN and will not send it
# (CKR_ARGUMENTS_BAD); from 0.24 it sends that command without data, and the card, which
# has verified no PUK, refuses it (6982, CKR_USER_NOT_LOGGED_IN).
if [ "$(printf '%s\n' 0.24 "$KELVANE_PCSC_OPENSC_VERSION" | sort -V | head -n 1)" = 0.24 ]; then
    unblock_without_puk="CKR_USER_NOT_LOGGED_IN | pin1_tries=0 puk_tries=3"
else
    unblock_without_puk="CKR_ARGUMENTS_BAD     | pin1_tries=0 puk_tries=3"
fi
"$stack" reset
while IFS='|' read -r arguments asks action result state; do
    # Each field without the blanks that align the table.
    # shellcheck disable=SC2086,SC2116
    keypad_case "$(echo $arguments)" "$(echo $asks)" "$(echo $action)" "$(echo $result)" \
        "$(echo $state)" </dev/null
done <<TABLE
--slot 8 --change-pin              | modify current new confirm | type 1234 4826 4826 | OK                    | pin1_value=4826 pin1_tries=3
--slot 8 --login --list-objects    | verify pin                 | type 4826           | OK                    | pin1_tries=3
--slot 8 --change-pin              | modify current new confirm | type 9999 5555 5555 | CKR_PIN_INCORRECT     | pin1_value=4826 pin1_tries=2
--slot 8 --change-pin              | modify current new confirm | cancel              | CKR_FUNCTION_CANCELED | pin1_value=4826 pin1_tries=2
--slot 8 --login --list-objects    | verify pin                 | timeout             | CKR_FUNCTION_CANCELED | pin1_tries=2
--slot 8 --change-pin              | modify current new confirm | type 4826 5555 5556 | CKR_PIN_INVALID       | pin1_value=4826 pin1_tries=2
--slot 8 --change-pin              | modify current new confirm | type 4826 555 555   | CKR_PIN_LEN_RANGE     | pin1_value=4826 pin1_tries=2
--slot 8 --login --list-objects    | verify pin                 | type 4826           | OK                    | pin1_tries=3
--slot 9 --change-pin              | modify current new confirm | type 123456 975310 975310 | OK              | pin2_value=975310 pin2_tries=3 pin1_value=4826
--slot 8 --change-pin --pin 4826   | modify new confirm         | type 7391 7391      | OK                    | pin1_value=7391 pin1_tries=3
--slot 8 --login --pin 7391 --list-objects | -                  | -                   | OK                    | pin1_tries=3
--slot 8 --login --pin 0000 --list-objects | -                  | -                   | CKR_PIN_INCORRECT     | pin1_tries=2
--slot 8 --login --list-objects    | verify pin                 | type 0000           | CKR_PIN_INCORRECT     | pin1_tries=1
--slot 8 --login --list-objects    | verify pin                 | type 0000           | CKR_PIN_INCORRECT     | pin1_tries=0
--slot 8 --login --list-objects    | verify pin                 | type 7391           | CKR_PIN_LOCKED        | pin1_tries=0
--slot 8 --init-pin --login --login-type so | -                 | -                   | $unblock_without_puk
--slot 8 --init-pin --login --login-type so --so-pin 12345678 | modify current new confirm | type 87654321 24681357 24681357 | CKR_PIN_INCORRECT | pin1_tries=0 puk_tries=2 pin1_value=7391
--slot 8 --init-pin --login --login-type so --so-pin 12345678 | modify current new confirm | type 12345678 2468 2468 | CKR_PIN_LEN_RANGE | pin1_tries=0 puk_tries=2
--slot 8 --init-pin --login --login-type so --so-pin 12345678 | modify current new confirm | type 12345678 24681357 24681357 | OK | pin1_value=24681357 pin1_tries=3 puk_tries=3
TABLE
ok "keypad: changes, logins, wrong PINs, Cancel, the reader's time, differing and short new PINs, a lock and an unblock"

# --- what the reader was asked and what went to the card, without a PIN digit
journal_mark=0
for line in \
    "verify pin timeout=30 min=4 max=8 format=82 block=08 length=00" \
    "modify current new confirm timeout=30 min=4 max=8 format=02 block=08 length=00 offsets=0,8" \
    "modify current new confirm timeout=30 min=6 max=8 format=02 block=08 length=00 offsets=0,8" \
    "modify new confirm timeout=30 min=4 max=8 format=02 block=08 length=00 offsets=0,8" \
    "modify current new confirm timeout=30 min=8 max=8 format=02 block=08 length=00 offsets=0,8" \
    "card 0020000108********FFFFFFFF -> 9000" \
    "card 0020000108********FFFFFFFF -> 63C0" \
    "card 0020000108********FFFFFFFF -> 6983" \
    "card 0024000110********FFFFFFFF********FFFFFFFF -> 63C2" \
    "card 0024000210************FFFF************FFFF -> 9000" \
    "card 002C000110******************************** -> 63C2" \
    "card 002C000110******************************** -> 9000" \
    "typed 4 4 4 -> 6402" "typed 4 3 3 -> 6403" "typed 8 4 4 -> 6403" \
    "cancel -> 6401" "timeout -> 6400"; do
    grep -qxF "$line" "$journal" ||
        fail "no journal line '$line' in: $(grep -v '^features\|^properties\|^card 00[AB]' "$journal")"
done
# Every data byte of a PIN command is masked or padding, and no PIN shows in hex anywhere.
pin_commands=$(sed -n 's/^card 00\(20\|24\|2C\)....\(..\)\([^ ]*\) -> .*/\3/p' "$journal")
[ -n "$pin_commands" ] || fail "no PIN command in the journal"
if grep -v '^\(\*\*\|FF\)*$' <<<"$pin_commands"; then fail "PIN data in the journal"; fi
for pin in 1234 4826 9999 5555 7391 123456 975310 12345678 87654321 24681357; do
    hex=$(printf '%s' "$pin" | od -An -tx1 | tr -d ' \n')
    for file in "$journal" "$bench/pcscd.log"; do
        if grep -qi "$hex" "$file"; then fail "PIN $pin in hex in $file"; fi
    done
    if grep -v '^card ' "$journal" | grep -q "$pin"; then fail "PIN $pin in the journal"; fi
done
left=$(find "$bench/keypad" -mindepth 1 ! -name journal.log ! -name libifdkeypad.so ! -name port)
expect_eq "$left" "" "files left in the keypad folder"
ok "the journal tells the requests, the readers' answers and the masked commands, no PIN"

# --- the holder's verbs refuse what the reader does not ask for
journal_mark=$(wc -l <"$journal")
p11 --slot 8 --change-pin </dev/null >"$bench/p11.out" 2>&1 &
client=$!
"$stack" keypad wait >/dev/null
if "$stack" keypad type 24681357 2>"$bench/verb.err"; then fail "one PIN typed where three are asked"; fi
expect_eq "$(cat "$bench/verb.err")" "stack.sh: the keypad reader asks for current new confirm, not 1 PIN(s)" \
    "the verb's refusal"
"$stack" keypad cancel
if wait "$client"; then fail "the change went through after Cancel"; fi
ok "keypad type takes as many PINs as the reader asks for"

# --- the card taken out while the reader waits for the holder
journal_mark=$(wc -l <"$journal")
p11 --slot 8 --login --list-objects </dev/null >"$bench/p11.out" 2>&1 &
client=$!
expect_eq "$("$stack" keypad wait)" "verify pin" "what the reader asks for before the card goes"
started=$EPOCHREALTIME
"$stack" remove
"$stack" keypad idle || fail "the gate stays after the card went"
if wait "$client"; then fail "the login went through without a card"; fi
took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }')
# The structure gives the holder 30 seconds; the card's leaving must end the wait at once.
[ "$took" -lt 5000 ] || fail "the wait ended $took ms after the card went"
grep -q ' rv = CKR_DEVICE_REMOVED ' "$bench/p11.out" || fail "pkcs11-tool answered: $(cat "$bench/p11.out")"
expect_eq "$(keypad_lines | grep -v '^features\|^properties\|^card ')" \
    "verify pin timeout=30 min=4 max=8 format=82 block=08 length=00
removed -> error" "the keypad's journal of the wait"
expect_card reader=-1 pin1_tries=3
"$stack" insert 2
keypad_case "--slot 8 --login --list-objects" "verify pin" "type 24681357" OK "pin1_tries=3 reader=2"
ok "a card taken out while the reader waits ends the wait at once; put back, it works again"

# --- a card gone unnoticed: the keypad reader shows it until the next remove
"$stack" insert 2
if "$stack" remove unnoticed 2>/dev/null; then :; else fail "remove unnoticed refused the keypad reader's card"; fi
expect_card reader=-1
expect_eq "$(pcsc_present 2)" Yes "reader 2 after the card went unnoticed"
p11 --slot 8 --read-object --type cert --id 01 -o "$bench/unnoticed.der" >/dev/null 2>&1 &&
    fail "a certificate was read from a card that went"
"$stack" remove
expect_eq "$(pcsc_present 2)" No "reader 2 once the reader may notice"
"$stack" insert 0
if "$stack" remove unnoticed 2>/dev/null; then fail "remove unnoticed took the card out of reader 0"; fi
"$stack" insert 2
ok "remove unnoticed: the keypad reader shows the card until the next remove; only there"

# --- the card pulled, or pcscd killed, at the command that changes PIN1
# A PIN1 change on the keyboard (reader 0) or on the keypad (reader 2), which ends in the
# client's answer; the command to stop at is found in the journal of a run without a pull,
# so the cases follow OpenSC's order of commands.
change_pin1() { # reader
    if [ "$1" = 2 ]; then
        p11 --slot 8 --change-pin </dev/null >"$bench/p11.out" 2>&1 &
        local client=$!
        "$stack" keypad type 1234 4321 4321 || fail "keypad type during the PIN1 change"
        wait "$client"
    else
        p11 --slot 0 --login --pin 1234 --change-pin --new-pin 4321 </dev/null >"$bench/p11.out" 2>&1
    fi
}
slot_of() { # reader
    case "$1" in 0) echo 0 ;; 2) echo 8 ;; esac
}
declare -A change_command change_number
for reader in 0 2; do
    "$stack" insert "$reader"
    "$stack" reset
    change_pin1 "$reader" || fail "PIN1 change in reader $reader: $(cat "$bench/p11.out")"
    change_number[$reader]=$(grep -n '^00240001' "$bench/card/apdu.log" | head -n 1 | cut -d: -f1)
    [ -n "${change_number[$reader]}" ] || fail "no CHANGE REFERENCE DATA in reader $reader"
    change_command[$reader]=$(sed -n "${change_number[$reader]}s/ -> .*//p" "$bench/card/apdu.log")
done
while read -r reader verb way pin1 outcome; do
    case="$verb $way in reader $reader"
    "$stack" insert "$reader"
    "$stack" reset
    "$stack" "$verb" $((change_number[$reader] - 1)) "$way"
    if change_pin1 "$reader"; then fail "$case: the client was told the change went through"; fi
    ! grep -q 'successfully' "$bench/p11.out" || fail "$case: pkcs11-tool said: $(cat "$bench/p11.out")"
    expect_eq "$("$stack" pulled)" "${change_command[$reader]} -> ${outcome//_/ }" "$case: the journal"
    expect_eq "$(tail -n 1 "$bench/card/apdu.log")" "${change_command[$reader]} -> ${outcome//_/ }" \
        "$case: the journal's last line"
    expect_card pin1_value="$pin1" pin1_tries=3
    if [ "$verb" = pull ]; then
        expect_card reader=-1 pcscd=running
        expect_eq "$(pcsc_present "$reader")" No "$case: reader $reader"
        "$stack" insert "$reader"
    else
        expect_card reader="$reader" pcscd=stopped
        expect_eq "$(pcsc_present "$reader")" "" "$case: reader $reader with pcscd killed"
        "$stack" pcscd start
        expect_card reader="$reader" pcscd=running
    fi
    # A new client finds the card in its reader, and the PIN the card holds works.
    login "$(slot_of "$reader")" "$pin1" || fail "$case: no login with PIN1 $pin1 afterwards"
done <<'TABLE'
0 pull       before 1234 pulled_before
0 pull       after  4321 9000_pulled_after
2 pull       before 1234 pulled_before
2 pull       after  4321 9000_pulled_after
0 kill-pcscd before 1234 pcscd_killed_before
0 kill-pcscd after  4321 9000_pcscd_killed_after
2 kill-pcscd before 1234 pcscd_killed_before
2 kill-pcscd after  4321 9000_pcscd_killed_after
TABLE
ok "pull and kill-pcscd at a PIN change: before it the card keeps the old PIN, after it the new one, the client told neither; the card is back at insert or pcscd start"

# --- pcscd stopped and started by hand, with the second holder's card in the keypad reader
# A client connected before the restart keeps its module loaded throughout: OpenSC re-opens
# its PC/SC context when asked for the slot list with a null list, so it must see the tokens
# again at its first question once `pcscd start` returns.
"$stack" reset
"$stack" insert 2 ansis
coproc watcher { /usr/bin/python3 "$here/token_count.py" "$KELVANE_PCSC_MODULE"; }
# Asks the connected client; its answer, the return value and the slots with a token, goes
# to `tokens` (the coprocess's pipes are not open in a command substitution's subshell).
ask_tokens() {
    echo >&"${watcher[1]}"
    read -r -t 20 tokens <&"${watcher[0]}" || fail "the connected client does not answer"
}
ask_tokens
expect_eq "$tokens" "0 2" "the connected client before the restart"
"$stack" pcscd stop
expect_card reader=2 holder=ansis pcscd=stopped
if p11 --list-slots >/dev/null 2>&1; then fail "pkcs11-tool found slots with pcscd stopped"; fi
ask_tokens
expect_eq "$tokens" "0 0" "the connected client with pcscd stopped"
"$stack" pcscd start
ask_tokens
expect_eq "$tokens" "0 2" "the connected client at its first question after pcscd start"
# shellcheck disable=SC2154  # set by coproc
watcher_pid=$watcher_PID
watcher_input=${watcher[1]}
exec {watcher_input}>&-
wait "$watcher_pid" || fail "the connected client failed"
expect_card reader=2 holder=ansis pcscd=running
expect_eq "$(opensc-tool --list-readers | sed -n '3,$p')" \
    "0    No              Kelvane Bench Reader 00 00
1    No              Kelvane Bench Reader 00 01
2    Yes   PIN pad   Kelvane Bench Keypad 00 00" "OpenSC's reader list after pcscd start"
expect_certificate 8 01 holders/ansis/auth.der
"$stack" pcscd stop
"$stack" remove
"$stack" pcscd start
expect_card reader=-1 pcscd=running
expect_eq "$(pcsc_present 2)" No "reader 2 after a card was taken out while pcscd was stopped"
"$stack" insert 0
"$stack" pull 0 before
p11 --list-slots >/dev/null 2>&1 || true
"$stack" pulled >/dev/null
"$stack" reset
"$stack" pcscd stop
"$stack" pcscd start
expect_card reader=-1
expect_eq "$(pcsc_present 0)" No "reader 0 after pcscd restarted with the card pulled"
ok "pcscd stop and start: the same readers, the card back where it was (not when it was taken out or pulled)"

# --- two holders' cards, each with its own certificates, token serial and PINs
"$stack" insert 1 ansis
expect_card reader=1 holder=ansis pin1_value=1234
expect_eq "$(token 4 'serial num')" 2025030100000002 "the second card's token serial"
expect_certificate 4 01 holders/ansis/auth.der
expect_certificate 4 02 holders/ansis/cipher.der
expect_certificate 5 03 holders/ansis/sign.der
expect_certificate 5 04 ca.der
expect_eq "$(openssl x509 -inform DER -in "$bench/holders/ansis/sign.der" -noout -subject -nameopt oneline)" \
    "subject=CN = Ansis Paraugs, SN = Paraugs, GN = Ansis, serialNumber = PNOLV-150875-54321" \
    "the second holder's names"
p11 --slot 4 --login --pin 1234 --change-pin --new-pin 2468 >/dev/null 2>&1 || fail "the second card's PIN1 change"
expect_card holder=ansis pin1_value=2468
"$stack" insert 1
expect_card reader=1 holder=ilze pin1_value=1234
expect_eq "$(token 4 'serial num')" 2025030100000001 "the first card's token serial"
expect_certificate 4 01 auth.der
login 4 1234 || fail "the first card's PIN1 after the second card's change"
expect_eq "$("$stack" state ansis | grep -E '^(pin1_value|reader|holder)=')" "pin1_value=2468
reader=-1
holder=ansis" "the state of the card that is out"
if "$stack" insert 1 nobody 2>/dev/null; then fail "a card of a holder nobody knows went in"; fi
"$stack" reset
expect_eq "$("$stack" state ansis | sed -n 's/^pin1_value=//p')" 1234 "the second card after reset"
ok "insert READER HOLDER: the second holder's card, its PINs kept apart; state names the card that is in"

# --- a bench whose processes were killed leaves stale files; up starts over all the same
killed=("$(cat "$bench/pcscd.pid")" "$(cat "$bench/card/pid")")
kill -KILL "${killed[@]}"
gone() { [ -z "$(bench_processes "$bench")" ]; }
wait_until gone || fail "killed bench processes still run"
"$stack" up "$bench" >/dev/null
"$stack" insert 0
expect_eq "$(token 1 'token label')" "Kelvane eID (Signature PIN)" "slot 1 label after a hard restart"
ok "up over a killed bench"

# --- down
"$stack" down
"$stack" down
remaining=$(bench_processes "$bench")
[ -z "$remaining" ] || fail "processes left after down: $remaining"
[ ! -e "$bench/run/pcscd.comm" ] || fail "pcscd's socket left after down"
expect_eq "$(ls -la /run/pcscd 2>&1 || true)" "$run_before" "the system's /run/pcscd"
ok "down leaves no process and is harmless twice"

# --- a client killed without taking its bench down: the guard does it
other=$(mktemp -d /tmp/kelvane-pcsc.XXXXXX)
sleep 600 &
client=$!
"$stack" guard "$client" "$other"
"$stack" up "$other" >/dev/null
"$stack" insert 0 "$other"
[ -n "$(bench_processes "$other")" ] || fail "the second bench runs no process"
kill -KILL "$client"
wait "$client" 2>/dev/null || true
folder_gone() { [ ! -e "$other" ]; }
wait_until folder_gone || fail "the killed client's bench folder stays"
remaining=$(bench_processes "$other")
[ -z "$remaining" ] || fail "processes left by the killed client's bench: $remaining"
ok "the guard takes a killed client's bench down and removes its folder"
