#include "download/signature/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/log/log.h"
#include "utility/atomic_file.h"

namespace download {
namespace {

// Anchor and CRL files are a few certificates each.
constexpr size_t kMaxPemFileSize = 1024 * 1024;

struct InfoStackFree {
    void operator()(STACK_OF(X509_INFO) * infos) const { sk_X509_INFO_pop_free(infos, X509_INFO_free); }
};
using InfoStack = std::unique_ptr<STACK_OF(X509_INFO), InfoStackFree>;

// The certificates and CRLs of a PEM file; nothing when it cannot be read or parsed.
InfoStack readPem(const std::string& path) {
    std::string text;
    if (!utility::readWholeFile(path, kMaxPemFileSize, text))
        return nullptr;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  BIO_free);
    if (!bio)
        return nullptr;
    InfoStack infos(PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return infos;
}

// How many entries of a PEM file hold a certificate, and how many a CRL.
std::pair<int, int> countEntries(STACK_OF(X509_INFO) * infos) {
    std::pair<int, int> counts{0, 0};
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos, i);
        counts.first += info->x509 != nullptr ? 1 : 0;
        counts.second += info->crl != nullptr ? 1 : 0;
    }
    return counts;
}

bool addAll(X509_STORE* store, STACK_OF(X509_INFO) * infos) {
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) != 1)
            return false;
        if (info->crl != nullptr && X509_STORE_add_crl(store, info->crl) != 1)
            return false;
    }
    return true;
}

// The one error forgiven: an issuer that publishes no CRL here is not a revocation.
int forgiveMissingCrl(int ok, X509_STORE_CTX* context) {
    if (ok == 0 && X509_STORE_CTX_get_error(context) == X509_V_ERR_UNABLE_TO_GET_CRL) {
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    return ok;
}

}  // namespace

TrustStore makeTrustStore(const std::vector<std::string>& anchorFiles, std::string* why) {
    TrustStore store(X509_STORE_new());
    if (!store) {
        if (why != nullptr)
            *why = "out of memory";
        return nullptr;
    }
    int certificates = 0;
    for (const std::string& file : anchorFiles) {
        InfoStack anchor = readPem(file);
        const int found = anchor ? countEntries(anchor.get()).first : 0;
        if (found == 0) {
            LOGP("trust anchor unusable, errno = %d", errno);
            continue;
        }
        // An anchor whose revocations cannot be read is left out rather than trusted without them.
        const std::string crlFile = file + ".crl";
        InfoStack crls;
        if (::access(crlFile.c_str(), F_OK) == 0 &&
            (!(crls = readPem(crlFile)) || countEntries(crls.get()).second == 0)) {
            LOGP("revocation list unreadable, its anchor is left out");
            continue;
        }
        if (!addAll(store.get(), anchor.get()) || (crls && !addAll(store.get(), crls.get()))) {
            if (why != nullptr)
                *why = "trust store refused an anchor";
            return nullptr;
        }
        certificates += found;
    }
    if (certificates == 0) {
        if (why != nullptr)
            *why = "no usable trust anchor";
        return nullptr;
    }
    X509_STORE_set_flags(store.get(),
                         X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL | X509_V_FLAG_PARTIAL_CHAIN);
    // The code-signing use is checked on the signer itself: this OpenSSL has no code-signing purpose,
    // and the S/MIME one CMS would pick refuses a code-signing certificate.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    X509_STORE_set_verify_cb(store.get(), forgiveMissingCrl);
    return store;
}

}  // namespace download
