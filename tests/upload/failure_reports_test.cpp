#include "report/upload/failure_reports.h"

#include <fstream>

#include "tests/upload/upload_fixture.h"

namespace {

constexpr const char* kUrlRoute = "/mnq/oss/mnq/error-log-temporary-upload-url";

// Builds the JSON setFault takes, e.g. fault("/oss/upload", 500) gives {"path": "/oss/upload",
// "status": 500}.
std::string fault(const std::string& path, int status) {
    return R"({"path": ")" + path + R"(", "status": )" + std::to_string(status) + "}";
}

struct FailingCase {
    const char* what;
    std::string faultJson;
    const char* logLine;  // what MROSSUploadHelper::uploadFile says
};

// Whatever goes wrong with the upload, the install failure is reported, with an empty "fail_url".
TEST_F(UploadTest, FailedUploadsReportTheFailureWithoutObjectName) {
    const FailingCase cases[] = {
        {"code 200 without objectName", fault(std::string(kUrlRoute) + "#no-object-name", 200),
         "uploadUrl or downloadUrl is empty"},
        {"code other than 200", fault(std::string(kUrlRoute) + "#code", 403),
         "error code 403 msg refused by fault"},
        {"upload-URL request refused", fault(kUrlRoute, 500), "sucess 0"},
        {"empty answer", fault(std::string(kUrlRoute) + "#empty", 200), "data is not json"},
        {"garbage answer", R"({"path": ")" + std::string(kUrlRoute) + R"(", "garbage": true})",
         "data is not json"},
        {"upload refused", fault("/oss/upload", 500), "upload end 0"},
    };
    writeLog("downloader/downloader.log", 5000, 4);
    int index = 0;
    for (const FailingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults are cleared before each case, so only that case's fault is active.
        ASSERT_TRUE(service().clearFaults());
        ASSERT_TRUE(service().setFault(c.faultJson));
        // A distinct reason per case (errorcode_1, errorcode_2, …) makes waitForFailUrl match this
        // case's event rather than an earlier one.
        const std::string reason = "errorcode_" + std::to_string(++index);
        report::reportInstallFailWithLogs(reason, true, kPcid);
        EXPECT_EQ(waitForFailUrl("downloader_install_fail", reason), std::optional<std::string>(""));
        EXPECT_TRUE(log.has("MROSSUploadHelper::uploadFile", c.logLine));
        EXPECT_TRUE(workFolderIsClean());
    }

    // No work folder can be made: nothing is uploaded, the failure is still reported.
    ASSERT_TRUE(service().clearFaults());
    // A plain file at the work folder's path stops the folder from being created.
    std::ofstream(appData() / "downloader" / "log_copy") << "a file in the way";
    report::reportInstallFailWithLogs("no_path", true, kPcid);
    EXPECT_EQ(waitForFailUrl("downloader_install_fail", "no_path"), std::optional<std::string>(""));
    EXPECT_TRUE(log.contains("cant open file"));
}

TEST_F(UploadTest, EachReportCarriesTheStoredObjectName) {
    writeLog("downloader/downloader.log", 5000, 5);
    report::reportExitWithLogs("downloading", kPcid);
    // Synchronous: the archive is stored by the time the call returns.
    const auto exitName = waitForFailUrl("downloader_exit", "downloading");
    ASSERT_TRUE(exitName && !exitName->empty());
    EXPECT_FALSE(storedObject(*exitName).empty());

    report::reportDownloadFailWithLogs("3_12002", kPcid);
    const auto downloadName = waitForFailUrl("download_fail", "3_12002");
    ASSERT_TRUE(downloadName && !downloadName->empty());
    // Each report gets its own object name.
    EXPECT_NE(*downloadName, *exitName);
    EXPECT_FALSE(storedObject(*downloadName).empty());
}

}  // namespace
