#pragma once
// The publishers' trust anchors as an OpenSSL store, set up for checking package signatures.

#include <openssl/x509_vfy.h>

#include <memory>
#include <string>
#include <vector>

namespace download {

struct TrustStoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, TrustStoreFree>;

// A store of the certificates in the PEM files `anchorFiles`, with the CRLs those files hold and those
// of a "<file>.crl" beside each. Every anchor is trusted as it is, root or not, so that a publisher's
// own CA can be pinned without trusting everyone its root has certified. A certificate is checked
// against its issuer's CRL when one is known; an unreadable anchor or CRL file leaves that anchor out.
// Nothing (and `why` says so) when no anchor is left.
TrustStore makeTrustStore(const std::vector<std::string>& anchorFiles, std::string* why = nullptr);

}  // namespace download
