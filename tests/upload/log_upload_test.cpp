#include "report/upload/log_upload.h"

#include <rapidjson/document.h>

#include <ctime>
#include <future>
#include <regex>

#include "tests/upload/upload_fixture.h"
#include "tests/upload/zip_reader.h"

namespace {

// The largest size_t marks a source that is left out.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

struct PackingCase {
    const char* what;
    std::size_t downloaderLog, installerLog, repairerLog;  // sizes; kAbsent leaves the file out
};

// The packed log's name carries the local time, the entry's date the UTC time of the same moment.
void expectNameAndDateAgree(const ZipContent& zip) {
    std::smatch parts;
    ASSERT_TRUE(
        std::regex_match(zip.entryName, parts,
                         std::regex(R"(downloader_log_(\d{4})-(\d\d)-(\d\d)_(\d\d)_(\d\d)_(\d\d)\.log)")))
        << zip.entryName;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0.
    local.tm_year = std::stoi(parts[1]) - 1900;
    local.tm_mon = std::stoi(parts[2]) - 1;
    local.tm_mday = std::stoi(parts[3]);
    local.tm_hour = std::stoi(parts[4]);
    local.tm_min = std::stoi(parts[5]);
    local.tm_sec = std::stoi(parts[6]);
    // -1 lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;
    std::tm utc = zip.entryDate;
    // entryDate holds the full year, so only the year is shifted before timegm reads it as UTC;
    // with the fixture's zone eight hours ahead, a name of 10:00:00 and an entry date of 02:00:00
    // are the same moment.
    utc.tm_year -= 1900;
    // The ZIP date counts in steps of two seconds; the file is read a moment after it is named.
    EXPECT_LE(std::abs(std::difftime(timegm(&utc), std::mktime(&local))), 4.0);
}

TEST_F(UploadTest, UploadsTheTailsOfTheLogsAsOneDeflatedEntry) {
    // Tail limits are 49152 bytes for the downloader and installer logs and 16384 for the repairer
    // log: 49152 is kept whole, 49153 loses its first byte, and 20000 keeps its last 16384.
    const PackingCase cases[] = {
        {"long downloader log only", 100000, kAbsent, kAbsent},
        {"no sources: empty packed log", kAbsent, kAbsent, kAbsent},
        {"all three, short ones whole", 1000, 49152, 1000},
        {"player logs past their limits", kAbsent, 49153, 20000},
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.what);
        removeLogs();
        std::vector<ExpectedSource> sources;
        auto add = [&](std::size_t size, const char* path, const char* name, std::size_t tail,
                       unsigned seed) {
            // An absent source is neither written nor expected; with none, the expected packed log
            // is empty.
            if (size != kAbsent)
                sources.push_back({name, writeLog(path, size, seed), tail});
        };
        add(c.downloaderLog, "downloader/downloader.log", "downloader.log", 49152, 1);
        add(c.installerLog, "orvelle9/log/qvinstall.log", "qvinstall.log", 49152, 2);
        add(c.repairerLog, "orvelle9/log/qvrepairer.log", "qvrepairer.log", 16384, 3);

        // The asynchronous form; upload waits for its callback.
        const UploadOutcome outcome = upload(true);
        ASSERT_TRUE(outcome.success);
        ASSERT_FALSE(outcome.objectName.empty());
        EXPECT_TRUE(workFolderIsClean());

        // The service keeps each archive under uploads/ named by its object name.
        const auto archive = service().dataFolder() / "uploads" / outcome.objectName;
        const ZipContent zip = readZip(archive);
        ASSERT_TRUE(zip.readable);
        EXPECT_EQ(zip.entries, 1u);
        EXPECT_EQ(zip.compressionMethod, 8);  // deflate
        EXPECT_EQ(zip.extraFieldBytes, 0u);
        EXPECT_EQ(zip.entryCommentBytes, 0u);
        EXPECT_EQ(zip.archiveCommentBytes, 0u);
        EXPECT_TRUE(zip.data == expectedPackedLog(sources)) << "packed log differs";
        expectNameAndDateAgree(zip);
    }
    // Log lines accumulate over all cases, so these checks cover the whole loop.
    EXPECT_TRUE(log.has("uploadLogFile", "start upload file"));
    EXPECT_TRUE(log.has("uploadLogFile", "start upload file 2"));
    EXPECT_TRUE(log.has("MROSSUploadHelper::uploadFile", "upload end 1"));

    // The upload-URL request names the document and the machine.
    auto requests = service().readLines("upload_url_requests.jsonl");
    ASSERT_FALSE(requests.empty());
    rapidjson::Document line, body;
    line.Parse(requests.back().c_str());
    body.Parse(line["body"].GetString());
    EXPECT_STREQ(body["documentType"].GetString(), "zip");
    EXPECT_STREQ(body["contentType"].GetString(), "application/zip");
    EXPECT_STREQ(body["mac"].GetString(), kPcid);
    EXPECT_EQ(body["type"].GetInt(), 1);
}

// Each upload-URL answer is delayed 300 ms, so the three asynchronous runs overlap; each must
// still get its own name and the same packed log, and leave no work files behind.
TEST_F(UploadTest, UploadsAtTheSameTimeKeepToThemselves) {
    const std::string downloaderLog = writeLog("downloader/downloader.log", 70000, 7);
    const std::string expected = expectedPackedLog({{"downloader.log", downloaderLog, 49152}});
    // Each upload-URL answer waits, so that the runs overlap.
    ASSERT_TRUE(
        service().setFault(R"({"path": "/mnq/oss/mnq/error-log-temporary-upload-url", "delayMs": 300})"));

    std::vector<std::future<UploadOutcome>> runs;
    for (int i = 0; i < 3; ++i)
        runs.push_back(std::async(std::launch::async, [this] { return upload(true); }));
    std::vector<std::string> names;
    for (auto& run : runs) {
        const UploadOutcome outcome = run.get();
        ASSERT_TRUE(outcome.success);
        names.push_back(outcome.objectName);
        EXPECT_TRUE(readZip(service().dataFolder() / "uploads" / outcome.objectName).data == expected);
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_TRUE(workFolderIsClean());
}

// The synchronous form has called its callback by the time it returns, so no wait is needed.
TEST_F(UploadTest, SynchronousUploadIsOverWhenItReturns) {
    bool completed = false;
    std::string objectName;
    report::uploadLogFile(
        false,
        [&](bool success, const std::string& name) {
            completed = success;
            objectName = name;
        },
        kPcid);
    ASSERT_TRUE(completed);
    EXPECT_FALSE(storedObject(objectName).empty());
    EXPECT_TRUE(workFolderIsClean());
}

}  // namespace
