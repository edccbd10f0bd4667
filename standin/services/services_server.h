#pragma once
// The stand-in web services: every route group on one loopback HTTP server.

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "standin/services/service_context.h"

namespace standin {

class ServicesServer {
  public:
    // Loads the data folder's "faults.json" when present.
    explicit ServicesServer(const std::filesystem::path& dataFolder);

    // Binds `host`; port 0 picks a free one. Returns the port, or -1 when it could not bind.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when it could not serve.
    bool run();
    // Any thread, also before run() started: ends hung requests, then stops serving and waits until
    // run() has returned.
    void stop();

  private:
    ServiceContext context_;
    httplib::Server server_;
    std::atomic<bool> finished_{false};
    std::string host_;
    int port_ = -1;
};

}  // namespace standin
