/*
 * Splits a file into byte ranges with their part-file names. It also judges a server's answer to
 * one range request against the part, the resume offset, the announced size and the validator the
 * part files were bound to.
 */
#include "download/segmented/segment_part.h"

#include <cinttypes>
#include <cstdio>

namespace download {

std::string partPathFor(const std::string& target, unsigned index) {
    return target + ".part" + std::to_string(index);
}

std::vector<SegmentPart> splitRanges(const std::string& url, const std::string& target, std::uint64_t size,
                                     unsigned count) {
    std::vector<SegmentPart> parts;
    if (size == 0 || count == 0)
        return parts;
    if (count > size)
        count = static_cast<unsigned>(size);
    // Example: size 10 with count 3 gives rangeSize 3 and ranges 0-2, 3-5 and 6-9, the last taking
    // the remainder; size 2 with count 5 becomes two one-byte ranges.
    const std::uint64_t rangeSize = size / count;
    for (unsigned i = 0; i < count; ++i) {
        SegmentPart part;
        part.url = url;
        part.partPath = partPathFor(target, i);
        part.start = i * rangeSize;
        part.end = i + 1 == count ? size - 1 : part.start + rangeSize - 1;
        parts.push_back(std::move(part));
    }
    return parts;
}

namespace {

// "bytes <first>-<last>/<total or *>"; false when it is not of that form.
bool parseContentRange(const std::string& text, std::uint64_t& first, std::uint64_t& last,
                       std::uint64_t& total, bool& totalKnown) {
    char tail[2] = {};
    int consumed = 0;
    // %n is not counted in the return value, so 2 conversions with consumed still 0 means the '/'
    // was never reached.
    if (std::sscanf(text.c_str(), "bytes %" SCNu64 "-%" SCNu64 "/%n", &first, &last, &consumed) != 2 ||
        consumed == 0) {
        return false;
    }
    const char* rest = text.c_str() + consumed;
    totalKnown = *rest != '*';
    if (!totalKnown)
        return rest[1] == '\0';
    // %1s converts only when a non-space character follows the total, so a return of 1 rejects
    // "bytes 0-9/100x".
    return std::sscanf(rest, "%" SCNu64 "%1s", &total, tail) == 1;
}

}  // namespace

RangeAnswer checkRangeAnswer(const RangeAnswerHeaders& answer, const SegmentPart& part, std::uint64_t offset,
                             std::uint64_t fileSize, const std::string& boundValidator) {
    if (answer.status < 200 || answer.status > 299)
        return RangeAnswer::kBadStatus;
    // Every answer must come from the version the size request saw, or the parts of two versions of the
    // same size would be joined into one file.
    const bool changed =
        !boundValidator.empty() && !answer.validator.empty() && answer.validator != boundValidator;
    if (answer.status == 200) {
        if (changed)
            return RangeAnswer::kChanged;
        // A 200 carries the body from byte 0, so it is usable only when the request itself covered
        // the whole file from its start; resuming at 500 and getting 200 gives kRangeIgnored.
        if (offset == 0 && part.start == 0 && part.end + 1 == fileSize)
            return RangeAnswer::kAccept;
        return RangeAnswer::kRangeIgnored;
    }
    if (changed)
        return RangeAnswer::kChanged;
    std::uint64_t first = 0, last = 0, total = 0;
    bool totalKnown = false;
    if (answer.status != 206 || !parseContentRange(answer.contentRange, first, last, total, totalKnown) ||
        first != offset || last != part.end || (totalKnown && total != fileSize)) {
        return RangeAnswer::kBadRange;
    }
    return RangeAnswer::kAccept;
}

}  // namespace download
