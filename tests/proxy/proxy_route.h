#pragma once
// Both HTTP stacks against the stand-in service, with a real proxy beside it: which stack went through
// the proxy shows in the Via header the service recorded.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "standin/services/harness/standin_process.h"
#include "standin/services/harness/temp_folder.h"
#include "tests/proxy/tinyproxy_process.h"

namespace mirelo::test {

struct StackCase {
    const char* name;
    std::function<bool(const std::string& url, std::string& out)> fetch;
};
// The platform stack and libcurl, each fetching a document into memory.
const std::vector<StackCase>& bothStacks();

class ProxyRouteTest : public ::testing::Test {
  protected:
    void SetUp() override;

    std::string documentUrl() const { return service->baseUrl() + "/doc.json"; }
    // Fetches the document over `stack` from `url`; true when it arrived whole through the proxy, false
    // when it arrived whole directly, and a test failure otherwise.
    bool fetchedThroughProxy(const StackCase& stack, const std::string& url);
    bool fetchedThroughProxy(const StackCase& stack) { return fetchedThroughProxy(stack, documentUrl()); }

    standin::TempFolder temp;
    std::unique_ptr<standin::StandinProcess> service;
    std::unique_ptr<TinyProxyProcess> proxy;
    const std::string document = R"({"route":"checked"})";
};

}  // namespace mirelo::test
