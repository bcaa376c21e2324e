#!/usr/bin/env bash
# Kelvane as a screen reader meets it, read through the accessibility bus of a private
# session: after connecting to the demonstration card, every field of the three certificate
# pages carries the name of its label and the right value; every field and button of the PIN
# dialog has a name; in Latvian the names are Latvian.
source "$(dirname "$0")/accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"

start_accessibility_bus
PROGRAM=$(basename "$KELVANE")

# The accessibility tree, without indentation, once it shows the line.
tree_showing() { # line
    "$ATSPI_TREE" "$PROGRAM" --until "$1" | sed 's/^ *//' || { fail "the program never showed [$1]"; return 1; }
}

count_of() { # tree line
    grep -cxF -- "$2" <<<"$1" || true
}

# Each field of every certificate page: three pages, each naming its six fields.
expect_certificate_fields() { # tree first last number authority-label from to
    local tree=$1
    expect_eq 3 "$(count_of "$tree" "text [$2] = Dārta")" "fields [$2]"
    expect_eq 3 "$(count_of "$tree" "text [$3] = Smilškalne")" "fields [$3]"
    expect_eq 3 "$(count_of "$tree" "text [$4] = PNOLV-120389-10111")" "fields [$4]"
    expect_eq 3 "$(count_of "$tree" "text [$5] = Izdomātais eID Sertifikācijas Centrs")" "fields [$5]"
    expect_eq 3 "$(grep -c "^text \[$6\] = ." <<<"$tree" || true)" "fields [$6]"
    expect_eq 3 "$(grep -c "^text \[$7\] = ." <<<"$tree" || true)" "fields [$7]"
    expect_eq 0 "$(grep -c '^text \[\]' <<<"$tree" || true)" "fields without a name"
}

connect() { # language
    new_home home
    start_kelvane "$home" LANG="$1"
    press "$WINDOW" space
    wait_log_count "$home" "Parsing OK" 2 || fail "the card was not read"
}

case "$CASE" in
english)
    connect en_US.UTF-8
    tree=$(tree_showing "text [First Name] = Dārta")
    expect_certificate_fields "$tree" "First Name" "Last Name" "Personal Number" "Authority Name" From To
    grep -qxF "push button [Help]" <<<"$tree" || fail "the Help button is not named [Help]"

    # Change PIN1 on the Authentication Certificate page.
    xdotool mousemove --window "$WINDOW" --sync 392 506 click 1
    wait_window "$APP" "^Change PIN1$" >/dev/null || fail "Change PIN1 did not open"
    dialog=$(tree_showing "password text [Confirm New PIN1]")
    for line in "password text [Current PIN1]" "password text [New PIN1]" "push button [OK]" \
        "push button [Cancel]"; do
        grep -qxF -- "$line" <<<"$dialog" || fail "the PIN dialog has no [$line]"
    done
    ;;
latvian)
    connect lv_LV.UTF-8
    tree=$(tree_showing "text [Vārds] = Dārta")
    expect_certificate_fields "$tree" Vārds Uzvārds "Personas kods" "Izdevēja nosaukums" No Līdz
    grep -qxF "push button [Palīdzība]" <<<"$tree" || fail "the Help button is not named [Palīdzība]"
    ;;
*)
    fail "unknown case $CASE"
    ;;
esac
kill "$APP" 2>/dev/null
finish
