/*
 * QVDownloaderModel methods that start or end the player, and the worker check that decides
 * whether there is a network and then whether the player runs. _threadCheckMainExe runs the
 * network query on a thread of its own and reads its answer through a shared NetCheck. It waits at
 * most about 5 s, in 100 ms steps, and returns at once when the worker is stopped. With a network,
 * it asks the UI thread to start fetching the player URL, then reports through the running
 * callback, also on the UI thread, whether the player runs.
 */
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log/log.h"
#include "base/tasks/task_dispatcher.h"
#include "install/launch/player_processes.h"
#include "model/downloader_model.h"
#include "report/reporter.h"
#include "utility/network_state.h"
#include "utility/usystem.h"

namespace {

// One check's network query: its own answer, never another check's.
struct NetCheck {
    // Guards done and hasNet, which the query thread writes and the check reads.
    std::mutex mutex;
    bool done = false;
    // Starts true, so a query that never answers counts as a network.
    bool hasNet = true;
};

bool answered(NetCheck& check) {
    std::lock_guard<std::mutex> lock(check.mutex);
    return check.done;
}

}  // namespace

// The call event is reported and flushed after the start attempt, whatever its outcome.
void QVDownloaderModel::runPlayer(const std::string& arguments) {
    install::startPlayer(installFolder, arguments, utility::usystem::isVersion62OrLater());
    MRReporter::instance().report("call_mnq");
    MRReporter::instance().flush();
}

void QVDownloaderModel::killMainExe() {
    install::killMainExe();
}

void QVDownloaderModel::_threadCheckMainExe() {
    // Every wait below ends early when the worker is stopped (clear(), or a restart of the check).
    if (++checkRuns > 1 && checkMainExeThread.waitForStop(1000))
        return;
    LOGP("start check net");
    auto check = std::make_shared<NetCheck>();
    // The query thread uses only this copy of the callback, never the model's member.
    std::function<void()> onNoNet = netFailureCallback;
    // Joined when this check returns: the query's answer counts only within 5 s, but its thread is
    // never left behind.
    std::jthread job;
    try {
        job = std::jthread([check, onNoNet] {
            const bool available = utility::networkAvailable();
            if (!available) {
                LOGT("QVDownloaderModel::_threadCheckMainExe", "no net!!");
                if (onNoNet)
                    postToUi(onNoNet);
            }
            std::lock_guard<std::mutex> lock(check->mutex);
            check->hasNet = available;
            check->done = true;
        });
    } catch (const std::system_error& error) {
        LOGP("network check not started: %s", error.what());
    }
    // Up to 50 waits of 100 ms, so at most 5 s for the answer.
    for (int i = 0; i < 50 && !answered(*check); ++i)
        if (checkMainExeThread.waitForStop(100))
            return;
    bool hasNet = true;
    {
        std::lock_guard<std::mutex> lock(check->mutex);
        hasNet = check->hasNet;
    }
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
        // When the player is not found, the check waits for the rest of the second: a lookup of
        // 300 ms leaves 700 ms, and one of 1 s or more leaves no wait.
        const long long left = 1000 - elapsed;
        if (left >= 1 && left <= 999 && checkMainExeThread.waitForStop(static_cast<int>(left)))
            return;
    }
    // The UI task gets its own copies of the callback and of running.
    std::function<void(bool)> onRunning = playerRunningCallback;
    if (onRunning)
        postToUi([onRunning, running] { onRunning(running); });
}
