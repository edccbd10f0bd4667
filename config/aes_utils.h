#pragma once
// The identity value cipher: AES-128-CBC with PKCS#7 padding under a fixed key and initialisation vector.

#include <cstddef>
#include <string>

class AESUtils {
  public:
    // `key` is zero-padded to 16 bytes; `iv` must be 16 bytes. A key longer than 16 bytes cannot be set up.
    AESUtils(std::string key, std::string iv);

    // 1 on success; 0 when `in` is null or the key cannot be set up. The output is the input padded to the
    // next multiple of 16 (a whole block of padding when it already is one).
    int aes_encrypt(const char* in, size_t length, std::string& out) const;

    // 0 on success, and also when `in` is null (nothing is written); -1 on a bad key, a length that is not
    // a positive multiple of 16, or bad padding.
    int aes_decrypt(const char* in, size_t length, std::string& out) const;

  private:
    std::string key_;
    std::string iv_;
};
