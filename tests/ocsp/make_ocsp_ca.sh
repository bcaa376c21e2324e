#!/usr/bin/env bash
# Makes a test CA whose OCSP responder the tests run with `openssl ocsp`, and certificates
# that name it, in FOLDER:
#   ca.pem ca.der ca.key     the CA (a root, self-signed)
#   index.txt                the CA's database, which the responder serves
#   good.der                 issued and listed as valid
#   revoked.der              issued and revoked, reason keyCompromise
#   unknown.der              issued by the CA but missing from its database
#   no-responder.der         issued, with no OCSP address
#   orphan.der               issued by a CA nobody has (orphan-ca.pem stays in FOLDER)
#   delegate.pem .key        certified by the CA for OCSP signing
#   not-delegate.pem .key    certified by the CA, with no extended key usage
#   stranger.pem .key        a self-signed certificate with the CA's name and another key
# Every certificate but no-responder.der names OCSP_URL as its responder and ISSUER_URL as
# where the CA's certificate is; an extra DER holder certificate per line of HOLDERS_FILE
# (NAME KIND GIVEN SURNAME NUMBER [revoked], KIND auth|cipher|sign) is made as NAME.der with
# the key usages the program sorts by, and revoked (keyCompromise) when the line says so.
#
# Usage: make_ocsp_ca.sh FOLDER OCSP_URL ISSUER_URL [HOLDERS_FILE]
set -euo pipefail

out=${1:?usage: make_ocsp_ca.sh FOLDER OCSP_URL ISSUER_URL [HOLDERS_FILE]}
ocsp_url=${2:?OCSP_URL}
issuer_url=${3:?ISSUER_URL}
holders_file=${4:-}
[ -z "$holders_file" ] || holders_file=$(realpath "$holders_file")
mkdir -p "$out/issued"
cd "$out"
: >index.txt
echo 0C5901 >serial

cat >ca.cnf <<CNF
[ ca ]
default_ca = test_ca

[ test_ca ]
dir = .
database = index.txt
serial = serial
new_certs_dir = issued
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
utf8 = yes
string_mask = utf8only
default_days = 3650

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
subjectKeyIdentifier = hash

[ with_addresses ]
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$ocsp_url, caIssuers;URI:$issuer_url

[ plain ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$ocsp_url, caIssuers;URI:$issuer_url

[ auth ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$ocsp_url, caIssuers;URI:$issuer_url

[ cipher ]
basicConstraints = CA:FALSE
keyUsage = critical, keyEncipherment, dataEncipherment
extendedKeyUsage = emailProtection
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$ocsp_url, caIssuers;URI:$issuer_url

[ sign ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
extendedKeyUsage = emailProtection
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:$ocsp_url, caIssuers;URI:$issuer_url

[ no_responder ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
authorityKeyIdentifier = keyid
authorityInfoAccess = caIssuers;URI:$issuer_url

[ delegate ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = OCSPSigning
authorityKeyIdentifier = keyid

[ not_delegate ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature
authorityKeyIdentifier = keyid
CNF

ca_name="/CN=Testa Atsaukumu Sakne/O=Izdomātā Pārbaudes Iestāde"
openssl req -config ca.cnf -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem \
  -subj "$ca_name" -days 3650 -extensions ca_ext 2>/dev/null
openssl x509 -in ca.pem -outform DER -out ca.der

# issue NAME SUBJECT EXTENSIONS: NAME.pem, NAME.key and NAME.der, signed by the CA.
issue() {
  openssl req -config ca.cnf -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "$2" 2>/dev/null
  openssl ca -config ca.cnf -batch -notext -cert ca.pem -keyfile ca.key -in "$1.csr" \
    -out "$1.pem" -extensions "$3" 2>/dev/null
  openssl x509 -in "$1.pem" -outform DER -out "$1.der"
  rm -f "$1.csr"
}

issue good "/CN=Laba Parauga/serialNumber=PNOLV-010101-00001" plain
issue revoked "/CN=Atsaukta Parauga/serialNumber=PNOLV-010101-00002" plain
issue unknown "/CN=Nezināma Parauga/serialNumber=PNOLV-010101-00003" plain
issue no-responder "/CN=Bez Atbildētāja/serialNumber=PNOLV-010101-00004" no_responder
issue delegate "/CN=Testa OCSP Atbildētājs" delegate
issue not-delegate "/CN=Testa Citi Paraksti" not_delegate
openssl ca -config ca.cnf -revoke revoked.pem -cert ca.pem -keyfile ca.key \
  -crl_reason keyCompromise 2>/dev/null
unknown_serial=$(openssl x509 -in unknown.pem -noout -serial | cut -d= -f2)
grep -v "	$unknown_serial	" index.txt >index.tmp && mv index.tmp index.txt

if [ -n "$holders_file" ]; then
  while read -r name kind given surname number state; do
    case "$name" in '' | '#'*) continue ;; esac
    issue "$name" "/CN=$given $surname/GN=$given/SN=$surname/serialNumber=$number" "$kind"
    if [ "${state:-}" = revoked ]; then
      openssl ca -config ca.cnf -revoke "$name.pem" -cert ca.pem -keyfile ca.key \
        -crl_reason keyCompromise 2>/dev/null
    fi
  done <"$holders_file"
fi

# The stranger takes the CA's name, so that an answer it signs names the CA as its signer.
openssl req -config ca.cnf -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout stranger.key \
  -out stranger.pem -subj "$ca_name" -days 3650 2>/dev/null

# A CA of its own, which no store, card or address knows.
openssl req -config ca.cnf -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout orphan-ca.key \
  -out orphan-ca.pem -subj "/CN=Neviena Nezināma Sakne" -days 3650 -extensions ca_ext 2>/dev/null
openssl req -config ca.cnf -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout orphan.key -out orphan.csr \
  -subj "/CN=Bāreņa Parauga" 2>/dev/null
openssl x509 -req -in orphan.csr -CA orphan-ca.pem -CAkey orphan-ca.key -set_serial 7 \
  -days 3650 -extfile ca.cnf -extensions plain -outform DER -out orphan.der 2>/dev/null
rm -f orphan.csr
