/*
 * Signs a file with one or more key and certificate pairs using OpenSSL CMS. signatureOf builds a
 * detached SHA-256 SignedData over the file's whole contents, read through a range BIO.
 * writeSigned then writes a copy of the file followed by the DER signature and the tail from
 * composeSignatureTail. signPackage writes into "<out>.signing" and renames that onto out only
 * once everything is written, so out is replaced only by a complete signed file.
 */
#include "standin/signer/package_signer.h"

#include <fcntl.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "download/signature/range_bio.h"
#include "download/signature/signature_block.h"
#include "utility/unique_fd.h"

namespace standin {
namespace {

struct CmsFree {
    void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Appends the last entry in the OpenSSL error queue, or failing that errno; signPackage zeroes
// errno first so a leftover value is not reported. The queue is cleared even when why is null, so
// the next failure cannot report this one's error.
bool fail(std::string* why, const std::string& reason) {
    if (why != nullptr) {
        const unsigned long error = ERR_peek_last_error();
        *why = reason;
        if (error != 0)
            *why += std::string(": ") + ERR_reason_error_string(error);
        else if (errno != 0)
            *why += std::string(": ") + std::strerror(errno);
    }
    ERR_clear_error();
    return false;
}

// Both files are opened and read before either result is checked, so a missing key is reported
// ahead of a missing certificate. The first certificate in the PEM file is the signer's.
// CMS_add1_signer fails when the key does not match that certificate.
bool addSigner(CMS_ContentInfo* cms, const SigningKey& signing, std::string* why) {
    const std::unique_ptr<BIO, FileBioFree> keyFile(BIO_new_file(signing.keyFile.c_str(), "r"));
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        keyFile ? PEM_read_bio_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr) : nullptr);
    const std::unique_ptr<BIO, FileBioFree> certificateFile(
        BIO_new_file(signing.certificateFile.c_str(), "r"));
    const std::unique_ptr<X509, CertificateFree> certificate(
        certificateFile ? PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        return fail(why, "cannot read the key " + signing.keyFile);
    if (!certificate)
        return fail(why, "cannot read the certificate " + signing.certificateFile);
    if (CMS_add1_signer(cms, certificate.get(), key.get(), EVP_sha256(), CMS_BINARY | CMS_NOSMIMECAP) ==
        nullptr)
        return fail(why, "the key does not sign with " + signing.certificateFile);
    // The rest of the file: the chain, carried for the verifier to build the path to its anchor.
    while (X509* next = PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr)) {
        const std::unique_ptr<X509, CertificateFree> chain(next);
        if (CMS_add1_cert(cms, chain.get()) != 1)
            return fail(why, "cannot add the chain of " + signing.certificateFile);
    }
    ERR_clear_error();
    return true;
}

// The DER signature over the whole file open on `fd`.
bool signatureOf(int fd, const std::vector<SigningKey>& keys, std::string& der, std::string* why) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(why, "cannot read the file size");
    // CMS_PARTIAL starts an unsigned structure so that each signer can be added in turn; CMS_final
    // then reads the content and signs it. CMS_DETACHED keeps the content out of the encoded
    // signature, and CMS_BINARY stops line endings from being translated.
    constexpr unsigned flags = CMS_BINARY | CMS_DETACHED | CMS_NOSMIMECAP;
    const std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, flags | CMS_PARTIAL));
    if (!cms)
        return fail(why, "cannot start the signature");
    for (const SigningKey& signing : keys) {
        if (!addSigner(cms.get(), signing, why))
            return false;
    }
    // The content read for signing spans from offset 0 to the file's size, so the signature covers
    // every byte of the input, trailer included.
    const download::BioPtr content = download::openRangeBio(fd, static_cast<std::uint64_t>(info.st_size));
    if (!content || CMS_final(cms.get(), content.get(), nullptr, flags) != 1)
        return fail(why, "cannot sign the file");
    unsigned char* bytes = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &bytes);
    if (length <= 0)
        return fail(why, "cannot encode the signature");
    // The string takes a copy, so OpenSSL's buffer is freed right away; the size limit is checked
    // only after encoding.
    der.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
    if (der.size() > download::kMaxSignatureSize)
        return fail(why, "the signature is too large");
    return true;
}

// Copies the input from offset 0, then appends the signature and the tail at the output's current
// position, so the output begins with exactly the bytes that were signed.
bool writeSigned(int in, int out, const std::string& der, std::string* why) {
    struct stat info {};
    if (::fstat(in, &info) != 0 ||
        utility::copyFull(in, 0, out, static_cast<unsigned long long>(info.st_size)) != info.st_size)
        return fail(why, "cannot copy the file");
    // The tail records the DER length; der.size() has already been checked against
    // download::kMaxSignatureSize.
    const std::string tail = download::composeSignatureTail(static_cast<std::uint32_t>(der.size()));
    if (!utility::writeFull(out, der.data(), der.size()) ||
        !utility::writeFull(out, tail.data(), tail.size()))
        return fail(why, "cannot write the signature");
    return true;
}

}  // namespace

bool signPackage(const std::string& in, const std::string& out, const std::vector<SigningKey>& keys,
                 std::string* why) {
    errno = 0;
    if (keys.empty())
        return fail(why, "no key to sign with");
    const utility::UniqueFd source = utility::openRegularFile(in, O_RDONLY);
    if (!source)
        return fail(why, "cannot open " + in);
    std::string der;
    if (!signatureOf(source.get(), keys, der, why))
        return false;
    // The signed file is built under a second name, so out itself is never left half-written.
    const std::string temporary = out + ".signing";
    utility::UniqueFd target = utility::openRegularFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0755);
    if (!target)
        return fail(why, "cannot create " + temporary);
    const bool written = writeSigned(source.get(), target.get(), der, why);
    // Closes the temporary file before the rename, whether or not the write succeeded.
    target.reset();
    if (written && ::rename(temporary.c_str(), out.c_str()) == 0)
        return true;
    if (written)
        fail(why, "cannot rename the signed file to " + out);
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace standin
