#include "tests/controller/controller_fixture.h"

#include <rapidjson/document.h>
#include <sys/stat.h>

#include "base/tasks/task_dispatcher.h"
#include "config/config_imp.h"
#include "config/settings.h"
#include "report/upload/log_upload.h"
#include "standin/services/harness/settings_file.h"
#include "tests/kit/private_display.h"
#include "ui/boxes/message_box_window.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/container.h"
#include "ui/mainframe/main_frame.h"
#include "utility/usystem.h"

namespace controller_test {
namespace {

// The collection service takes a salt of 19 characters.
constexpr char kSalt[] = "Ct8mSalt0815QwEr7Ty";
// The same salt and multiplier go to the service, the program settings and each reporter start.
constexpr long long kMultiplier = 7907;

// A system probe that returns fixed facts, so the version and architecture checks see what a test
// chooses.
class PretendedSystem : public utility::usystem::SystemProbe {
  public:
    explicit PretendedSystem(utility::usystem::SystemFacts facts) : facts_(std::move(facts)) {}
    utility::usystem::SystemFacts facts() const override { return facts_; }

  private:
    utility::usystem::SystemFacts facts_;
};

}  // namespace

// The image control factory is registered once for the whole suite.
void ControllerTest::SetUpTestSuite() {
    BoxWindowTest::SetUpTestSuite();
    registerQVImageControlFactory();
}

void ControllerTest::SetUp() {
    BoxWindowTest::SetUp();
    // If the base fixture skipped or failed, nothing is built; TearDown copes because every member
    // stays null.
    if (IsSkipped() || HasFatalFailure())
        return;
    home = std::make_unique<test_support::PrivateHome>();
    // EEXIST is accepted in case the home already holds a run folder.
    ASSERT_EQ(::mkdir(home->file("run").c_str(), 0700) == 0 || errno == EEXIST, true);
    const std::string serviceSettings = home->file("service.ini");
    // The service's own file gets a placeholder host because its base URL is only known once it
    // runs.
    ASSERT_TRUE(standin::writeSettingsFile(serviceSettings, "http://127.0.0.1:1", kSalt, kMultiplier));
    service = std::make_unique<standin::StandinProcess>(home->file("service"), serviceSettings);
    ASSERT_TRUE(service->running()) << service->error();
    const std::string programSettings = home->file("program.ini");
    ASSERT_TRUE(standin::writeSettingsFile(programSettings, service->baseUrl(), kSalt, kMultiplier));
    config::loadSettings(programSettings);
    // Loading alone is not relied on: the configuration object and the upload API host are set
    // from the loaded settings explicitly.
    ConfigImp::instance().useSettings(config::settings());
    report::setUploadApiHost(config::settings().apiHost);
    ConfigImp::instance().setEditionType(kInitialEditionType);
    model.pcid = "PCID-controller";
    model.exeName = "mirelo9_com.example.game_10086_x";
    model.setInstallPath(home->file("install/"));
    reporter = std::make_unique<MRReporter>();
    reporter->start("10086", model.pcid, {service->baseUrl(), kSalt, kMultiplier});
    impl = std::make_unique<QVDownloaderImpl>(model, *reporter, controllerSettings());
}

controller::ControllerSettings ControllerTest::controllerSettings() const {
    controller::ControllerSettings settings =
        controller::controllerSettingsFrom(config::settings(), service->baseUrl());
    settings.helpUrl = helpUrl();
    return settings;
}

// The fixture's own reporter stays alive but is no longer used by the rebuilt controller.
void ControllerTest::useProcessReporter() {
    MRReporter::instance().start("10086", model.pcid, {service->baseUrl(), kSalt, kMultiplier});
    impl = std::make_unique<QVDownloaderImpl>(model, MRReporter::instance(), controllerSettings());
}

void ControllerTest::TearDown() {
    // Order matters: shutdown first, then tasks posted meanwhile are cancelled so none touches the
    // model after it dies. The window closes next, and the controller is freed last.
    if (impl) {
        impl->shutdown();
        // This model dies here; what its workers posted meanwhile goes with it.
        TaskDispatcher::instance()->cancel(TaskDispatcher::defaultOwner());
        closeMainFrame();
        impl.reset();
    }
    // The probe is removed so the next test starts from the real system facts.
    pretendSystem({});
    utility::usystem::setSystemProbe(nullptr);
    reporter.reset();
    service.reset();
    // The home is reset last, after the service that writes into it has stopped.
    home.reset();
    BoxWindowTest::TearDown();
}

void ControllerTest::pretendSystem(const utility::usystem::SystemFacts& facts) {
    utility::usystem::setSystemProbe(std::make_shared<PretendedSystem>(facts));
}

// Each line of collection.jsonl is one JSON array batch; lines that are not arrays are skipped,
// and only string properties are kept. For example, a batch
// [{"eventKey":"k","properties":{"a":"b","n":1}}] yields one event k with a=b, and n is dropped.
std::vector<ReceivedEvent> ControllerTest::eventsReceived() const {
    std::vector<ReceivedEvent> events;
    for (const std::string& line : service->readLines("collection.jsonl")) {
        rapidjson::Document batch;
        batch.Parse(line.c_str());
        if (!batch.IsArray())
            continue;
        for (const auto& item : batch.GetArray()) {
            ReceivedEvent event;
            event.key = item["eventKey"].GetString();
            for (const auto& member : item["properties"].GetObject()) {
                if (member.value.IsString())
                    event.properties[member.name.GetString()] = member.value.GetString();
            }
            events.push_back(std::move(event));
        }
    }
    return events;
}

// The whole file is reread on every poll, and the first event of that key in file order is
// returned.
bool ControllerTest::waitForEvent(const std::string& key, ReceivedEvent* event) const {
    return pumpUntil([&] {
        for (const ReceivedEvent& received : eventsReceived()) {
            if (received.key != key)
                continue;
            if (event)
                *event = received;
            return true;
        }
        return false;
    });
}

msg::MessageBoxWindow* ControllerTest::waitForBox(const std::string& text) {
    msg::MessageBoxWindow* box = nullptr;
    // The box must both exist and be mapped before it counts as shown.
    pumpUntil([&] { return (box = msg::openBox(text)) != nullptr && mapped(*box); }, 10);
    return box;
}

void ControllerTest::clickBoxButton(msg::MessageBoxWindow* box, std::size_t index) {
    box->layoutIfNeeded();
    auto* bar = box->find<ui::kit::Container>("bottombar");
    ASSERT_NE(bar, nullptr);
    // The row holds a spacer on each side of its buttons.
    click(*box, bar->itemAt(index + 1));
}

void ControllerTest::closeMainFrame() {
    if (QVDownloaderMainFrame* frame = impl->mainFrame())
        frame->close();
    // Closing is asynchronous, so the loop is pumped until the controller reports no main window.
    pumpUntil([&] { return impl->mainFrame() == nullptr; });
}

}  // namespace controller_test
