/*
 * Exercises common::LogFileWriter against real files, with a fresh temporary folder for each test.
 * The tests cover appending after existing content, the file's permission bits, emptying an old
 * UTF-16 log, cutting a large log to its tail, a missing folder, and whole records from several
 * threads. Each test appends and then calls flush with a long timeout. The file is read only after
 * flush reports success, so the checks see what the writer has written.
 */
#include "base/log/log_file_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "standin/services/harness/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using common::LogFileWriter;
using standin::readFile;

class LogFileWriterTest : public ::testing::Test {
  protected:
    // Ends the test at once when the temporary folder could not be made.
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

    standin::TempFolder folder_;
    // Initialised after folder_, which is declared first, so the folder already exists when the
    // path is built.
    std::string path_ = folder_.file("downloader.log");
};

TEST_F(LogFileWriterTest, AppendsRecordsToWhatIsThere) {
    // CR LF ends each record, as in the text the writer appends.
    folder_.write("downloader.log", "old\r\n");
    LogFileWriter writer(path_);
    writer.append("one\r\n");
    writer.append("two\r\n");
    ASSERT_TRUE(writer.flush(60s));
    EXPECT_EQ(readFile(path_), "old\r\none\r\ntwo\r\n");
}

TEST_F(LogFileWriterTest, LogIsReadableByTheUserAlone) {
    folder_.write("old.log", "old\r\n");
    // The file starts out readable by group and others. The check below therefore shows that the
    // writer narrows an existing file's mode, not only a new file's.
    std::filesystem::permissions(folder_.file("old.log"), std::filesystem::perms(0644));
    for (const std::string name : {"downloader.log", "old.log"}) {
        {
            // The inner scope destroys the writer before the mode is read.
            LogFileWriter writer(folder_.file(name));
            writer.append("one\r\n");
            ASSERT_TRUE(writer.flush(60s));
        }
        const auto perms = std::filesystem::status(folder_.file(name)).permissions();
        // 0600 means read and write for the owner only.
        EXPECT_EQ(static_cast<int>(perms), 0600) << name;
    }
}

TEST_F(LogFileWriterTest, OldUtf16LogIsEmptied) {
    // A UTF-16LE byte-order mark followed by "old" in UTF-16LE, 8 bytes in all. The explicit
    // length keeps the embedded NULs.
    folder_.write("downloader.log", std::string("\xFF\xFE"
                                                "o\0l\0d\0",
                                                8));
    LogFileWriter writer(path_);
    writer.append("\xE4\xB8\xAD\r\n");
    ASSERT_TRUE(writer.flush(60s));
    // Only the new record remains: the UTF-16 content and its mark are discarded, not converted.
    EXPECT_EQ(readFile(path_), "\xE4\xB8\xAD\r\n");
}

TEST_F(LogFileWriterTest, LargeLogIsCutToItsTailAtTheFirstWrite) {
    // 60 MiB: sparse zeros, then 4 MiB of a counting pattern.
    constexpr off_t kSize = 60 * 1024 * 1024;
    constexpr off_t kPatterned = 4 * 1024 * 1024;
    std::string pattern(kPatterned, '\0');
    for (off_t i = 0; i < kPatterned; ++i)
        pattern[i] = static_cast<char>('a' + i % 26);
    {
        std::ofstream out(path_, std::ios::binary);
        // Seeking past the end before writing leaves the first 56 MiB as zeros. The file reaches
        // 60 MiB without all of it being written.
        out.seekp(kSize - kPatterned);
        out << pattern;
    }
    LogFileWriter writer(path_);
    // A flush with nothing appended leaves the size unchanged. The cut happens only at the first
    // write.
    ASSERT_TRUE(writer.flush(60s));
    EXPECT_EQ(std::filesystem::file_size(path_), static_cast<uintmax_t>(kSize));

    std::string record = "the records just written\r\n";
    writer.append(record);
    ASSERT_TRUE(writer.flush(60s));
    std::string content = readFile(path_);
    // After the first write, exactly kTrimKeep bytes are left.
    ASSERT_EQ(content.size(), static_cast<size_t>(LogFileWriter::kTrimKeep));
    EXPECT_TRUE(content.ends_with(record));
    // The expected text is the last content.size() bytes of pattern followed by the record. So the
    // kept old part is the file's tail, which also requires it to fit within the 4 MiB pattern.
    std::string expectedOld = (pattern + record).substr(pattern.size() + record.size() - content.size());
    EXPECT_EQ(content, expectedOld);
}

TEST_F(LogFileWriterTest, MissingFolderLosesRecordsWithoutBlockingCallers) {
    // The folder "missing" is never created, so every write fails.
    LogFileWriter writer(folder_.file("missing/downloader.log"));
    for (int i = 0; i < 100; ++i)
        writer.append(std::string(1000, 'x'));
    // flush still reports success although nothing could be written. The 100 appends above
    // returned without waiting.
    EXPECT_TRUE(writer.flush(60s));
    // The writer does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder_.file("missing")));
}

TEST_F(LogFileWriterTest, RecordsOfManyThreadsStayWhole) {
    LogFileWriter writer(path_);
    std::vector<std::thread> threads;
    for (char name : {'a', 'b', 'c', 'd'}) {
        threads.emplace_back([&writer, name] {
            std::string record = std::string(300, name) + "\r\n";
            for (int i = 0; i < 2000; ++i) {
                // A Dropped record is retried after a yield, so all 8000 records end up in the
                // file.
                while (writer.append(record) == common::LogPendingText::Append::Dropped)
                    std::this_thread::yield();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(writer.flush(60s));

    std::string content = readFile(path_);
    // 4 threads × 2000 records × (300 characters + CR LF) = 2,416,000 bytes.
    ASSERT_EQ(content.size(), 4u * 2000 * 302);
    // Stepping by 302 bytes checks that each record is whole and not interleaved with another
    // thread's record.
    for (size_t at = 0; at < content.size(); at += 302) {
        ASSERT_EQ(content.substr(at, 302), std::string(300, content[at]) + "\r\n") << "at " << at;
    }
}

}  // namespace
