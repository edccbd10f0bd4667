#include "download/signature/package_signature.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/log/log.h"
#include "download/signature/range_bio.h"
#include "download/signature/sealed_copy.h"
#include "download/signature/signature_block.h"
#include "download/signature/trust_store.h"
#include "utility/own_file.h"

namespace download {
namespace {

struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct SignerStackFree {
    void operator()(STACK_OF(X509) * certificates) const { sk_X509_free(certificates); }
};

std::nullopt_t refuse(std::string* why, std::string reason) {
    if (why != nullptr)
        *why = std::move(reason);
    return std::nullopt;
}

// The reason OpenSSL gave for its last failure, and its queue emptied for the next check on this thread.
std::string opensslReason(const char* what) {
    std::string reason = what;
    const char* data = nullptr;
    int flags = 0;
    unsigned long code = 0;
    unsigned long last = 0;
    const char* lastData = nullptr;
    while ((code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0) {
        last = code;
        lastData = (flags & ERR_TXT_STRING) != 0 ? data : nullptr;
    }
    if (last != 0) {
        const char* text = ERR_reason_error_string(last);
        reason += std::string(": ") + (text != nullptr ? text : "unknown error");
        if (lastData != nullptr && *lastData != '\0')
            reason += std::string(" (") + lastData + ")";
    }
    return reason;
}

// Code signing is what the certificate must be for: named in its extended key usage, and allowed
// digital signatures when it limits its key usage.
bool isCodeSigningCertificate(X509* certificate) {
    const uint32_t flags = X509_get_extension_flags(certificate);
    if ((flags & EXFLAG_XKUSAGE) == 0 || (X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN) == 0)
        return false;
    return (flags & EXFLAG_KUSAGE) == 0 || (X509_get_key_usage(certificate) & KU_DIGITAL_SIGNATURE) != 0;
}

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;

// The DER signature of `block`, read from `fd`: a detached signed-data message with one signer that
// takes up the whole signature field.
std::optional<CmsPtr> readSignature(int fd, const SignatureBlock& block, std::string* why) {
    std::string der(block.signatureSize, '\0');
    if (utility::preadFull(fd, der.data(), der.size(), static_cast<off_t>(block.contentSize)) !=
        static_cast<ssize_t>(der.size()))
        return refuse(why, "cannot read the signature");
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    if (!cms)
        return refuse(why, opensslReason("signature is not a CMS message"));
    if (cursor != reinterpret_cast<const unsigned char*>(der.data()) + der.size())
        return refuse(why, "bytes after the CMS message in the signature field");
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || CMS_is_detached(cms.get()) != 1)
        return refuse(why, "signature is not detached signed data");
    if (sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        return refuse(why, "signature does not have exactly one signer");
    return cms;
}

// Checks the package open on `fd`, whole as fstat sees it; the size of its signed content.
std::optional<std::uint64_t> verifyDescriptor(int fd, const std::vector<std::string>& anchors,
                                              std::string* why) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(why, std::string("cannot read the package size: ") + std::strerror(errno));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::string tail(kSignatureTailSize, '\0');
    if (size < kSignatureTailSize ||
        utility::preadFull(fd, tail.data(), tail.size(), static_cast<off_t>(size - kSignatureTailSize)) !=
            static_cast<ssize_t>(tail.size()))
        return refuse(why, "file too short for a signature");
    const std::optional<SignatureBlock> block = parseSignatureTail(tail, size, why);
    if (!block)
        return std::nullopt;
    std::optional<CmsPtr> cms = readSignature(fd, *block, why);
    if (!cms)
        return std::nullopt;
    const TrustStore store = makeTrustStore(anchors, why);
    if (!store)
        return std::nullopt;
    const BioPtr content = openRangeBio(fd, block->contentSize);
    if (!content)
        return refuse(why, opensslReason("cannot read the content"));
    if (CMS_verify(cms->get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY) != 1)
        return refuse(why, opensslReason("signature refused"));
    const std::unique_ptr<STACK_OF(X509), SignerStackFree> signers(CMS_get0_signers(cms->get()));
    if (!signers || sk_X509_num(signers.get()) != 1 ||
        !isCodeSigningCertificate(sk_X509_value(signers.get(), 0)))
        return refuse(why, "signer is not a code-signing certificate");
    return block->contentSize;
}

}  // namespace

std::optional<VerifiedPackage> openVerifiedPackage(const std::string& path,
                                                   const std::vector<std::string>& trustAnchorFiles,
                                                   std::string* why) {
    std::string reason;
    // A package left in the user's folders is read only when it is their own file, not a link.
    const utility::UniqueFd file = utility::openOwnFile(path);
    utility::UniqueFd copy;
    std::optional<std::uint64_t> contentSize;
    if (!file)
        reason = std::string("cannot open the package: ") + std::strerror(errno);
    else if ((copy = sealedCopy(file.get(), kMaxPackageSize, &reason)))
        contentSize = verifyDescriptor(copy.get(), trustAnchorFiles, &reason);
    // Nothing of this check is left in the thread's OpenSSL error queue for the next TLS call to find.
    ERR_clear_error();
    if (!contentSize) {
        LOGP("package refused: %s", reason.c_str());
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    }
    LOGP("package signature ok, %llu signed bytes", static_cast<unsigned long long>(*contentSize));
    return VerifiedPackage{std::move(copy), *contentSize};
}

bool checkPackageSignature(const std::string& path, const std::vector<std::string>& anchors) {
    std::string reason;
    const utility::UniqueFd file = utility::openOwnFile(path);
    bool valid = false;
    if (!file)
        reason = std::string("cannot open the package: ") + std::strerror(errno);
    else
        valid = verifyDescriptor(file.get(), anchors, &reason).has_value();
    ERR_clear_error();
    if (!valid)
        LOGP("package refused: %s", reason.c_str());
    return valid;
}

}  // namespace download
