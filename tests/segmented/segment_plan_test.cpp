/*
 * Checks the pure planning steps of a segmented download. It splits a size into inclusive byte
 * ranges with numbered part paths, chooses a thread count, judges a server's answer to a range
 * request, and keeps an entity tag only if it is fit to store.
 */
#include <gtest/gtest.h>

#include "download/segmented/part_binding.h"
#include "download/segmented/segment_part.h"
#include "download/segmented/thread_count.h"

namespace {

using download::RangeAnswer;

// For 10 bytes in 3 ranges each gets 10 / 3 = 3 bytes and the last also takes the remainder: 0-2,
// 3-5, 6-9. One byte asked in 2 ranges gives a single 0-0 range, and 0 bytes gives none. The 5 GiB
// case checks ends past 32 bits.
TEST(SegmentPlanTest, SplitGivesTheRemainderToTheLastRangeAndNeverAnEmptyOne) {
    struct Case {
        std::uint64_t size;
        unsigned count;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    };
    const std::uint64_t big = 5ull << 30;
    const Case cases[] = {
        {10, 3, {{0, 2}, {3, 5}, {6, 9}}},
        {1, 2, {{0, 0}}},
        {big + 1, 2, {{0, (big / 2) - 1}, {big / 2, big}}},
        {0, 2, {}},
    };
    for (const Case& c : cases) {
        const auto parts = download::splitRanges("u", "/t/p.exe", c.size, c.count);
        ASSERT_EQ(parts.size(), c.ranges.size()) << c.size;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].start, c.ranges[i].first) << c.size;
            EXPECT_EQ(parts[i].end, c.ranges[i].second) << c.size;
            EXPECT_EQ(parts[i].partPath, "/t/p.exe.part" + std::to_string(i));
        }
    }
}

// With no remembered count (-1), a size request of 400 ms or less gives 2 threads and 401 ms gives
// 1, even on one processor. A remembered 4 is kept on eight processors but becomes 3 on three; a
// remembered 3 stays 3 on one.
TEST(SegmentPlanTest, ThreadCount) {
    struct Case {
        int remembered;
        long long sizeRequestMs;
        int processors;
        int count;
    };
    const Case cases[] = {
        {-1, 400, 8, 2}, {-1, 401, 8, 1}, {-1, 10, 1, 2}, {4, 900, 8, 4}, {4, 10, 3, 3}, {3, 10, 1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(download::chooseThreadCount(c.remembered, c.sizeRequestMs, c.processors), c.count)
            << c.remembered << " " << c.sizeRequestMs << " " << c.processors;
    }
}

TEST(SegmentPlanTest, RangeAnswers) {
    download::SegmentPart middle;
    middle.start = 100;
    middle.end = 199;
    download::SegmentPart whole;
    whole.end = 999;
    struct Case {
        download::RangeAnswerHeaders answer;
        const download::SegmentPart& part;
        std::uint64_t offset;
        RangeAnswer judged;
    };
    // Each answer is judged against a total of 1000 and the tag "v". A 206 must cover exactly the
    // asked offset to the part's end, with total 1000 or *; anything else, including a 204, is a
    // bad range. A 200 is accepted only for a part from 0 asked at 0. Otherwise the same tag means
    // the range was ignored and a different tag means the file changed. A 416 is a bad status.
    const Case cases[] = {
        {{206, "bytes 150-199/1000", "\"v\""}, middle, 150, RangeAnswer::kAccept},
        {{206, "bytes 150-199/*", ""}, middle, 150, RangeAnswer::kAccept},
        {{206, "bytes 151-200/1000", ""}, middle, 150, RangeAnswer::kBadRange},
        {{206, "bytes 150-199/1001", ""}, middle, 150, RangeAnswer::kBadRange},
        {{206, "bytes 150-198/1000", ""}, middle, 150, RangeAnswer::kBadRange},
        {{206, "", ""}, middle, 150, RangeAnswer::kBadRange},
        {{204, "", ""}, middle, 150, RangeAnswer::kBadRange},
        {{200, "", "\"v\""}, middle, 100, RangeAnswer::kRangeIgnored},
        {{200, "", "\"w\""}, middle, 150, RangeAnswer::kChanged},
        {{200, "", ""}, whole, 0, RangeAnswer::kAccept},
        {{200, "", "\"v\""}, whole, 10, RangeAnswer::kRangeIgnored},
        {{416, "bytes */1000", ""}, middle, 150, RangeAnswer::kBadStatus},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(download::checkRangeAnswer(c.answer, c.part, c.offset, 1000, "\"v\""), c.judged)
            << c.answer.status << " " << c.answer.contentRange << " " << c.offset;
    }
}

TEST(SegmentPlanTest, ValidatorsThatCannotBeKeptAreDropped) {
    EXPECT_EQ(download::usableValidator("\"abc-1\""), "\"abc-1\"");
    // A tag containing a line break, or one of 300 characters, comes back empty and is not kept.
    EXPECT_EQ(download::usableValidator("a\nvalidator x"), "");
    EXPECT_EQ(download::usableValidator(std::string(300, 'a')), "");
}

}  // namespace
