#!/bin/sh
# Makes throw-away publishers for the tests and the demo in the folder $1 (emptied first), with the
# openssl command line. Nothing here is ever committed.
#
#   publisher-ca.pem        the trusted publisher's CA; publisher-ca.pem.crl beside it revokes
#                           publisher-revoked
#   publisher               code-signing leaf of that CA (.pem and .key)
#   publisher-expired       same, valid only in 2020
#   publisher-revoked       same, listed in the CRL
#   publisher-server        a leaf of that CA for servers, not for code
#   publisher-twin          a second code-signing leaf of that CA
#   publisher-sub           a code-signing certificate issued by the leaf publisher, which is no CA;
#                           its .pem holds the chain (publisher-sub, then publisher)
#   other-ca.pem, other     another publisher, with no CRL
set -eu

out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"

cat > extensions.cnf <<'CNF'
[ca_ext]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[code_sign]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[server_auth]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null
}

# ca NAME: a self-signed CA with its own `openssl ca` database.
ca() {
    key "$1"
    openssl req -new -x509 -key "$1.key" -out "$1.pem" -days 3650 -subj "/O=$1/CN=$1" \
        -config extensions.cnf -extensions ca_ext 2>/dev/null
    mkdir -p "$1.db"
    : > "$1.db/index.txt"
    echo 1000 > "$1.db/serial"
    echo 1000 > "$1.db/crlnumber"
    cat > "$1.cnf" <<CNF
[ca]
default_ca = this
[this]
dir = $1.db
database = $1.db/index.txt
serial = $1.db/serial
crlnumber = $1.db/crlnumber
new_certs_dir = $1.db
certificate = $1.pem
private_key = $1.key
default_md = sha256
default_days = 3650
default_crl_days = 3650
policy = anything
unique_subject = no
[anything]
commonName = supplied
organizationName = optional
CNF
    cat extensions.cnf >> "$1.cnf"
}

# leaf CA NAME EXTENSIONS [openssl ca options...]: a certificate of CA for NAME.
leaf() {
    issuer=$1
    name=$2
    extensions=$3
    shift 3
    key "$name"
    openssl req -new -key "$name.key" -subj "/O=$issuer/CN=$name" -out "$name.csr" 2>/dev/null
    openssl ca -batch -notext -config "$issuer.cnf" -extensions "$extensions" -in "$name.csr" \
        -out "$name.pem" "$@" 2>/dev/null
}

ca publisher-ca
leaf publisher-ca publisher code_sign
leaf publisher-ca publisher-twin code_sign
leaf publisher-ca publisher-expired code_sign -startdate 20200101000000Z -enddate 20201231000000Z
leaf publisher-ca publisher-revoked code_sign
leaf publisher-ca publisher-server server_auth
openssl ca -batch -config publisher-ca.cnf -revoke publisher-revoked.pem 2>/dev/null
openssl ca -batch -config publisher-ca.cnf -gencrl -out publisher-ca.pem.crl 2>/dev/null

key publisher-sub
openssl req -new -key publisher-sub.key -subj "/O=publisher-ca/CN=publisher-sub" -out publisher-sub.csr 2>/dev/null
openssl x509 -req -in publisher-sub.csr -CA publisher.pem -CAkey publisher.key -set_serial 7 -days 3650 \
    -extfile extensions.cnf -extensions code_sign -out publisher-sub.pem 2>/dev/null
cat publisher.pem >> publisher-sub.pem

ca other-ca
leaf other-ca other code_sign

touch stamp
