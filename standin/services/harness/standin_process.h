#pragma once
// Starts the stand-in services as their own process for a test or benchmark, on a free loopback port,
// and reads back what they stored. The process is ended when the object goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace standin {

class StandinProcess {
  public:
    // `settingsFile` is handed over as MIRELO_SETTINGS (telemetry salt and multiplier); empty keeps the
    // caller's environment.
    StandinProcess(std::filesystem::path dataFolder, const std::string& settingsFile);
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // False when the service did not start; error() says why.
    bool running() const { return port_ > 0; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    // Where static files are served from.
    std::filesystem::path filesFolder() const { return dataFolder_ / "files"; }

    // Switches one fault on (the JSON of the control route); false when refused.
    bool setFault(const std::string& faultJson);
    bool clearFaults();

    // The lines of a JSON-lines file the service wrote ("collection.jsonl", "requests.jsonl", ...).
    std::vector<std::string> readLines(const std::string& fileName) const;
    // How many requests for exactly `path` have arrived (recorded before any fault acts on them).
    std::size_t arrivals(const std::string& path) const;
    // Waits until more than `before` requests for `path` have arrived; false after `timeout`.
    bool waitForArrival(const std::string& path, std::chrono::milliseconds timeout,
                        std::size_t before = 0) const;

  private:
    std::filesystem::path dataFolder_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

}  // namespace standin
