#include <gtest/gtest.h>

#include <string>

#include "app/log/log.h"
#include "app/tasks/task_dispatcher.h"
#include "tests/log/temp_folder.h"

namespace {

// The start-up sequence on the process-wide log, so the only test of this program.
TEST(LogStartup, RecordsReachTheFileOnlyOnceFormatterAndPathAreGiven) {
    TempFolder folder;
    std::string path = folder.file("downloader.log");

    LOGP("before the formatter");
    EXPECT_EQ(TaskDispatcher::instance(), nullptr);
    common::installLogFormatter();
    EXPECT_NE(TaskDispatcher::instance(), nullptr);
    LOGP("before the path");
    common::setLogFilePath("");
    common::setLogFilePath(path);
    common::setLogFilePath(folder.file("second.log"));
    LOGP("written %d", 1);
    LOGT("wWinMain", "written %s", "2");
    ASSERT_TRUE(common::flushLog());

    std::string content = readFile(path);
    EXPECT_EQ(content.find("before"), std::string::npos);
    EXPECT_NE(
        content.find("\tLogStartup_RecordsReachTheFileOnlyOnceFormatterAndPathAreGiven_Test::TestBody\t("),
        std::string::npos)
        << content;
    EXPECT_TRUE(content.find("):written 1\r\n") < content.find("\twWinMain\t("));
    EXPECT_TRUE(content.ends_with("):written 2\r\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("second.log")));
}

}  // namespace
