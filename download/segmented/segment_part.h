#pragma once
// The pieces both segmented downloaders share: the part record, the range split, the part-file names
// and the check of a server's answer to one range request.

#include <cstdint>
#include <string>
#include <vector>

namespace download {

// One range of the file and the part file that holds it. Owned by the call; its thread writes it, the
// calling thread reads it only once that thread has ended.
struct SegmentPart {
    std::string url;
    std::string partPath;
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // inclusive
    // Bytes of the range in the part file: its size when this attempt began, plus every byte written.
    std::uint64_t downloaded = 0;
    int error = 0;
    int errorDetail = 0;
    bool done = false;

    std::uint64_t length() const { return end - start + 1; }
};

// "<target>.part<index>".
std::string partPathFor(const std::string& target, unsigned index);

// `count` ranges of `size` bytes (size / count each, the last one taking the remainder). The count is
// lowered to the size, so no range is ever empty. Empty for a size of 0.
std::vector<SegmentPart> splitRanges(const std::string& url, const std::string& target, std::uint64_t size,
                                     unsigned count);

// How the server answered one range request from `offset` to the part's end.
enum class RangeAnswer {
    kAccept,        // 206 with exactly this range, or 200 to a request for the whole file from 0
    kBadStatus,     // not 2xx
    kRangeIgnored,  // 200 with the whole body to a request for a range
    kChanged,       // an answer from another version of the file than the one the parts hold
    kBadRange,      // 206 whose Content-Range is not the range asked for, or another 2xx
};

struct RangeAnswerHeaders {
    int status = 0;
    std::string contentRange;
    std::string validator;  // the answer's ETag, else its Last-Modified
};

RangeAnswer checkRangeAnswer(const RangeAnswerHeaders& answer, const SegmentPart& part, std::uint64_t offset,
                             std::uint64_t fileSize, const std::string& boundValidator);

}  // namespace download
