#include "tests/proxy/proxy_route.h"

#include <rapidjson/document.h>

#include <fstream>

#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"

namespace mirelo::test {

const std::vector<StackCase>& bothStacks() {
    // Built once on first call and shared by every test.
    static const std::vector<StackCase> stacks = {
        {"platform", [](const std::string& url,
                        std::string& out) { return utility::CHttpDownloader(5).download2mem(out, url); }},
        {"libcurl", [](const std::string& url,
                       std::string& out) { return MRCurlDownloader().downloadMemory(url, {}, out); }},
    };
    return stacks;
}

void ProxyRouteTest::SetUp() {
    service = std::make_unique<standin::StandinProcess>(temp.path() / "data", "");
    ASSERT_TRUE(service->running()) << service->error();
    std::ofstream(service->filesFolder() / "doc.json", std::ios::binary) << document;
    proxy = std::make_unique<TinyProxyProcess>(temp.path());
    ASSERT_TRUE(proxy->running()) << proxy->error();
}

bool ProxyRouteTest::fetchedThroughProxy(const StackCase& stack, const std::string& url) {
    std::string out;
    EXPECT_TRUE(stack.fetch(url, out)) << stack.name << "\n" << proxy->log();
    EXPECT_EQ(out, document) << stack.name;
    // Only the last logged request is examined, so earlier fetches in the same test do not affect
    // the result.
    const auto lines = service->readLines("requests.jsonl");
    if (lines.empty()) {
        ADD_FAILURE() << stack.name << ": the service saw no request";
        return false;
    }
    rapidjson::Document last;
    last.Parse(lines.back().c_str());
    EXPECT_STREQ(last["path"].GetString(), "/doc.json");
    const auto& headers = last["headers"];
    // tinyproxy adds a Via header naming itself; a direct request arrives without it.
    return headers.HasMember("Via") &&
           std::string(headers["Via"].GetString()).find("tinyproxy") != std::string::npos;
}

}  // namespace mirelo::test
