#!/usr/bin/env bash
# Makes the test card's certificates in a bench folder: a CA and the holder's
# authentication, ciphering and signature certificates, each as DER (ca.der, auth.der,
# cipher.der, sign.der) for the card and for tests that compare what a program exports.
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
if [ -s "$out/ca.der" ] && [ -s "$out/auth.der" ] && [ -s "$out/cipher.der" ] && [ -s "$out/sign.der" ]; then
  exit 0
fi
work="$out/ca-work"
rm -rf "$work"
mkdir -p "$work/issued"
: >"$work/index.txt"
echo 4B656C01 >"$work/serial"

not_before=20250301080000Z
not_after=20300228235959Z
holder_given=Ilze
holder_surname=Testa
holder_number=PNOLV-010190-12345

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

# issue NAME SUBJECT EXTENSIONS [ca options...]
issue() {
  local name=$1 subject=$2 extensions=$3
  shift 3
  openssl req -new -config "$work/ca.cnf" -key "$work/key.pem" -utf8 -subj "$subject" \
    -out "$work/$name.csr"
  openssl ca -config "$work/ca.cnf" -batch -notext -in "$work/$name.csr" \
    -out "$work/$name.pem" -extensions "$extensions" \
    -startdate "$not_before" -enddate "$not_after" "$@" 2>/dev/null
  openssl x509 -in "$work/$name.pem" -outform DER -out "$out/$name.der.new"
}

holder="/CN=$holder_given $holder_surname/SN=$holder_surname/GN=$holder_given/serialNumber=$holder_number"
issue ca "/CN=Kelvane Test CA" ca_ext -selfsign -keyfile "$work/key.pem"
for kind in auth cipher sign; do
  issue "$kind" "$holder" "${kind}_ext" -cert "$work/ca.pem" -keyfile "$work/key.pem"
done
# The DER files appear together and only once complete, so a half-made set is never taken
# for a finished one.
for name in ca auth cipher sign; do
  mv "$out/$name.der.new" "$out/$name.der"
done
