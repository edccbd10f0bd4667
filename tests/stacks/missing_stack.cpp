/*
 * Shared fixture for the missing-library tests. SetUp routes /doc on the loopback server to a
 * fixed JSON document. The helpers then try that document over every client of one stack, over the
 * two-step fallback chain, and count log lines about a library that cannot be opened. Which
 * library is missing is set beforehand by each suite's SetUpTestSuite, so these helpers never
 * choose a stack themselves.
 */
#include "tests/stacks/missing_stack.h"

#include "download/segmented/mul_curl_downloader.h"
#include "download/segmented/mul_http_downloader.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/transfer/fallback_chain.h"

namespace stacks_test {

using mirelo::test::LoopbackServer;

void MissingStackTest::SetUp() {
    server.route("/doc", [](LoopbackServer::Connection& c, auto&) {
        c.send(LoopbackServer::response(200, kDocument));
    });
}

bool MissingStackTest::anyCurlTransferWorks() {
    const std::string url = server.url("/doc");
    const std::string upload = temp.write("upload.txt", "log");
    MRCurlDownloader curl;
    std::string out;
    int error = 0;
    int detail = 0;
    // The || chain stops at the first success; when every client fails, as the tests expect, each
    // one is tried in turn, ending with the segmented downloader that is driven by the fixture's
    // exitFlag and threadCount.
    return curl.downloadMemory(url, {}, out) || curl.postRequest("{}", url, {}, out) ||
           curl.downloadFile(temp.file("doc.json"), url, {}, 1024) ||
           curl.uploadFile(upload, url, "text/plain") ||
           MRMulCurlDownloader({exitFlag, threadCount})
               .downloadFile(url, temp.file("pkg"), true, error, detail);
}

bool MissingStackTest::anyPlatformTransferWorks() {
    const std::string url = server.url("/doc");
    utility::CHttpDownloader platform;
    std::string out;
    int error = 0;
    int detail = 0;
    return platform.download2mem(out, url) || platform.download2file(url, temp.file("doc.json"), 1024) ||
           MRMulHttpDownloader({exitFlag, threadCount})
               .downloadFile(url, temp.file("pkg"), true, error, detail);
}

bool MissingStackTest::fetchByChain(std::string& out) {
    using utility::transfer::Stack;
    const std::string url = server.url("/doc");
    utility::CHttpDownloader platform;
    // The entries pair with the lambdas by position: the platform stack runs first, and libcurl
    // second with its "error 1" text; both lambdas write into the caller's out.
    return utility::transfer::runFallbackChain(
        "stacks_test::fetchByChain", {{Stack::kPlatform, url}, {Stack::kCurl, url, "error 1"}},
        {[&](const std::string& from) { return platform.download2mem(out, from); },
         [&](const std::string& from) { return MRCurlDownloader().downloadMemory(from, {}, out); }});
}

int MissingStackTest::missingLines(const std::string& library) const {
    int count = 0;
    for (const std::string& line : log.lines())
        count += line.find("could not load " + library + ": " + library +
                           ": cannot open shared object file") != std::string::npos;
    return count;
}

}  // namespace stacks_test
