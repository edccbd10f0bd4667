/*
 * Checks the service's upload-URL endpoint directly over HTTP, and how the client handles a
 * malformed answer. The first test asks for a URL and strips the service's base URL from it to get
 * a request path. It then shows that a second PUT to that path, and a PUT with an unknown ticket,
 * are both refused with 403 while the stored object keeps the first bytes. The second test
 * redirects the endpoint to a file of 150000 opening brackets and runs the upload through the
 * fixture in both modes.
 */
#include <httplib.h>
#include <rapidjson/document.h>

#include <fstream>

#include "tests/upload/upload_fixture.h"

namespace {

// The body sent first holds documentType alone and gets 400; this one, with the other fields
// added, is answered with code 200 and a URL.
constexpr const char* kRequest =
    R"({"documentType":"zip","contentType":"application/zip","mac":"m","type":1})";

// The stand-in's upload URLs admit one upload each.
TEST_F(UploadTest, UploadUrlsAreOneTime) {
    httplib::Client client("127.0.0.1", service().port());
    auto refused = client.Post("/mnq/oss/mnq/error-log-temporary-upload-url", R"({"documentType":"zip"})",
                               "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);

    auto issued = client.Post("/mnq/oss/mnq/error-log-temporary-upload-url", kRequest, "application/json");
    ASSERT_TRUE(issued);
    rapidjson::Document answer;
    answer.Parse(issued->body.c_str());
    ASSERT_TRUE(answer.IsObject()) << issued->body;
    EXPECT_EQ(answer["code"].GetInt(), 200);
    const std::string url = answer["data"]["url"].GetString();
    const std::string objectName = answer["data"]["objectName"].GetString();
    const std::string prefix = service().baseUrl();
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    // The path and query after the base URL, so the same client, already bound to host and port,
    // can send the PUTs.
    const std::string target = url.substr(prefix.size());

    auto first = client.Put(target, "zip bytes", "application/zip");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(storedObject(objectName), "zip bytes");
    auto again = client.Put(target, "other bytes", "application/zip");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403);
    EXPECT_EQ(storedObject(objectName), "zip bytes");
    auto unknown = client.Put("/oss/upload?ticket=0123", "x", "application/zip");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 403);
}

// An answer that nests without end is refused like any other malformed answer, on both paths, instead of
// taking the program down with it.
TEST_F(UploadTest, DeeplyNestedUploadUrlAnswerIsRefused) {
    writeLog("downloader/downloader.log", 5000, 6);
    // 150000 unclosed brackets; the log check at the end expects exactly this byte count to have
    // arrived.
    std::ofstream(service().filesFolder() / "nested.json") << std::string(150000, '[');
    ASSERT_TRUE(
        service().setFault(R"({"path": "/mnq/oss/mnq/error-log-temporary-upload-url", "redirect": ")" +
                           service().baseUrl() + R"(/nested.json"})"));
    // Both modes meet the same fault, so each must fail with no object name and leave no run's
    // folder under log_copy/.
    for (const bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        const UploadOutcome outcome = upload(asynchronous);
        EXPECT_FALSE(outcome.success);
        EXPECT_TRUE(outcome.objectName.empty());
        EXPECT_TRUE(workFolderIsClean());
    }
    // The whole answer arrived and was refused by the parser, not by the transfer.
    EXPECT_TRUE(log.has("MRCurlDownloader::postRequest", "curl download sucess 150000"));
    EXPECT_TRUE(log.has("MROSSUploadHelper::uploadFile", "data is not json"));
}

}  // namespace
