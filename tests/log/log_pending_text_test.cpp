/*
 * Tests common::LogPendingText, the buffer between log callers and a writer thread. append reports
 * whether text was queued, queued and woke the writer, or dropped past the limit, and counts
 * tallies accepted and dropped appends. drain hands pending text to a callback. flush waits until
 * a draining writer has taken everything appended before it, and stop lets a drain loop end so its
 * thread can be joined.
 */
#include "base/log/log_pending_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using Append = common::LogPendingText::Append;
using namespace std::chrono_literals;

TEST(LogPendingText, WakesTheWriterAtTheLimitAndDropsPastIt) {
    common::LogPendingText pending;
    std::string record(1000, 'r');
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pending.append(record), Append::Queued) << i;
    // The eleventh record brings 11000 bytes pending and wakes the writer. The twelfth is dropped.
    EXPECT_EQ(pending.append(record), Append::QueuedAndWoke);
    EXPECT_EQ(pending.append(record), Append::Dropped);
    EXPECT_EQ(pending.counts().accepted, 11u);
    EXPECT_EQ(pending.counts().dropped, 1u);

    std::string written;
    // Text is already pending, so a zero wait is enough for drain to hand over all 11000 bytes.
    EXPECT_TRUE(pending.drain(0ms, [&](std::string_view text) { written += text; }));
    EXPECT_EQ(written.size(), 11000u);
    // Draining emptied the buffer, so a new record is queued without waking the writer.
    EXPECT_EQ(pending.append(record), Append::Queued);
}

TEST(LogPendingText, AcceptsWhileAtMostTheLimitIsPending) {
    common::LogPendingText pending;
    // A record of exactly kLimit bytes is accepted. One more byte is still accepted because at
    // most kLimit was pending before it. The byte after that is dropped.
    EXPECT_EQ(pending.append(std::string(common::LogPendingText::kLimit, 'a')), Append::QueuedAndWoke);
    EXPECT_EQ(pending.append("b"), Append::QueuedAndWoke);
    EXPECT_EQ(pending.append("c"), Append::Dropped);
}

TEST(LogPendingText, FlushReturnsOnceTheWriterWroteWhatCameBefore) {
    common::LogPendingText pending;
    std::string written;
    std::thread writer([&] {
        // The writer thread drains until drain returns false, which happens after stop.
        while (pending.drain(10s, [&](std::string_view text) { written += text; })) {
        }
    });
    pending.append("one\r\n");
    pending.append("two\r\n");
    EXPECT_TRUE(pending.flush(60s));
    // flush returned only after both records had reached the callback, in order.
    EXPECT_EQ(written, "one\r\ntwo\r\n");
    pending.stop();
    writer.join();
}

TEST(LogPendingText, FlushWithoutAWriterGivesUp) {
    common::LogPendingText pending;
    pending.append("x");
    // Nothing drains, so flush gives up after 1 ms and reports false.
    EXPECT_FALSE(pending.flush(1ms));
}

}  // namespace
