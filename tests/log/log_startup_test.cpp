/*
 * Runs the process-wide log through its start-up order. Records logged before
 * startWindowThreadServices, or before a path is set, are neither written nor counted. An empty
 * path is ignored, the first real path is kept and a later one has no effect. A record too long to
 * fit is dropped whole and counted as dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/runtime/dispatcher_executor.h"
#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "standin/services/harness/temp_folder.h"

namespace {

// The start-up sequence on the process-wide log, so the only test of this program.
TEST(LogStartup, RecordsReachTheFileOnlyOnceFormatterAndPathAreGiven) {
    standin::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::string path = folder.file("downloader.log");

    LOGP("before the formatter");
    // Neither the dispatcher nor the UI executor exists before startWindowThreadServices.
    EXPECT_EQ(TaskDispatcher::instance(), nullptr);
    EXPECT_EQ(ui::kit::executor(), nullptr);
    startWindowThreadServices();
    EXPECT_NE(TaskDispatcher::instance(), nullptr);
    EXPECT_NE(ui::kit::executor(), nullptr);
    LOGP("before the path");
    // The empty path is ignored. Of the two real paths only the first takes effect: second.log is
    // expected never to exist.
    common::setLogFilePath("");
    common::setLogFilePath(path);
    common::setLogFilePath(folder.file("second.log"));
    LOGP("written %d", 1);
    LOGT("wWinMain", "written %s", "2");
    std::string tooLong;
    for (int i = 0; i < 5000; ++i)
        tooLong += "\xE4\xB8\xAD";
    // 5000 three-byte characters make 15000 bytes, too many for one record, so the record is
    // dropped rather than cut.
    LOGP("%s", tooLong.c_str());
    ASSERT_TRUE(common::flushLog());
    // Only the two records logged after the path count as written, and the oversized one as
    // dropped. The "before" records count as neither.
    EXPECT_EQ(common::logRecordCounts().written, 2u);
    EXPECT_EQ(common::logRecordCounts().dropped, 1u);

    std::string content = standin::readFile(path);
    EXPECT_EQ(content.find("before"), std::string::npos);
    // A LOGP record's tag is the qualified name gtest gives the test body.
    EXPECT_NE(
        content.find("\tLogStartup_RecordsReachTheFileOnlyOnceFormatterAndPathAreGiven_Test::TestBody\t("),
        std::string::npos)
        << content;
    EXPECT_TRUE(content.find("):written 1\r\n") < content.find("\twWinMain\t("));
    EXPECT_TRUE(content.ends_with("):written 2\r\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("second.log")));
}

}  // namespace
