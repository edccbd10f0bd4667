/*
 * Builds the run's folder and starts the program in it. The constructor's prepare() looks up the
 * target user when one is set, lays out the home, starts the services and fills their files and
 * data, then writes the program's settings and publishes the program. start() builds the command
 * from programCommand() and the environment from programEnvironment(), spawns it, and records its
 * process id in running_. waitForExit() and stop() work on running_ and lastExit_, and stop() also
 * runs from the destructor.
 */
#include "standin/user/main_job.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/user/job_home.h"
#include "standin/user/job_processes.h"

// programEnvironment() starts from this process's own environment and filters it.
extern char** environ;

namespace standin {
namespace {

namespace fs = std::filesystem;

// The same salt and multiplier go into both settings files prepare() writes: the services' and the
// program's.
constexpr const char* kSalt = "0123456789abcdefghi";
constexpr long long kMultiplier = 3;

}  // namespace

// The folder is made absolute because the spawned program runs with the folder as its working
// directory, and so do the paths written into its settings. A message set inside prepare() is
// kept, and the generic one is used only when prepare() left none.
MainJob::MainJob(fs::path folder, JobSetup setup)
    : folder_(fs::absolute(folder)), home_(folder_ / "home"), setup_(std::move(setup)) {
    if (!prepare() && error_.empty())
        error_ = "cannot prepare " + folder_.string();
}

MainJob::~MainJob() {
    // Kills any copies still running and the players in the install folder, so no job outlives the
    // object.
    stop();
}

// Order matters here. prepareUser() replaces home_ with the passwd home before the home is set up.
// Home files are created as the user so they own them. The services must be running before their
// files folder, data folder and base URL can be used in later steps.
bool MainJob::prepare() {
    std::error_code error;
    fs::create_directories(folder_, error);
    const bool anotherUser = setup_.startAs != StartAs::Caller;
    if (anotherUser && !prepareUser())
        return false;
    // The display's cookie (when it has one), read as ourselves, written into the user's home as theirs.
    std::string cookie;
    // The cookie is read now, as this process, because the target user may not be able to read the
    // file once the writes run under asUser().
    if (const char* cookieFile = std::getenv("XAUTHORITY"); anotherUser && cookieFile && *cookieFile)
        cookie.assign(std::istreambuf_iterator<char>(std::ifstream(cookieFile, std::ios::binary).rdbuf()),
                      {});
    const auto setUpHome = [this, &cookie] {
        std::error_code ignored;
        fs::create_directories(home_ / "runtime", ignored);
        // Owner-only, as a runtime directory must be; the error is ignored like the other home
        // steps.
        fs::permissions(home_ / "runtime", fs::perms::owner_all, ignored);
        fs::create_directories(home_ / "Desktop", ignored);
        installUrlRecorder(home_);
        if (!cookie.empty())
            std::ofstream(home_ / kCookieFile, std::ios::binary | std::ios::trunc) << cookie;
    };
    if (!anotherUser)
        setUpHome();
    else if (!asUser(uid_, gid_, setUpHome)) {
        error_ = "cannot prepare " + home_.string() + " as " + setup_.user;
        return false;
    }
    // Entries missing from the home are skipped, because lstat fails on them. lstat and lchown act
    // on a link itself, so a symlink's target is never re-owned.
    for (const char* entry : kHomeEntries) {
        struct stat st {};
        const fs::path path = home_ / entry;
        if (anotherUser && ::lstat(path.c_str(), &st) == 0 && st.st_uid != uid_ &&
            ::lchown(path.c_str(), uid_, gid_) != 0) {
            error_ = "cannot give " + path.string() + " to " + setup_.user;
            return false;
        }
    }
    pinDrives(folder_, setup_.smallDisk);

    writeSettingsFile(folder_ / "services.ini", "http://127.0.0.1:1", kSalt, kMultiplier);
    services_ = std::make_unique<StandinProcess>(folder_ / "services", (folder_ / "services.ini").string());
    // A failed start leaves the services' own message as the job's error.
    if (!services_->running()) {
        error_ = services_->error();
        return false;
    }
    const fs::path files = services_->filesFolder();
    fs::create_directories(files, error);
    // With packageFile set, every edition's file is a link to that one package; with it empty,
    // mnq9 is served from MIRELO_JOB_PACKAGES/mirelo9.run, and so on. A hard link is tried first,
    // and a copy only when linking fails, for example across file systems.
    for (const EditionPackage& edition : kEditionPackages) {
        const fs::path package = setup_.packageFile.empty() ? fs::path(MIRELO_JOB_PACKAGES) / edition.file
                                                            : fs::path(setup_.packageFile);
        const fs::path served = files / edition.file;
        fs::create_hard_link(package, served, error);
        if (error && !fs::copy_file(package, served, error)) {
            error_ = "cannot serve " + package.string() + ": " + error.message();
            return false;
        }
    }
    std::ofstream(services_->dataFolder() / "orvelleex") << configurationDocument(services_->baseUrl());
    if (!writeIcon(files / "icon.png")) {
        error_ = "cannot write the game icon";
        return false;
    }
    // The offer's OpenID and game id are the third and fourth segments of its name.
    std::vector<std::string> segments;
    // The default name "mirelo9_com.example.game_10086_2233_1_x.run" splits on '_' into segments
    // where [2] is "10086" and [3] is "2233". The profile is then served as properties/10086.json
    // and the custom game as custom-game/2233.json. A name with too few segments serves neither.
    std::istringstream split(setup_.offerName);
    for (std::string segment; std::getline(split, segment, '_');)
        segments.push_back(segment);
    const auto serve = [this](const std::string& folder, const std::string& key, const std::string& json) {
        fs::create_directories(services_->dataFolder() / folder);
        std::ofstream(services_->dataFolder() / folder / (key + ".json"))
            << withBase(json, services_->baseUrl());
    };
    if (!setup_.profileJson.empty() && segments.size() > 2)
        serve("properties", segments[2], setup_.profileJson);
    if (!setup_.customGameJson.empty() && segments.size() > 3)
        serve("custom-game", segments[3], setup_.customGameJson);

    const fs::path settings = folder_ / "settings.ini";
    writeSettingsFile(settings, services_->baseUrl(), kSalt, kMultiplier);
    // Appended after writeSettingsFile() so the [urls] and [files] sections follow its content.
    // kvmDevice is appended after trustAnchors, so it falls in the [files] section.
    std::ofstream(settings, std::ios::app)
        << "[urls]\nhelp=" << services_->baseUrl() << "/help.html\ncustomerService=" << services_->baseUrl()
        << "/chat.html\n[files]\ntrustAnchors=" << MIRELO_JOB_TRUST_ANCHOR << "\n";
    if (!setup_.kvmDevice.empty())
        std::ofstream(settings, std::ios::app) << "kvmDevice=" << setup_.kvmDevice << "\n";

    // The program is published under the offer's file name, by hard link or else by copy, exactly
    // as the packages are.
    program_ = folder_ / setup_.offerName;
    fs::create_hard_link(MIRELO_JOB_PROGRAM, program_, error);
    if (error && !fs::copy_file(MIRELO_JOB_PROGRAM, program_, error)) {
        error_ = "cannot publish the program: " + error.message();
        return false;
    }
    return true;
}

bool MainJob::prepareUser() {
    // A failed lookup and a missing user both end in the same "no user" message.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (setup_.user.empty() ||
        ::getpwnam_r(setup_.user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        error_ = "no user named \"" + setup_.user + "\"";
        return false;
    }
    // Refuses a target that is root, and any caller that is not root, because the later chown,
    // setpriv and asUser steps need root.
    if (found->pw_uid == 0 || ::geteuid() != 0) {
        error_ = "starting the program as or for " + setup_.user + " takes root, and a user who is not root";
        return false;
    }
    uid_ = found->pw_uid;
    gid_ = found->pw_gid;
    shell_ = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
    // From here on home_ is the user's passwd home, not the folder's private home.
    home_ = found->pw_dir ? found->pw_dir : "";
    std::error_code error;
    if (!home_.is_absolute() || !fs::is_directory(home_, error)) {
        error_ = setup_.user + " has no home folder";
        return false;
    }
    // The user reaches the published program and its settings.
    fs::permissions(folder_,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::group_read |
                        fs::perms::others_exec | fs::perms::others_read,
                    error);
    // The loop walks up from the folder to the file system root and needs others-execute on each
    // step. For /tmp/job it checks /tmp/job, then /tmp, then /. Any closed step fails the job
    // before the program is started.
    for (fs::path step = folder_;; step = step.parent_path()) {
        struct stat st {};
        if (::stat(step.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) {
            error_ = setup_.user + " cannot reach " + folder_.string() + ": " + step.string() + " is closed";
            return false;
        }
        if (step == step.root_path())
            break;
    }
    rootHome_ = folder_ / "root-home";
    fs::create_directories(rootHome_, error);
    fs::permissions(rootHome_, fs::perms::owner_all, error);
    return !error;
}

// The result is built in three steps: the inherited environment is filtered, the start mode's
// variables and the setup's extra environment are added through putVariable(), and then the
// removed names are erased. The erase comes last, so removedEnvironment takes out a name even when
// an earlier step added it.
std::vector<std::string> MainJob::programEnvironment() const {
    const bool anotherUser = setup_.startAs != StartAs::Caller;
    // The job's own start-up knobs and identity are never handed on as they are.
    const char* replaced[] = {"HOME=",
                              "XDG_DATA_HOME=",
                              "XDG_CONFIG_HOME=",
                              "XDG_CACHE_HOME=",
                              "XDG_RUNTIME_DIR=",
                              "MIRELO_SETTINGS=",
                              "MIRELO_DRIVE_ROOT=",
                              "GSETTINGS_BACKEND=",
                              "NO_AT_BRIDGE=",
                              "XDG_DESKTOP_DIR=",
                              "SUDO_",
                              "PKEXEC_UID="};
    // Nor, when the program starts as or for another user, anything naming this process's user.
    const char* identity[] = {"USER=", "LOGNAME=", "SHELL=", "MAIL=", "XDG_"};
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        bool keep = true;
        // These are prefix matches, so "SUDO_" and "XDG_" drop whole families, not single
        // variables.
        for (const char* name : replaced)
            keep = keep && std::strncmp(*entry, name, std::strlen(name)) != 0;
        for (const char* name : identity)
            keep = keep && !(anotherUser && std::strncmp(*entry, name, std::strlen(name)) == 0);
        if (keep)
            variables.push_back(*entry);
    }
    std::vector<std::string> session = sessionFolders(home_);
    if (anotherUser) {
        for (const std::string& variable :
             {"USER=" + setup_.user, "LOGNAME=" + setup_.user, "SHELL=" + shell_})
            session.push_back(variable);
    }
    // For Sudo and Pkexec the identity is root's. For Pkexec, for example, HOME is
    // <folder>/root-home, USER is root and PKEXEC_UID is the user's uid. For Sudo, every inherited
    // XDG_ variable has already been dropped.
    const std::vector<std::string> root = {"HOME=" + rootHome_.string(), "USER=root", "LOGNAME=root",
                                           "SHELL=/bin/sh"};
    const std::vector<std::string> sudo = {"SUDO_UID=" + std::to_string(uid_),
                                           "SUDO_GID=" + std::to_string(gid_), "SUDO_USER=" + setup_.user,
                                           "SUDO_COMMAND=" + program_.string()};
    std::vector<std::string> added;
    switch (setup_.startAs) {
        case StartAs::Caller:
        case StartAs::User:
            added = session;
            break;
        case StartAs::Sudo:
            added = root;
            added.insert(added.end(), sudo.begin(), sudo.end());
            break;
        case StartAs::SudoKeepingEnvironment:
            added = session;
            added.insert(added.end(), sudo.begin(), sudo.end());
            break;
        case StartAs::Pkexec:
            added = root;
            added.push_back("PKEXEC_UID=" + std::to_string(uid_));
            break;
    }
    for (const std::string& variable :
         {"MIRELO_SETTINGS=" + (folder_ / "settings.ini").string(), std::string("GSETTINGS_BACKEND=memory"),
          std::string("NO_AT_BRIDGE=1")})
        added.push_back(variable);
    // The pinned drive holds the private home; another user's own home lies on the machine's drives.
    if (home_.string().rfind(folder_.string() + "/", 0) == 0)
        added.push_back("MIRELO_DRIVE_ROOT=" + (folder_ / "drives").string());
    std::error_code error;
    if (anotherUser && fs::exists(home_ / kCookieFile, error))
        added.push_back("XAUTHORITY=" + (home_ / kCookieFile).string());
    // The setup's own variables come after the job's additions.
    added.insert(added.end(), setup_.environment.begin(), setup_.environment.end());
    for (const std::string& variable : added)
        putVariable(variables, variable);
    for (const std::string& name : setup_.removedEnvironment)
        std::erase_if(variables, [&name](const std::string& item) { return item.rfind(name + "=", 0) == 0; });
    return variables;
}

// Words go in this order: launcher, then setpriv for User, then the unshare shell when it is
// needed, then the program and its arguments with @BASE@ replaced.
std::vector<std::string> MainJob::programCommand() const {
    std::vector<std::string> words = setup_.launcher;
    if (setup_.startAs == StartAs::User) {
        // setpriv execs, so the program keeps the process id handed back.
        words.insert(words.end(), {"setpriv", "--reuid=" + std::to_string(uid_),
                                   "--regid=" + std::to_string(gid_), "--init-groups", "--"});
    }
    if (!setup_.machineFiles.empty() || !setup_.smallDisk.empty()) {
        // unshare and sh both exec, so the program keeps the process id handed back.
        std::string script;
        int index = 0;
        // Only files that exist on this machine are bound. The copies are numbered in bind order,
        // starting at machine-file-0.
        for (const auto& [path, content] : setup_.machineFiles) {
            std::error_code missing;
            if (!fs::exists(path, missing))
                continue;
            const fs::path copy = folder_ / ("machine-file-" + std::to_string(index++));
            std::ofstream(copy) << content;
            // The commands are chained with &&, so a failed mount stops the script before the exec
            // and the program never starts.
            script += "mount --bind '" + copy.string() + "' '" + path + "' && ";
        }
        if (!setup_.smallDisk.empty())
            script += "mkdir -p '" + setup_.smallDisk + "' && mount -t tmpfs -o size=1m tmpfs '" +
                      setup_.smallDisk + "' && ";
        // --map-root-user gives the shell root inside the new namespace, which mount needs. The
        // trailing "sh" becomes $0, so the program and its arguments are the "$@" that exec runs.
        words.insert(words.end(), {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                                   script + "exec \"$@\"", "sh"});
    }
    words.push_back(program_.string());
    for (const std::string& argument : setup_.arguments)
        words.push_back(withBase(argument, services_->baseUrl()));
    return words;
}

pid_t MainJob::start() {
    if (!ready())
        return -1;
    std::vector<std::string> words = programCommand();
    // argv and envp point into words and variables, which must stay alive until posix_spawnp
    // returns.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = programEnvironment();
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (folder_ / "program.out").string();
    // Output is appended, so a second copy adds to "program.out". Standard error is then made a
    // duplicate of that descriptor.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    pid_t pid = -1;
    // posix_spawnp searches PATH for the first word, such as setpriv, unshare or a launcher.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) {
        running_.push_back(pid);
        // The reset means a new start never reports an earlier copy's exit.
        lastExit_.reset();
    }
    return pid;
}

// The method polls the last started copy every kPoll without blocking. A signal gives 128 plus its
// number, so SIGKILL gives 137. If nothing is running, it returns the last recorded exit, or
// nothing when there is none.
std::optional<int> MainJob::waitForExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!running_.empty()) {
        int status = 0;
        const pid_t ended = ::waitpid(running_.back(), &status, WNOHANG);
        if (ended == running_.back()) {
            running_.pop_back();
            lastExit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // A waitpid error, such as the child having been reaped elsewhere, is reported like a
        // timeout.
        if (ended < 0 || std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    return lastExit_;
}

void MainJob::stop() {
    // Each copy is reaped after it is killed, so none is left as a zombie. The players are then
    // ended by their install folder, because they are not children of this process.
    for (pid_t pid : running_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    running_.clear();
    endProgramsUnder(installFolder());
}

}  // namespace standin
