/*
 * Builds an OpenSSL BIO chain that reads bytes [0, end) of a descriptor. A custom source BIO keeps
 * its state (descriptor, next offset, end) in a Range attached to the BIO, and a buffer BIO above
 * it batches the small reads. The method table is made once and shared by every source.
 * openRangeBio fills the Range after BIO_new has run createRange, and BIO_free_all on the chain
 * runs destroyRange.
 */
#include "download/signature/range_bio.h"

#include <algorithm>
#include <new>

#include "utility/unique_fd.h"

namespace download {
namespace {

// CMS reads its content 4 KiB at a time; one read of this size serves many of those.
constexpr long kReadBuffer = 1 << 20;

// Reads go through pread at offset, so the descriptor's own file position is neither used nor
// moved; offset advances from 0 towards end.
struct Range {
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
};

// Returns 0 at the end of the range or for a non-positive size, and the buffer BIO takes that as
// end of data. Retry flags are cleared so that a 0 or -1 is never read as "try again". Example:
// offset 10, end 15 and size 4096 ask for 5 bytes.
int readRange(BIO* bio, char* out, int size) {
    auto* range = static_cast<Range*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (size <= 0 || range->offset >= range->end)
        return 0;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(range->end - range->offset, size));
    const ssize_t got = utility::preadFull(range->fd, out, want, static_cast<off_t>(range->offset));
    if (got < 0)
        return -1;
    range->offset += static_cast<std::uint64_t>(got);
    return static_cast<int>(got);
}

// Only flush reports success; every other control, pending-byte queries included, answers 0.
long controlRange(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// Returning 0 when the Range cannot be allocated makes BIO_new fail.
int createRange(BIO* bio) {
    auto* range = new (std::nothrow) Range;
    if (range == nullptr)
        return 0;
    BIO_set_data(bio, range);
    BIO_set_init(bio, 1);
    return 1;
}

int destroyRange(BIO* bio) {
    delete static_cast<Range*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

const BIO_METHOD* rangeMethod() {
    // Built on first use; a null table stays null, and every later openRangeBio then fails.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "file range");
        if (m != nullptr) {
            BIO_meth_set_read(m, readRange);
            BIO_meth_set_ctrl(m, controlRange);
            BIO_meth_set_create(m, createRange);
            BIO_meth_set_destroy(m, destroyRange);
        }
        return m;
    }();
    return method;
}

}  // namespace

BioPtr openRangeBio(int fd, std::uint64_t end) {
    const BIO_METHOD* method = rangeMethod();
    if (method == nullptr)
        return nullptr;
    BioPtr source(BIO_new(method));
    BioPtr buffer(BIO_new(BIO_f_buffer()));
    // On failure the BioPtrs free whatever was made. Only once both exist are they released to
    // BIO_push, which makes the buffer the head that BIO_free_all frees together with the source.
    if (!source || !buffer || BIO_set_read_buffer_size(buffer.get(), kReadBuffer) != 1)
        return nullptr;
    auto* range = static_cast<Range*>(BIO_get_data(source.get()));
    range->fd = fd;
    range->end = end;
    return BioPtr(BIO_push(buffer.release(), source.release()));
}

}  // namespace download
