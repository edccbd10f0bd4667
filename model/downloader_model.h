#pragma once
// The one model object of a run. Each subsystem keeps its fields in its own group below and its
// methods in its own folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/tasks/timer_handle.h"
#include "base/tasks/worker_thread.h"
#include "model/app_info.h"
#include "model/app_profile.h"
#include "model/player_config.h"
#include "model/run_state.h"
#include "utility/http/http_downloader.h"
#include "utility/unique_fd.h"

class QVDownloaderModel {
  public:
    // The process-wide model, kept until exit.
    static QVDownloaderModel& instance();

    QVDownloaderModel() = default;
    QVDownloaderModel(const QVDownloaderModel&) = delete;
    QVDownloaderModel& operator=(const QVDownloaderModel&) = delete;

    // --- Start-up (app/model) ---

    // Reads the run's identity from the executable's file name and `commandLine` (the arguments joined
    // by blanks) and sets the configuration's edition. Malformed input leaves fields empty.
    void init(const std::string& commandLine);

    // True when another copy holds the single-instance lock (it has been asked to come to the front);
    // false when this process is the first and now holds the lock in `instanceMutex`.
    bool popupExistPwnd();
    // The token a launcher gave this copy to bring a window forward ("" for none), taken at start.
    std::string activationToken;

    // Base name of the running executable (no folder, no published suffix).
    std::string exeName;
    // Android package, OpenID and game id of the offer; game flag "1" or "2".
    std::string package;
    std::string openId;
    std::string gameId;
    std::string gameFlag;
    // The single-instance lock file, held (flock) for the life of the process; -1 when not held.
    int instanceMutex = -1;
    // The machine identifier, read or created by init.
    std::string pcid;

    // --- Shutdown (model) ---

    // Stops the model, once: sets the exit flag, stops the wait timer, releases the single-instance
    // lock, shuts both platform downloaders (so that a transfer blocked on a silent server ends at once,
    // and no later one starts), stops the configuration, installer, download and player-check workers
    // (up to 1000 ms each) and drops the tasks they posted. When `deletePackage` is set, deletes the package
    // file that `packagePath` names (asked once the workers are stopped). Logs "clear end". Window thread.
    void clear(const std::function<std::string()>& packagePath = {});

    // Set once when the user quits (clear sets it too): running transfers end within a second and
    // nothing more starts; every libcurl transfer of the model's workers passes it as its cancel flag.
    std::atomic<bool> exitFlag{false};
    // Set by the first clear(): the user may have set the exit flag long before.
    bool cleared = false;
    // The model's two platform downloaders: the configuration thread's documents, and its images.
    utility::CHttpDownloader configDownloader;
    utility::CHttpDownloader imageDownloader;

    // --- Controller (app) ---

    // Written by the window thread and the installer worker.
    std::atomic<RunState> runState{RunState::Initial};
    // Set when the user quits during the download: the clean-up at exit uploads the logs.
    bool uploadLogsOnExit = false;

    // --- Skin and language (ui/resources) ---

    // Parses a language bundle (UTF-8 XML) into the bundle table; false when it is not a bundle.
    bool loadLanguage(std::string_view text);

    // --- Remote player configuration (config/remote) ---

    // Window thread. Starts the configuration thread unless the active url is already known; a thread
    // still running is stopped first (waiting without limit).
    void startGetPlayerUrl();
    // The configuration thread's task: fetches the configuration document, fills the records, hands the
    // version to playerVersionKnown, then looks up the application profile.
    void _threadGetPlayerUrl();

    // A copy of the active edition's entry; any thread.
    PlayerConfig activeConfig() const;

    // The active edition's entry, used by every other subsystem through activeConfig().
    PlayerConfig playerConfig;
    // Always the "mnq5" entry, for a switch to Mirelo5.
    PlayerConfig mirelo5Config;
    // Held by every reader and writer of the two records: the configuration thread fills them, the
    // window thread puts the default url in or switches to Mirelo5, any thread reads them.
    mutable std::mutex playerConfigLock;
    // Set under the lock once the records hold the configuration document's values.
    bool playerConfigRead = false;
    // Runs _threadGetPlayerUrl. Readers of the fields it writes wait until it has ended.
    WorkerThread configThread;
    // Window thread, after the edition type was set to Mirelo5: the install folder is decided again and the
    // Mirelo5 record becomes the active one, its version handed to playerVersionKnown. Before the document
    // has been read, the configuration thread fills the active record for the new edition itself.
    void switchToMirelo5();
    // Told the player version once the configuration is read (on the configuration thread); the
    // program passes it on to the reporter.
    std::function<void(const std::string& version)> playerVersionKnown;

    // --- Application profile (config/profile) ---

    // Background image path, icon image path, game name; the arguments that do not apply are empty.
    // Called on the configuration thread.
    using ImageCallback = std::function<void(const std::string& bgPath, const std::string& iconPath,
                                             const std::string& gameName)>;

    // Any thread: a copy of the published profile.
    AppProfile profile() const;
    // Replaces the published profile: init (before the configuration thread starts) and the configuration
    // thread (once, when its lookups ended).
    void publishProfile(AppProfile value);

    // The lookups below run on the configuration thread (or a test's) and fill the caller's copy.
    // The properties lookup of the OpenID (or the mini-game lookup), then the background or icon image.
    void _getPackageByOpenID(AppProfile& profile);
    // Reads the properties answer into the profile and, when it names a package, one application.
    void _initAppInfoForCN(const std::string& response, AppProfile& profile);
    // The game-profile lookup of `gameId`, its icon image and one application.
    void _getAppInfoByGameID(AppProfile& profile);
    // The mini-game lookup of `package` and its icon image.
    void _getWXAppidInfo(AppProfile& profile);
    // Downloads desktopGamePng when it and desktopGameName are known, then calls the image callback.
    void _downloadProfileIcon(const AppProfile& profile);

    // The argument that tells the player which game to open; for a mini-game it also writes the game's
    // description file under `installFolder` (ending with "/") + "data/". Empty when there is no game.
    std::string makePlayerStartArgument(const std::string& installFolder) const;
    // The package URL offered for a manual download, carrying `openId` in its file name parameter.
    std::string getPersonalizedPackageUrl() const;

    mutable std::mutex profileLock;
    // Under profileLock.
    AppProfile publishedProfile;
    // Set by the main window.
    ImageCallback imageCallback;

    // --- Installation (install/) ---

    // Decides the install folder at start-up (and again after an edition switch): an interrupted
    // download's folder, the edition's recorded folder, the desktop launcher's folder, else the best drive.
    void _calcInstallPath();
    // Stores the folder and whether the player's data folder "vms" is in it.
    void setInstallPath(const std::string& path);

    // The install folder, ending with "/" once decided; empty until then.
    std::string installFolder;
    // The proposal on the best drive, and whether that drive is an SSD.
    std::string bestPath;
    bool bestDriveIsSSD = false;
    // The install folder holds an installed player with its data.
    bool playerPresent = false;

    // Window thread: runs the installer from `package` (the verified package, never re-opened by path) on
    // the installer worker; state 2 and the installing flag are set first.
    void startInstall(utility::UniqueFd package);
    // The installer worker's task: the run, then the post-install steps or the failure.
    void _threadInstallPlayer();
    // Window thread, on the installer's success message.
    void onInstallSuccess();
    // Window thread, when the user closes the window: reports a still-running installer.
    void reportInstallTimeout();
    // Marks the package for deletion at clean-up.
    void setDeletePackageByExist();
    // The game's desktop launcher (when the game has a name and its icon was made), recorded in data.ini.
    void createApkShortCut();

    // The wait for the installer process ran out.
    std::atomic<bool> installWaitTimedOut{false};
    // The installer could not be run or failed; clean-up deletes the package.
    std::atomic<bool> deletePackage{false};
    // Set when the installer worker starts; the main window shows the installation stage.
    std::atomic<bool> installing{false};
    // Set by the window layer; called on the window thread with 1 when the installation is complete.
    std::function<void(int status)> statusCallback;
    // Set by the window layer; called on the window thread with a failure code.
    std::function<void(int code)> installResultCallback;
    // The verified package the installer worker runs.
    utility::UniqueFd verifiedPackage;
    // How long the installer may run (the settings' value, set at start-up).
    unsigned installerWaitMs = 600000;
    WorkerThread installerThread;

    // Window thread: starts the player with `arguments`, as the signed-in user when this program runs as
    // root for one, then reports "call_mnq" at once.
    void runPlayer(const std::string& arguments);
    // Window thread: ends the player and its extended multi-instance tool (the user agreed).
    void killMainExe();
    // Worker task: the network check, then whether the player runs; results are posted to the window.
    // A stop request (clear(), a restart) ends it at its next wait.
    void _threadCheckMainExe();

    // Set by the main window; called on the window thread.
    std::function<void(bool running)> playerRunningCallback;
    std::function<void()> netFailureCallback;
    WorkerThread checkMainExeThread;
    // Checks started so far; only the player-check worker touches it (its runs follow one another).
    int checkRuns = 0;

    // --- Package download (download/segmented) ---

    // The segmented downloads' thread count remembered between attempts, -1 when none: 2, or 1 when
    // the size request took more than 400 ms; never more than the processors.
    std::atomic<int> threadCount{-1};

    // --- Package download (download/package) ---

    // Window thread, when the user starts the installation: state 1, then the reuse-or-download step at
    // once when the package URL is known, else after the wait timer gave the configuration a moment.
    void startDownloadPlayerEx();
    // Window thread: hands over a cached package whose signature holds, else (re)starts the download
    // worker, waiting for a previous run to end. Also the window layer's retry.
    void realDownloadPlayer();
    // The download worker's task: the four methods in order, the check, the outcome posted to the window.
    void _threadDownloadPlayer();
    // One segmented attempt on the package file path; the codes are written only on failure.
    bool _downloadByHttpMultiThread(const std::string& url, bool resumeFlag, int& error, int& errorDetail);
    bool _downloadByCurlMultiThread(const std::string& url, int& error, int& errorDetail,
                                    std::string& errorText);
    // Whether the package announced as "<package path>.curl" is there and not too small to be whole.
    bool isInstallPackageIsRight() const;
    // The package file in the install folder, named for the configured version.
    std::string packageFilePath() const;

    // The publishers' trust anchors a package must chain to (the settings' value, set at start-up).
    std::vector<std::string> trustAnchors;
    // Set by the window layer; all three are called on the window thread.
    std::function<void(int percent, std::uint64_t downloaded, std::uint64_t total)> progressCallback;
    // Receives the verified package: the exact bytes that were checked, to be run as they are.
    std::function<void(utility::UniqueFd package)> packageReadyCallback;
    // Receives the failure reason "<error>_<detail>" of the last method that failed.
    std::function<void(const std::string& reason)> downloadFailedCallback;
    WorkerThread downloadThread;
    // Repeats every 1000 ms while the package URL is awaited.
    TimerHandle waitTimer;
};
