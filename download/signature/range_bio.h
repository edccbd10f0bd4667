#pragma once
// An OpenSSL source BIO that reads one byte range of a file through its descriptor, so that a check
// reads exactly the signed bytes and nothing past them.

#include <openssl/bio.h>

#include <cstdint>
#include <memory>

namespace download {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Reads bytes [0, `end`) of `fd` (which must outlive the BIO), buffered; ends early when the file
// does. Nothing when OpenSSL cannot make it.
BioPtr openRangeBio(int fd, std::uint64_t end);

}  // namespace download
