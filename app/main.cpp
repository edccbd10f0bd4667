// Process entry: the drop from root to the invoking user, platform start, the log, the run's identity, the
// skin, then the controller's run on the GTK main loop until the user interface (or SIGTERM/SIGINT) ends
// it, and the controller's shutdown.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <string>

#include "app/controller/controller_settings.h"
#include "app/controller/qv_downloader_impl.h"
#include "app/runtime/dispatcher_executor.h"
#include "app/startup/display_check.h"
#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/settings.h"
#include "model/downloader_model.h"
#include "model/downloader_version.h"
#include "report/reporter.h"
#include "report/upload/log_upload.h"
#include "ui/boxes/run_actions.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/gtk_display.h"
#include "ui/resources/display_scale.h"
#include "ui/resources/skin_startup.h"
#include "utility/network_state.h"
#include "utility/privilege_drop.h"
#include "utility/ufile.h"
#include "utility/window_actions.h"

namespace {

// The raw command line: the arguments after the program name, joined by single blanks.
std::string rawCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

// The log file "downloader.log" in the data folder, made private when it is missing; a folder that
// cannot be made leaves logging off.
void openLogFile() {
    const std::string appData = utility::ufile::getAppDataDirWithSlash();
    const std::string dataFolder = appData.empty() ? std::string() : appData + "downloader/";
    if (!dataFolder.empty() && utility::ufile::makePrivateDir(dataFolder))
        common::setLogFilePath(dataFolder + "downloader.log");
}

// Set when the run is asked to end; a request made before the main loop runs keeps it from starting.
bool g_quitRequested = false;

void quitMainLoop() {
    g_quitRequested = true;
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

gboolean quitOnSignal(gpointer) {
    LOGT("wWinMain", "quit on signal");
    quitMainLoop();
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any folder is resolved, file created or thread started: all of them belong to the user.
    const utility::privilege::DropResult drop = utility::privilege::dropToInvokingUser();
    if (drop.kind == utility::privilege::DropPlan::Kind::Refuse) {
        std::fprintf(stderr, "%s\n", drop.error.c_str());
        return 1;
    }
    const std::string activationToken = utility::usystem::takeActivationToken();
    std::future<ui::resources::SkinFileTable> skinFiles = ui::resources::unpackSkinArchiveAhead();
    const std::string commandLine = rawCommandLine(argc, argv);
    // The command line belongs to the program's own grammar, so GTK gets none of it.
    if (!gtk_init_check(nullptr, nullptr)) {
        // Nothing can be shown: say why where the user (and a support log) can read it.
        const std::string why = noDisplayMessage();
        std::fprintf(stderr, "%s\n", why.c_str());
        common::installLogFormatter();
        openLogFile();
        LOGT("wWinMain", "%s", why.c_str());
        common::flushLog();
        return 1;
    }
    utility::registerNetworkTypes();
    startWindowThreadServices();
    openLogFile();
    LOGT("wWinMain", "\r\n\r\n start run");
    if (drop.kind == utility::privilege::DropPlan::Kind::Drop)
        LOGT("wWinMain", "dropped root to uid %u (%s)", static_cast<unsigned>(drop.uid), drop.via.c_str());
    // Hosts and shared constants must be known before the identity and the reporter use them.
    config::loadSettings();
    ConfigImp::instance().useSettings(config::settings());
    report::setUploadApiHost(config::settings().apiHost);

    // Caught before the channel exists, so that whoever sees the channel may also signal, and before the
    // machine identity is made, so that a signal still lets the shutdown store it.
    const guint term = g_unix_signal_add(SIGTERM, quitOnSignal, nullptr);
    const guint interrupt = g_unix_signal_add(SIGINT, quitOnSignal, nullptr);

    QVDownloaderModel& model = QVDownloaderModel::instance();
    model.init(commandLine);
    model.activationToken = activationToken;
    LOGT("wWinMain",
         "downloader start. version is : %s *******************************************************",
         kDownloaderVersion);

    // The first window would load GTK's theme; loaded here, it overlaps the skin's unpacking.
    ui::kit::loadToolkitTheme();
    ui::resources::initSkinResources(std::move(skinFiles));
    LOGT("wWinMain", "duilibInit2 end");
    registerQVImageControlFactory();
    ui::resources::applyDisplayScale(
        ui::resources::displayScaleForFactor(utility::usystem::getDisplayScale(nullptr)));

    msg::setQuitHook([](int) { quitMainLoop(); });

    QVDownloaderImpl impl(
        model, MRReporter::instance(),
        controller::controllerSettingsFrom(config::settings(), ConfigImp::instance().getHomepageUrl()));
    if (impl.entrance() && !g_quitRequested)
        gtk_main();
    impl.shutdown();

    g_source_remove(term);
    g_source_remove(interrupt);
    msg::setQuitHook({});
    common::flushLog();
    return 0;
}
