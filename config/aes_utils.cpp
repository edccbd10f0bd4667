/*
 * Implements the identity cipher on OpenSSL's EVP interface. The constructor fixes the key length.
 * aes_encrypt adds PKCS#7 padding itself, and aes_decrypt checks and strips it. Both run whole
 * blocks through runCbc with OpenSSL's padding turned off.
 */
#include "config/aes_utils.h"

#include <openssl/evp.h>

#include <memory>
#include <utility>

#include "base/log/log.h"

namespace {

constexpr size_t kBlock = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs the whole buffer through CBC without OpenSSL's own padding; the padding rules are ours.
bool runCbc(const std::string& key, const std::string& iv, bool encrypt, const std::string& in,
            std::string& out, bool& keyFailed) {
    keyFailed = false;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // A key or vector that is not exactly 16 bytes is reported as a key failure, as is an init
    // error, so aes_decrypt can log it apart from a cipher error.
    if (!context || key.size() != kBlock || iv.size() != kBlock ||
        EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
        keyFailed = true;
        return false;
    }
    // With padding off, an input that is not a whole number of blocks makes the final call fail
    // instead of being padded.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    out.resize(in.size());
    int written = 0;
    int finalWritten = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(context.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), outBytes + written, &finalWritten) != 1) {
        return false;
    }
    // Without padding the final call writes nothing, so success means each input byte produced one
    // output byte.
    return static_cast<size_t>(written + finalWritten) == in.size();
}

std::string keyBytes(std::string key) {
    // Longer keys are left as they are and then fail the 16-byte check in runCbc.
    if (key.size() < kBlock)
        key.resize(kBlock, '\0');
    return key;
}

}  // namespace

AESUtils::AESUtils(std::string key, std::string iv) : key_(keyBytes(std::move(key))), iv_(std::move(iv)) {}

int AESUtils::aes_encrypt(const char* in, size_t length, std::string& out) const {
    if (!in)
        return 0;
    // Example: length 5 gives pad 11, appended as eleven bytes of value 11 for 16 bytes in all;
    // length 16 gives pad 16 and a second full block.
    const size_t pad = kBlock - length % kBlock;
    std::string padded(in, length);
    padded.append(pad, static_cast<char>(pad));
    bool keyFailed = false;
    return runCbc(key_, iv_, true, padded, out, keyFailed) ? 1 : 0;
}

int AESUtils::aes_decrypt(const char* in, size_t length, std::string& out) const {
    if (!in)
        return 0;
    if (length == 0 || length % kBlock != 0) {
        LOGP("bad cipher length %zu", length);
        return -1;
    }
    bool keyFailed = false;
    if (!runCbc(key_, iv_, false, std::string(in, length), out, keyFailed)) {
        if (keyFailed)
            LOGP("set key error");
        return -1;
    }
    // The byte is read as signed, so 0x80 and above become negative and fail the range check. out
    // is non-empty here because the length was at least one block.
    const int pad = static_cast<signed char>(out.back());
    if (pad < 1 || pad > static_cast<int>(kBlock)) {
        LOGP("bad padding byte");
        return -1;
    }
    for (size_t i = out.size() - pad; i < out.size(); ++i) {
        if (out[i] != static_cast<char>(pad)) {
            LOGP("bad padding");
            return -1;
        }
    }
    out.resize(out.size() - pad);
    return 0;
}
