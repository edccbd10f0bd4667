#pragma once
// One whole run of the program as a user meets it, in a folder of its own: a private home, the stand-in
// services on loopback serving a signed package, the configuration document that names it and a profile
// for the offer, the settings that point the program at them, the one drive the program sees (holding the
// home), and the program published under the offer's file name. Then the program is started there, by this
// process's user or as another user would start it, and what the run left behind is read back.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/services/harness/standin_process.h"

namespace standin {

// A campaign profile (properties answer) that lists the game with its APK at "/game.apk", its name and its
// icon.
inline constexpr const char* kGameProfile =
    R"({"data": {"packageName": "com.example.game", "installFileName": "Example Game",
        "installApkUrl": "@BASE@/game.apk", "desktopGameName": "Example Game",
        "desktopGamePng": "@BASE@/icon.png", "desktopGameIco": "@BASE@/icon.png"}})";
// The game service's answer for a game id: the game's name, icon and package.
inline constexpr const char* kCustomGame =
    R"({"data": {"icon": "@BASE@/icon.png", "gameName": "Example Game", "appPackageName": "com.example.game"}})";

// The configuration document's edition entries, and the file each one's own package is served as: every
// edition has its package, whose installer records the folder under the registry key of its edition.
struct EditionPackage {
    const char* entry;
    const char* file;
};
inline constexpr EditionPackage kEditionPackages[] = {
    {"mnq", "mirelo3.run"},    {"mnq4", "mirelo4.run"},        {"mnq5", "mirelo5.run"},
    {"mnq64", "mirelo64.run"}, {"mnq5(64)", "mirelo5-64.run"}, {"mnq9", "mirelo9.run"},
    {"mnq14", "mirelo14.run"}};

// Who starts the program, and how.
enum class StartAs {
    // This process, with the job's private home.
    Caller,
    // `JobSetup::user` in their own session (their passwd home; this process must be root).
    User,
    // Root through sudo for `JobSetup::user`: SUDO_UID, SUDO_GID, SUDO_USER; HOME the job's stand-in for
    // root's home; XDG_* unset.
    Sudo,
    // Root through "sudo -E" for `JobSetup::user`: the user's session environment kept, HOME theirs.
    SudoKeepingEnvironment,
    // Root through pkexec for `JobSetup::user`: PKEXEC_UID; HOME the stand-in for root's home.
    Pkexec,
};

struct JobSetup {
    // The published file name: edition, package, OpenID, game id, game flag, free suffix.
    std::string offerName = "mirelo9_com.example.game_10086_2233_1_x.run";
    // The program's command line after its name; "@BASE@" stands for the services' base URL.
    std::vector<std::string> arguments{};
    // Extra "NAME=value" environment for the program and what it starts (the installer's knobs).
    std::vector<std::string> environment{};
    // Names of variables the program is not to have at all.
    std::vector<std::string> removedEnvironment{};
    // A signed package the services serve for every edition; "" serves each edition its own.
    std::string packageFile{};
    // The properties answer for the offer's OpenID (the services' "properties/<openid>.json"); "" for none.
    // "@BASE@" stands for the services' base URL; the services always serve a game icon at "/icon.png".
    std::string profileJson{};
    // The game service's answer for the offer's game id ("custom-game/<id>.json"); "" for none.
    std::string customGameJson{};
    // Files of the machine the program sees with other content (path -> content), such as the CPU flags
    // or the mainboard's name: the program then runs in a mount namespace of its own with these bound
    // over the originals (files this machine lacks stay missing).
    std::map<std::string, std::string> machineFiles{};
    // A folder (absolute) where the program sees a file system of 1 MiB, too small to install into; it
    // then runs in a mount namespace of its own, as for machineFiles.
    std::string smallDisk{};
    StartAs startAs = StartAs::Caller;
    // The login name of the user the program is started as or for (all but Caller). Their home gets the
    // desktop folder and the web handler the private home has.
    std::string user{};
    // Words put before the program's command (a tool that changes how it starts).
    std::vector<std::string> launcher{};
    // The device the program takes as proof that the processor virtualises; "" keeps the machine's own.
    std::string kvmDevice{};
};

// A process's credentials as the kernel reports them ("/proc/<pid>/status").
struct ProcessCredentials {
    pid_t pid = -1;
    // Real, effective, saved and file-system ids.
    std::vector<unsigned long> uids;
    std::vector<unsigned long> gids;
    std::vector<unsigned long> groups;
    // The effective and permitted capability sets, in hexadecimal.
    std::string effectiveCaps;
    std::string permittedCaps;
};

// One event the collection service accepted: its key and its members under "properties".
struct ReceivedEvent {
    std::string key;
    std::map<std::string, std::string> members;
};

class MainJob {
  public:
    // Prepares everything under `folder` (created; left in place for reading afterwards).
    MainJob(std::filesystem::path folder, JobSetup setup);
    ~MainJob();
    MainJob(const MainJob&) = delete;
    MainJob& operator=(const MainJob&) = delete;

    // False when preparing failed; error() says why.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    StandinProcess& services() { return *services_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The home of the user the program runs as: the private home, or the passwd home of `JobSetup::user`.
    const std::filesystem::path& home() const { return home_; }
    // What stands in for root's home when the program starts as root (empty folder; unused otherwise).
    const std::filesystem::path& rootHome() const { return rootHome_; }
    const std::filesystem::path& program() const { return program_; }
    // The URL path of an edition entry's package ("/<file>"), "" for an entry not served.
    std::string packagePath(const std::string& entry) const;
    // The edition entry whose package the services were asked for first, "" while none.
    std::string requestedPackage() const;

    // Starts the published program (again: a second copy); its process id, or -1. Output goes to
    // "program.out".
    pid_t start();
    // Waits for the last started copy to end, up to `timeout`; its exit status (128 + signal when a signal
    // ended it), or nothing while it runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Ends every copy it started that still runs, and the player programs in the run's install folder.
    void stop();

    // What the run left behind.
    std::vector<ReceivedEvent> events() const;
    // Waits until the service holds an event of `key`; false after `timeout`.
    bool waitForEvent(const std::string& key, std::chrono::milliseconds timeout) const;
    // The folder the installer recorded ("InstallDir"), "" while none, and the registry key it recorded it
    // under.
    std::string installFolder() const;
    std::string installKey() const;
    // The records the player and its console tool left in the install folder ("" while none).
    std::string playerRecord() const;
    std::string consoleRecord() const;
    // The running player of the install folder, or nothing.
    std::optional<ProcessCredentials> playerProcess() const;
    // Waits until the player recorded its start; false after `timeout`.
    bool waitForPlayer(std::chrono::milliseconds timeout) const;
    // True while the installed player's process runs (and is no zombie).
    bool playerAlive() const;
    // True when the services' answers to the requested package's requests (200 and 206) sent every byte
    // of it.
    bool packageServedWhole() const;
    // The desktop launchers: file name and content.
    std::map<std::string, std::string> launchers() const;
    // The URLs the desktop was asked to open (the private default web handler records them).
    std::vector<std::string> openedUrls() const;
    // What the started copies wrote to standard output and error.
    std::string programOutput() const;
    // The program's own log.
    std::string programLog() const;
    // Waits until the program's log holds `text` (its writer runs behind); false after `timeout`.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) const;

  private:
    static constexpr std::chrono::milliseconds kPoll{50};

    bool prepare();
    bool prepareUser();
    std::vector<std::string> programEnvironment() const;
    std::vector<std::string> programCommand() const;

    std::filesystem::path folder_;
    std::filesystem::path home_;
    std::filesystem::path rootHome_;
    // The user of `JobSetup::user`: uid, gid, login name and shell.
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string shell_;
    std::filesystem::path program_;
    JobSetup setup_;
    std::unique_ptr<StandinProcess> services_;
    std::string error_;
    // Copies started and not yet waited for; the last is the one waitForExit() follows.
    std::vector<pid_t> running_;
    std::optional<int> lastExit_;
};

// A short account of the run for people: events, install folder, player line and process, launchers.
std::string describeRun(const MainJob& job);

}  // namespace standin
