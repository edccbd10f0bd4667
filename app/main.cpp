// Process entry: platform start, the log, the run's identity, then (until the controller takes over)
// the single-instance check and the main loop that waits for the end of the run.

#include <curl/curl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/runtime/dispatcher_executor.h"
#include "base/log/log.h"
#include "config/config_imp.h"
#include "config/settings.h"
#include "model/downloader_model.h"
#include "model/downloader_version.h"
#include "report/reporter.h"
#include "report/upload/log_upload.h"
#include "ui/image/qv_image_control.h"
#include "ui/resources/display_scale.h"
#include "ui/resources/skin_startup.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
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

// Ends the main loop when a second copy signals.
class SecondCopyWatch : public utility::IWindowIPCHandle {
  public:
    explicit SecondCopyWatch(GMainLoop* loop) : loop_(loop) {}

    void onHandleWindowIPC(std::uint32_t code, std::uint64_t, std::int64_t) override {
        LOGP("onHandleWindowIPC, msg = %d", static_cast<int>(code));
        if (code == utility::kMsgAnotherCopyStarted)
            g_main_loop_quit(loop_);
    }

  private:
    GMainLoop* loop_;
};

gboolean quitOnSignal(gpointer loop) {
    LOGT("wWinMain", "quit on signal");
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// The first copy's run: the channel receiver and the main loop, until SIGTERM, SIGINT or a second copy.
void runFirstCopy() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Signals are caught before the channel exists, so that whoever sees the channel may also signal.
    const guint term = g_unix_signal_add(SIGTERM, quitOnSignal, loop);
    const guint interrupt = g_unix_signal_add(SIGINT, quitOnSignal, loop);
    SecondCopyWatch watch(loop);
    utility::WindowIPC channel;
    channel.create(utility::kDownloaderChannelName, &watch);
    g_main_loop_run(loop);
    g_source_remove(term);
    g_source_remove(interrupt);
    g_main_loop_unref(loop);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string commandLine = rawCommandLine(argc, argv);
    // The command line belongs to the program's own grammar, so GTK gets none of it.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("error1: error\n", stderr);
        return 0;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);

    const std::string appData = utility::ufile::getAppDataDirWithSlash();
    const std::string dataFolder = appData.empty() ? std::string() : appData + "downloader/";
    const bool haveDataFolder = !dataFolder.empty() && utility::ufile::makePrivateDir(dataFolder);
    startWindowThreadServices();
    if (haveDataFolder)
        common::setLogFilePath(dataFolder + "downloader.log");
    LOGT("wWinMain", "\r\n\r\n start run");
    // Hosts and shared constants must be known before the identity and the reporter use them.
    config::loadSettings();
    ConfigImp::instance().useSettings(config::settings());
    report::setUploadApiHost(config::settings().apiHost);

    QVDownloaderModel& model = QVDownloaderModel::instance();
    model.init(commandLine);
    LOGT("wWinMain",
         "downloader start. version is : %s *******************************************************",
         kDownloaderVersion);

    ui::resources::initSkinResources();
    LOGT("wWinMain", "duilibInit2 end");
    registerQVImageControlFactory();
    ui::resources::applyDisplayScale(
        ui::resources::displayScaleForFactor(utility::usystem::getDisplayScale(nullptr)));

    if (!model.popupExistPwnd())
        runFirstCopy();

    // A log upload still running reports its event when it ends: give it a moment before the reporter stops.
    report::waitForLogUploads(1000);
    MRReporter::instance().stop();
    common::flushLog();
    return 0;
}
