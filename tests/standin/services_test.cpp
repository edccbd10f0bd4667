/*
 * Starts the standin service as a separate process over a temporary data folder and drives it with
 * an httplib client. The tests cover static files with ranges and validators, faults set at run
 * time or preset in faults.json, confinement of paths to the files folder, signed telemetry
 * batches, stored uploads and the request log. SetUp writes the settings, a 70004-byte payload and
 * one preset fault before the process starts, so every test begins from the same files.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <fstream>

#include "report/telemetry_signature.h"
#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"

namespace {

constexpr const char* kSalt = "0123456789abcdefghi";
constexpr long long kMultiplier = 31;

class StandinServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The salt and multiplier written here are the ones signatureFor uses, so batches the test
        // signs pass the service's check.
        standin::writeSettingsFile(temp.path() / "settings.ini", "http://127.0.0.1:1", kSalt, kMultiplier);
        std::filesystem::create_directories(temp.path() / "data" / "files" / "pkg");
        // 70000 'x' bytes followed by "tail" give 70004 bytes, so offsets 69998 to 70003 read
        // "xxtail" in the range checks.
        std::ofstream(temp.path() / "data" / "files" / "pkg" / "player.bin", std::ios::binary) << payload;
        // Written before the process starts, so /preset answers 418 without any setFault call.
        std::ofstream(temp.path() / "data" / "faults.json") << R"([{"path": "/preset", "status": 418}])";
        service = std::make_unique<standin::StandinProcess>(temp.path() / "data",
                                                            (temp.path() / "settings.ini").string());
        ASSERT_TRUE(service->running()) << service->error();
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
        // A two-second read limit keeps a broken server from hanging a test; the stall and hang
        // tests shorten it to 300 ms.
        client->set_read_timeout(2, 0);
    }

    httplib::Result postBatch(const std::string& body, long long timestamp, const std::string& signature) {
        return client->Post("/collection/biz/upload",
                            {{"timestamp", std::to_string(timestamp)}, {"signature", signature}}, body,
                            "application/json");
    }

    static std::string signatureFor(long long timestamp, std::size_t count) {
        // The digest covers the salt, the timestamp and the event count, so signing for a
        // different count than the body holds yields a forged batch.
        return report::telemetrySignature(report::telemetryDigest(kSalt, timestamp, count, kMultiplier));
    }

    standin::TempFolder temp;
    std::string payload = std::string(70000, 'x') + "tail";
    std::unique_ptr<standin::StandinProcess> service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StandinServicesTest, ServesStaticFilesWithLengthAndRanges) {
    auto whole = client->Get("/pkg/player.bin");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, payload);

    auto head = client->Head("/pkg/player.bin");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(payload.size()));
    EXPECT_TRUE(head->body.empty());

    // The range is inclusive, so 69998-70003 is six bytes, and Content-Range reports
    // start-end/total.
    auto range = client->Get("/pkg/player.bin", {{"Range", "bytes=69998-70003"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, "xxtail");
    EXPECT_EQ(range->get_header_value("Content-Range"), "bytes 69998-70003/70004");
}

TEST_F(StandinServicesTest, RangeFaultsAndValidators) {
    auto head = client->Head("/pkg/player.bin");
    ASSERT_TRUE(head);
    const std::string etag = head->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_FALSE(head->get_header_value("Last-Modified").empty());

    struct Case {
        const char* fault;
        httplib::Headers headers;
        int status;
        std::string body;
        std::string contentRange;
    };
    const std::string tail = "xxtail";
    const Case cases[] = {
        {nullptr, {{"Range", "bytes=69998-"}, {"If-Range", etag}}, 206, tail, "bytes 69998-70003/70004"},
        {nullptr, {{"Range", "bytes=69998-70003"}, {"If-Range", "\"old\""}}, 200, payload, ""},
        {nullptr, {{"Range", "bytes=70004-"}}, 416, "range not satisfiable", "bytes */70004"},
        {R"({"path": "/pkg/player.bin", "ignoreRange": true})",
         {{"Range", "bytes=69998-"}},
         200,
         payload,
         ""},
        {R"({"path": "/pkg/player.bin", "wrongRange": true})",
         {{"Range", "bytes=69998-70003"}},
         206,
         tail,
         "bytes 69999-70004/70004"},
        {R"({"path": "/pkg/player.bin", "rateLimit": 1000000})",
         {{"Range", "bytes=69998-"}},
         206,
         tail,
         "bytes 69998-70003/70004"},
    };
    for (const Case& c : cases) {
        // Clearing before each case keeps one case's fault from leaking into the next.
        ASSERT_TRUE(service->clearFaults());
        if (c.fault) {
            ASSERT_TRUE(service->setFault(c.fault));
        }
        auto answer = client->Get("/pkg/player.bin", c.headers);
        ASSERT_TRUE(answer) << c.fault;
        EXPECT_EQ(answer->status, c.status) << c.fault;
        EXPECT_EQ(answer->body, c.body) << c.fault;
        EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange) << c.fault;
    }

    // After the file changes, the old ETag in If-Range no longer matches, so the whole new body
    // comes back with 200 and a fresh ETag.
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "changeFile": 1})"));
    auto changed = client->Get("/pkg/player.bin", {{"Range", "bytes=0-0"}, {"If-Range", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), etag);
    // The new content keeps the payload's size, and each 'x' comes back complemented.
    EXPECT_EQ(changed->body, std::string(payload.size() - 4, static_cast<char>(~'x')) + "\x8b\x9e\x96\x93");

    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "stallAfter": 1000})"));
    // With stallAfter set, the answer does not finish within the 300 ms read limit, so Get yields
    // a failed result.
    client->set_read_timeout(0, 300000);
    EXPECT_FALSE(client->Get("/pkg/player.bin"));
}

TEST_F(StandinServicesTest, RefusesPathsOutsideTheFilesFolder) {
    for (const char* path :
         {"/missing.bin", "/../settings.ini", "/pkg/../../faults.json", "/%2e%2e/faults.json"}) {
        auto result = client->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
}

TEST_F(StandinServicesTest, KeepsSignedBatchesAndSetsBadOnesApart) {
    const std::string good = R"([{"eventKey":"a","p":"中文 😀"},{"eventKey":"b"}])";
    // The timestamp is in milliseconds and the signature is for the two events sent, so the batch
    // is accepted with 200.
    auto accepted = postBatch(good, 1700000000123, signatureFor(1700000000123, 2));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200);

    // Signed for three events while two are sent.
    auto forged = postBatch(good, 1700000000123, signatureFor(1700000000123, 3));
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 403);
    // A post with neither timestamp nor signature is refused with 403, the same as a bad
    // signature.
    auto unsigned_ = client->Post("/collection/biz/upload", good, "application/json");
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(unsigned_->status, 403);
    // A correctly signed body that is not an array gets 400, not 403.
    auto notArray = postBatch(R"({"eventKey":"a"})", 1700000000123, signatureFor(1700000000123, 1));
    ASSERT_TRUE(notArray);
    EXPECT_EQ(notArray->status, 400);

    // Only the accepted body reaches collection.jsonl, unchanged along with its non-ASCII text;
    // each of the three refused posts is kept apart, the first with reason "signature" and its
    // original body.
    EXPECT_EQ(service->readLines("collection.jsonl"), std::vector<std::string>{good});
    auto rejected = service->readLines("collection_rejected.jsonl");
    ASSERT_EQ(rejected.size(), 3u);
    rapidjson::Document first;
    first.Parse(rejected[0].c_str());
    EXPECT_STREQ(first["reason"].GetString(), "signature");
    EXPECT_EQ(first["body"].GetString(), good);
}

TEST_F(StandinServicesTest, FaultsAnswerInTheRoutesPlace) {
    auto preset = client->Get("/preset");
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->status, 418);

    // The fault's status answers in place of the file, after the delay.
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "status": 503, "delayMs": 50})"));
    auto refused = client->Get("/pkg/player.bin");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);

    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "garbage": true})"));
    auto garbage = client->Get("/pkg/player.bin");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 200);
    rapidjson::Document parsed;
    // garbage keeps status 200 but sends a body that is not valid JSON.
    parsed.Parse(garbage->body.c_str(), garbage->body.size());
    EXPECT_TRUE(parsed.HasParseError());

    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "redirect": "file:///etc/passwd"})"));
    auto redirect = client->Get("/pkg/player.bin");
    ASSERT_TRUE(redirect);
    // httplib does not follow redirects by default, so the 302 and its Location are seen as given,
    // even a file: URL.
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "file:///etc/passwd");

    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "noLength": true})"));
    auto chunked = client->Get("/pkg/player.bin");
    ASSERT_TRUE(chunked);
    // Without Content-Length the whole body still arrives, so the client must read to the end.
    EXPECT_FALSE(chunked->has_header("Content-Length"));
    EXPECT_EQ(chunked->body, payload);

    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "dropAfter": 1000})"));
    // With dropAfter set, no complete answer arrives and Get yields a failed result.
    EXPECT_FALSE(client->Get("/pkg/player.bin"));

    // A status that is not a number is refused; clearFaults then brings back normal serving.
    EXPECT_FALSE(service->setFault(R"({"path": "/pkg/player.bin", "status": "bad"})"));
    ASSERT_TRUE(service->clearFaults());
    auto healthy = client->Get("/pkg/player.bin");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
}

TEST_F(StandinServicesTest, HungRequestsEndWhenTheServiceStops) {
    // hang holds the answer back, so the client gives up after 300 ms while the handler is still
    // blocked when the service is reset.
    ASSERT_TRUE(service->setFault(R"({"path": "/pkg/player.bin", "hang": true})"));
    client->set_read_timeout(0, 300000);
    EXPECT_FALSE(client->Get("/pkg/player.bin"));
    service.reset();  // must not wait for the hung handler forever
}

TEST_F(StandinServicesTest, StoresUploadsAndRecordsRequests) {
    auto stored = client->Put("/upload/logs.zip", std::string("PK\x03\x04zip", 7), "application/zip");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    std::ifstream in(temp.path() / "data" / "uploads" / "logs.zip", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("PK\x03\x04zip", 7));
    // A ".." name must not be stored as an upload.
    auto badName = client->Put("/upload/..", "x", "text/plain");
    ASSERT_TRUE(badName);
    EXPECT_NE(badName->status, 200);

    // The PUT is the first request this test makes, so records[0] describes it with method, path,
    // status, body size and headers.
    auto records = service->readLines("requests.jsonl");
    ASSERT_FALSE(records.empty());
    rapidjson::Document first;
    first.Parse(records[0].c_str());
    EXPECT_STREQ(first["method"].GetString(), "PUT");
    EXPECT_STREQ(first["path"].GetString(), "/upload/logs.zip");
    EXPECT_EQ(first["status"].GetInt(), 200);
    EXPECT_EQ(first["bodyBytes"].GetInt(), 7);
    EXPECT_STREQ(first["headers"]["Content-Type"].GetString(), "application/zip");
}

}  // namespace
