#pragma once
// A real HTTP proxy (tinyproxy) for a test: runs as the test's user on a free loopback port, takes
// requests from 127.0.0.1 only, and writes its configuration and log into the given folder. Ended when
// the object goes.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace mirelo::test {

class TinyProxyProcess {
  public:
    explicit TinyProxyProcess(const std::filesystem::path& folder);
    ~TinyProxyProcess();
    TinyProxyProcess(const TinyProxyProcess&) = delete;
    TinyProxyProcess& operator=(const TinyProxyProcess&) = delete;

    // False when the proxy did not come up; error() says why.
    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string url() const;
    // The proxy's log so far.
    std::string log() const;

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace mirelo::test
