#!/usr/bin/env bash
# Makes the test cards' certificates in a bench folder: a CA and each holder's
# authentication, ciphering and signature certificates, each as DER (ca.der, auth.der,
# cipher.der, sign.der) for the card and for tests that compare what a program exports. The
# holders are those of holders.conf: the first one's go into FOLDER itself, each other's into
# FOLDER/holders/NAME (with a copy of ca.der, so that each holder's folder is a whole card).
#
# The choices follow the project's own CertificateFactory: one RSA key serves every
# certificate (the card never uses it), names are UTF-8 but the serial number attribute a
# PrintableString, and the key usages are those OpenSSL's purpose checks sort by:
#   authentication: digitalSignature, extendedKeyUsage clientAuth (SSL client only);
#   ciphering:      keyEncipherment, dataEncipherment, emailProtection (S/MIME encryption);
#   signature:      digitalSignature, nonRepudiation, emailProtection (S/MIME signing).
# openssl 3.0's `x509 -req` cannot set fixed dates, so `openssl ca` signs with
# -startdate/-enddate.
#
# Usage: make_certs.sh FOLDER   (does nothing when FOLDER has the certificates already)
set -euo pipefail

out=${1:?usage: make_certs.sh FOLDER}
holders_file="$(cd "$(dirname "$0")" && pwd)/holders.conf"
mapfile -t holders < <(grep -v '^#' "$holders_file" | grep .)

# The folder of the holder's certificates: FOLDER for the first holder.
holder_folder() { # name
  if [ "$1" = "${holders[0]%% *}" ]; then echo "$out"; else echo "$out/holders/$1"; fi
}

complete=1
for line in "${holders[@]}"; do
  folder=$(holder_folder "${line%% *}")
  for name in ca auth cipher sign; do
    [ -s "$folder/$name.der" ] || complete=0
  done
done
[ $complete = 0 ] || exit 0
work="$out/ca-work"
rm -rf "$work"
mkdir -p "$work/issued"
: >"$work/index.txt"
echo 4B656C01 >"$work/serial"

not_before=20250301080000Z
not_after=20300228235959Z

cat >"$work/ca.cnf" <<CNF
[ ca ]
default_ca = bench

[ bench ]
dir = $work
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir/issued
default_md = sha256
policy = any_name
preserve = yes
unique_subject = no
email_in_dn = no
copy_extensions = none
utf8 = yes
string_mask = utf8only

[ any_name ]
commonName = optional
surname = optional
givenName = optional
serialNumber = optional

[ req ]
distinguished_name = req_name
prompt = no
utf8 = yes
string_mask = utf8only
[ req_name ]
CN = unused

[ ca_ext ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign

[ auth_ext ]
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth

[ cipher_ext ]
keyUsage = critical, keyEncipherment, dataEncipherment
extendedKeyUsage = emailProtection

[ sign_ext ]
keyUsage = critical, digitalSignature, nonRepudiation
extendedKeyUsage = emailProtection
CNF

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/key.pem" 2>/dev/null

# issue NAME SUBJECT EXTENSIONS FOLDER [ca options...]
issue() {
  local name=$1 subject=$2 extensions=$3 folder=$4
  shift 4
  openssl req -new -config "$work/ca.cnf" -key "$work/key.pem" -utf8 -subj "$subject" \
    -out "$work/$name.csr"
  openssl ca -config "$work/ca.cnf" -batch -notext -in "$work/$name.csr" \
    -out "$work/$name.pem" -extensions "$extensions" \
    -startdate "$not_before" -enddate "$not_after" "$@" 2>/dev/null
  openssl x509 -in "$work/$name.pem" -outform DER -out "$folder/$name.der.new"
}

issue ca "/CN=Kelvane Test CA" ca_ext "$out" -selfsign -keyfile "$work/key.pem"
for line in "${holders[@]}"; do
  read -r key given surname number _ <<<"$line"
  folder=$(holder_folder "$key")
  mkdir -p "$folder"
  [ "$folder" = "$out" ] || cp "$out/ca.der.new" "$folder/ca.der.new"
  holder="/CN=$given $surname/SN=$surname/GN=$given/serialNumber=$number"
  for kind in auth cipher sign; do
    issue "$kind" "$holder" "${kind}_ext" "$folder" -cert "$work/ca.pem" -keyfile "$work/key.pem"
  done
done
# The DER files appear together and only once complete, so a half-made set is never taken
# for a finished one: the first holder's ca.der, which the check above looks at, comes last.
for line in "${holders[@]}"; do
  folder=$(holder_folder "${line%% *}")
  for name in ca auth cipher sign; do
    [ "$folder/$name" = "$out/ca" ] || mv "$folder/$name.der.new" "$folder/$name.der"
  done
done
mv "$out/ca.der.new" "$out/ca.der"
