#include "tests/profile/profile_test_env.h"

#include <rapidjson/document.h>

#include <fstream>

#include "config/config_imp.h"
#include "config/settings.h"
#include "standin/services/harness/settings_file.h"
#include "utility/usystem.h"

namespace profile_test {
namespace {

// Reports version 6.1 as both the reported and the true version; serverR2 is always the opposite
// of workstation.
class Version61Probe : public utility::usystem::SystemProbe {
  public:
    explicit Version61Probe(bool workstation) : workstation_(workstation) {}
    utility::usystem::SystemFacts facts() const override {
        utility::usystem::SystemFacts facts;
        facts.reportedMajor = facts.trueMajor = 6;
        facts.reportedMinor = facts.trueMinor = 1;
        facts.workstation = workstation_;
        facts.serverR2 = !workstation_;
        return facts;
    }

  private:
    bool workstation_;
};

}  // namespace

void ServiceTest::SetUp() {
    const std::filesystem::path serviceSettings = temp.path() / "service.ini";
    standin::writeSettingsFile(serviceSettings, "http://127.0.0.1:1", "0123456789abcdefghi", 3);
    service = std::make_unique<standin::StandinProcess>(temp.path() / "service", serviceSettings.string());
    ASSERT_TRUE(service->running()) << service->error();

    const std::filesystem::path clientSettings = temp.path() / "client.ini";
    standin::writeSettingsFile(clientSettings, service->baseUrl(), "0123456789abcdefghi", 3);
    // Appended after what writeSettingsFile wrote, so the override entry sits in its own [files]
    // section.
    std::ofstream(clientSettings, std::ios::app) << "[files]\noverride=" << overrideFile().string() << "\n";
    config::loadSettings(clientSettings.string());
    ConfigImp::instance().useSettings(config::settings());
    // Clears any probe a previous test installed before the edition type is set.
    utility::usystem::setSystemProbe(nullptr);
    ConfigImp::instance().setEditionType(kInitialEditionType);
    log = std::make_unique<standin::LogCapture>();
}

void ServiceTest::TearDown() {
    // The log capture goes before the service is stopped, and the settings are then loaded from a
    // path no test writes.
    log.reset();
    service.reset();
    utility::usystem::setSystemProbe(nullptr);
    config::loadSettings((temp.path() / "none.ini").string());
}

void ServiceTest::putData(const std::string& relative, const std::string& bytes, bool served) const {
    // Route answers and static files live in separate folders of the service.
    const std::filesystem::path file = (served ? service->filesFolder() : service->dataFolder()) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void ServiceTest::fault(const std::string& json) const {
    // A failed ASSERT here only returns from fault itself; the calling test keeps running, though
    // it is marked failed.
    ASSERT_TRUE(service->setFault(json)) << json;
}

int ServiceTest::requestCount(const std::string& path) const {
    int count = 0;
    for (const auto& line : service->readLines("requests.jsonl")) {
        rapidjson::Document record;
        record.Parse(line.c_str());
        // Lines that do not parse, or that lack a path, are skipped. The match is exact, so
        // "/mnq/properties" does not match a longer path.
        if (record.IsObject() && record.HasMember("path") && record["path"].GetString() == path)
            ++count;
    }
    return count;
}

void ServiceTest::pretendVersion61(bool workstation) {
    utility::usystem::setSystemProbe(std::make_shared<Version61Probe>(workstation));
}

}  // namespace profile_test
