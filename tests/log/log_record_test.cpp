#include "base/log/log_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr const char* kTag = "QVDownloaderModel::init";

// The record's text between the header's ":" and CR LF, or nothing when the record was dropped.
std::optional<std::string> recordText(const std::string& message) {
    common::LogStream stream;
    common::formatLogRecord(stream, kTag, 42, message.c_str());
    if (!stream.good())
        return std::nullopt;
    std::string record(stream.view());
    std::string header = std::string("\t") + kTag + "\t(42):";
    size_t at = record.find(header);
    EXPECT_NE(at, std::string::npos);
    EXPECT_TRUE(record.ends_with("\r\n"));
    return record.substr(at + header.size(), record.size() - at - header.size() - 2);
}

TEST(LogRecord, HeaderCarriesTimeThreadTagAndLine) {
    common::LogStream stream;
    common::formatLogRecord(stream, kTag, 7, "make dir failed! error = 5.");
    std::string record(stream.view());
    // "MM-DD\tHH:MM:SS.mmm\tTTTT\t" then the tag, the line and the text.
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, thread = 0, headerEnd = 0;
    ASSERT_EQ(std::sscanf(record.c_str(), "%2d-%2d\t%2d:%2d:%2d.%3d\t%d\t%n", &month, &day, &hour, &minute,
                          &second, &milli, &thread, &headerEnd),
              7)
        << record;
    EXPECT_EQ(record.substr(0, 19).find_first_not_of("0123456789-:.\t"), std::string::npos) << record;
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 &&
                second < 61);
    EXPECT_EQ(thread, gettid());
    EXPECT_GE(headerEnd - 19, 5);  // the id takes at least four digits and a tab
    EXPECT_EQ(record.substr(headerEnd), std::string(kTag) + "\t(7):make dir failed! error = 5.\r\n");
}

TEST(LogRecord, LongAsciiMessageIsKeptWhole) {
    EXPECT_EQ(recordText(std::string(8000, 'x')), std::string(8000, 'x'));
}

TEST(LogRecord, MessageIsCutAfter8191Utf16Units) {
    EXPECT_EQ(recordText(std::string(9000, 'x')), std::string(8191, 'x'));
    // U+1F600 counts two units: the one that would be the 8191st and 8192nd is left out.
    std::string emoji = "\xF0\x9F\x98\x80";
    EXPECT_EQ(recordText(std::string(8190, 'x') + emoji), std::string(8190, 'x'));
    EXPECT_EQ(recordText(std::string(8189, 'x') + emoji), std::string(8189, 'x') + emoji);
}

TEST(LogRecord, RecordThatDoesNotFitIsDroppedWhole) {
    // 3400 CJK characters: 10200 bytes of UTF-8, too long once the header and CR LF join them.
    std::string cjk;
    for (int i = 0; i < 3400; ++i)
        cjk += "\xE4\xB8\xAD";
    EXPECT_EQ(recordText(cjk), std::nullopt);
    EXPECT_EQ(recordText(cjk.substr(0, 3 * 3000)), cjk.substr(0, 3 * 3000));
}

TEST(LogRecord, TextThatIsNotUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(recordText("a\xFF"
                         "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(recordText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a lone surrogate
    EXPECT_EQ(recordText("caf\xC3\xA9 \xE4\xB8\xAD"), "caf\xC3\xA9 \xE4\xB8\xAD");
}

// Text from outside (a file name, an answer) cannot forge a record of its own.
TEST(LogRecord, ControlCharactersNeverStartARecord) {
    const std::pair<std::string, std::string> cases[] = {
        {"name\r\n01-01\t00:00:00.000\t0001\tforged\t(1):ok",
         "name\r\n\t01-01\t00:00:00.000\t0001\tforged\t(1):ok"},
        {"a\nb\rc\x1B[2Jd\x7F", "a\n\tb\r\tc [2Jd "},
        {"\r\n\r\n start run", "\r\n\r\n start run"},
        {"last\r\n", "last\r\n"},
        {"tab\tstays", "tab\tstays"},
    };
    for (const auto& [message, kept] : cases)
        EXPECT_EQ(recordText(message), kept);
}

TEST(LogStream, FailsInsteadOfWritingPastItsArray) {
    common::LogStream stream;
    stream.write(std::string(common::LogStream::kCapacity, 'x'));
    EXPECT_TRUE(stream.good());
    stream.write("y");
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(stream.view().size(), common::LogStream::kCapacity);
}

}  // namespace
