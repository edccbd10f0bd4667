#include <atomic>
#include <chrono>
#include <thread>

#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "install/launch/player_processes.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "utility/network_state.h"
#include "utility/usystem.h"

namespace {

// Shared with the network check job, which may outlive the check that started it.
std::atomic<bool> netCheckDone{false};
std::atomic<bool> hasNet{true};
std::atomic<int> checkRuns{0};

}  // namespace

void QVDownloaderModel::runPlayer(const std::string& arguments) {
    install::startPlayer(installFolder, arguments, utility::usystem::isVersion62OrLater());
    MRReporter::instance().report("call_mnq");
    MRReporter::instance().flush();
}

void QVDownloaderModel::killMainExe() {
    install::killMainExe();
}

void QVDownloaderModel::_threadCheckMainExe() {
    if (++checkRuns > 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    LOGP("start check net");
    netCheckDone = false;
    hasNet = true;
    std::function<void()> onNoNet = netFailureCallback;
    std::thread([onNoNet] {
        if (!utility::networkAvailable()) {
            LOGT("QVDownloaderModel::_threadCheckMainExe", "no net!!");
            hasNet = false;
            if (onNoNet)
                postToUi(onNoNet);
        }
        netCheckDone = true;
    }).detach();
    for (int i = 0; i < 50 && !netCheckDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LOGP("has net?%d", hasNet ? 1 : 0);
    if (!hasNet)
        return;
    postToUi([this] { startGetPlayerUrl(); });
    const auto taken = std::chrono::steady_clock::now();
    const bool running = install::playerRunning();
    if (!running) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - taken)
                .count();
        const long long left = 1000 - elapsed;
        if (left >= 1 && left <= 999)
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
    std::function<void(bool)> onRunning = playerRunningCallback;
    if (onRunning)
        postToUi([onRunning, running] { onRunning(running); });
}
