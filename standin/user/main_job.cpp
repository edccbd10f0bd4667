#include "standin/user/main_job.h"

#include <cairo.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "standin/services/harness/settings_file.h"
#include "standin/services/harness/temp_folder.h"

extern char** environ;

namespace standin {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSalt = "0123456789abcdefghi";
constexpr long long kMultiplier = 3;
constexpr std::chrono::milliseconds kPoll{50};

// Every edition's entry names its own package, so that a run shows which edition it ended on.
std::string configurationDocument(const std::string& base) {
    std::string document = "{";
    for (const EditionPackage& edition : kEditionPackages) {
        const std::string url = base + "/" + edition.file;
        document += std::string(document.size() > 1 ? "," : "") + "\"" + edition.entry +
                    R"(": {"ver": "0900020302", "vershow": "9.0.2.302", "url": ")" + url +
                    R"(", "url_spare": ")" + url + "\"}";
    }
    return document + "}";
}

// The desktop's default web handler in the private home: it records what it is asked to open.
void installUrlRecorder(const fs::path& home) {
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "open-url") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-urls\"\n";
    fs::permissions(bin / "open-url", fs::perms::owner_all);
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/open-url.desktop")
        << "[Desktop Entry]\nType=Application\nName=Open URL\nExec=" << (bin / "open-url").string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/mimeapps.list")
        << "[Default "
           "Applications]\nx-scheme-handler/http=open-url.desktop\nx-scheme-handler/https=open-url.desktop\n";
}

// Runs `work` in a child that is the user, so that links the user planted in their home cannot turn
// root's writes onto other files.
bool asUser(uid_t uid, gid_t gid, const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string text(const rapidjson::Value& value) {
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    return {};
}

// A game icon: a filled square, enough for the launcher's picture.
bool writeIcon(const fs::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 96);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.98, 0.87, 0.29);
    cairo_rectangle(cr, 8, 8, 80, 80);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

// Every "@BASE@" in `text` replaced by `base`.
std::string withBase(std::string text, const std::string& base) {
    for (size_t at; (at = text.find("@BASE@")) != std::string::npos;)
        text.replace(at, 6, base);
    return text;
}

// `path` as the mount table writes it: blanks, tabs, line breaks and backslashes in octal.
std::string mountTableField(const std::string& path) {
    std::string field;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(c));
            field += escaped;
        } else {
            field += c;
        }
    }
    return field;
}

// The drives the program sees: one disk, mounted at `folder`, that holds the private home, so that the run
// installs there whatever disks the machine has, and the small disk when there is one. Written as a mount
// table and /sys under `folder`/drives.
void pinDrives(const fs::path& folder, const std::string& smallDisk) {
    const fs::path root = folder / "drives";
    const fs::path disk = root / "sys/devices/virtual-disk/block/sda";
    fs::create_directories(disk / "queue");
    fs::create_directories(disk / "sda1");
    std::ofstream(disk / "removable") << "0\n";
    std::ofstream(disk / "queue/rotational") << "1\n";
    std::ofstream(disk / "sda1/partition") << "1\n";
    fs::create_directories(root / "sys/dev/block");
    std::error_code error;
    fs::create_directory_symlink("../../devices/virtual-disk/block/sda/sda1", root / "sys/dev/block/8:1",
                                 error);
    fs::create_directories(root / "proc/self");
    std::ofstream table(root / "proc/self/mountinfo");
    table << "30 1 8:1 / " << mountTableField(folder.string()) << " rw,relatime - ext4 /dev/sda1 rw\n";
    if (!smallDisk.empty())
        table << "31 30 0:99 / " << mountTableField(smallDisk) << " rw - tmpfs tmpfs rw,size=1024k\n";
}

// The process ids in /proc whose program is `accept`ed (by its resolved path).
template <typename Accept>
std::vector<pid_t> processesRunning(Accept accept) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code gone;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", gone);
        if (!gone && accept(exe.string()))
            found.push_back(std::stoi(name));
    }
    return found;
}

// The folder as the kernel names it (the form /proc/<pid>/exe takes), "" when it does not exist.
std::string resolved(const std::string& folder) {
    std::error_code error;
    const fs::path real = folder.empty() ? fs::path() : fs::canonical(folder, error);
    return error ? std::string() : real.string();
}

// Ends every process whose program lies under `folder` (the player programs of one run).
void endProgramsUnder(const std::string& folder) {
    const std::string real = resolved(folder);
    if (real.empty())
        return;
    for (pid_t pid : processesRunning([&](const std::string& exe) { return exe.rfind(real + "/", 0) == 0; }))
        ::kill(pid, SIGKILL);
}

// The numbers after a "Name:" label of /proc/<pid>/status.
std::vector<unsigned long> numbers(const std::string& text) {
    std::vector<unsigned long> values;
    std::istringstream in(text);
    for (unsigned long value; in >> value;)
        values.push_back(value);
    return values;
}

// Sets `variable` ("NAME=value") in `variables`, in place of any earlier value.
void putVariable(std::vector<std::string>& variables, const std::string& variable) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(variables, [&name](const std::string& item) { return item.rfind(name, 0) == 0; });
    variables.push_back(variable);
}

// The value of `key` in a record of "key=value" lines, "" when missing.
std::string recordField(const std::string& record, const std::string& key) {
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

struct RecordedInstall {
    std::string key;
    std::string folder;
};

// The last "InstallDir" in the user's registry store, and the key (section) that holds it.
RecordedInstall recordedInstall(const fs::path& home) {
    std::istringstream registry(readFile(home / ".config/orvelle-registry/HKEY_CURRENT_USER.ini"));
    RecordedInstall found;
    std::string section;
    for (std::string line; std::getline(registry, line);) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (line.rfind("InstallDir=", 0) == 0)
            found = {section, line.substr(11)};
    }
    return found;
}

// A copy of the display's cookie, for the user to read.
constexpr const char* kCookieFile = ".Xauthority-mirelo-job";

// What the job puts into a home, relative to it; given to the home's user when the job is root.
const char* const kHomeEntries[] = {"runtime",
                                    "Desktop",
                                    "bin",
                                    "bin/open-url",
                                    ".local",
                                    ".local/share",
                                    ".local/share/applications",
                                    ".local/share/applications/open-url.desktop",
                                    ".config",
                                    ".config/mimeapps.list",
                                    kCookieFile};

}  // namespace

MainJob::MainJob(fs::path folder, JobSetup setup)
    : folder_(fs::absolute(folder)), home_(folder_ / "home"), setup_(std::move(setup)) {
    if (!prepare() && error_.empty())
        error_ = "cannot prepare " + folder_.string();
}

MainJob::~MainJob() {
    stop();
}

bool MainJob::prepare() {
    std::error_code error;
    fs::create_directories(folder_, error);
    const bool anotherUser = setup_.startAs != StartAs::Caller;
    if (anotherUser && !prepareUser())
        return false;
    // The display's cookie (when it has one), read as ourselves, written into the user's home as theirs.
    std::string cookie;
    if (const char* cookieFile = std::getenv("XAUTHORITY"); anotherUser && cookieFile && *cookieFile)
        cookie.assign(std::istreambuf_iterator<char>(std::ifstream(cookieFile, std::ios::binary).rdbuf()),
                      {});
    const auto setUpHome = [this, &cookie] {
        std::error_code ignored;
        fs::create_directories(home_ / "runtime", ignored);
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
    if (!services_->running()) {
        error_ = services_->error();
        return false;
    }
    const fs::path files = services_->filesFolder();
    fs::create_directories(files, error);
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
    std::ofstream(settings, std::ios::app)
        << "[urls]\nhelp=" << services_->baseUrl() << "/help.html\ncustomerService=" << services_->baseUrl()
        << "/chat.html\n[files]\ntrustAnchors=" << MIRELO_JOB_TRUST_ANCHOR << "\n";
    if (!setup_.kvmDevice.empty())
        std::ofstream(settings, std::ios::app) << "kvmDevice=" << setup_.kvmDevice << "\n";

    program_ = folder_ / setup_.offerName;
    fs::create_hard_link(MIRELO_JOB_PROGRAM, program_, error);
    if (error && !fs::copy_file(MIRELO_JOB_PROGRAM, program_, error)) {
        error_ = "cannot publish the program: " + error.message();
        return false;
    }
    return true;
}

bool MainJob::prepareUser() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (setup_.user.empty() ||
        ::getpwnam_r(setup_.user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        error_ = "no user named \"" + setup_.user + "\"";
        return false;
    }
    if (found->pw_uid == 0 || ::geteuid() != 0) {
        error_ = "starting the program as or for " + setup_.user + " takes root, and a user who is not root";
        return false;
    }
    uid_ = found->pw_uid;
    gid_ = found->pw_gid;
    shell_ = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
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

std::string MainJob::packagePath(const std::string& entry) const {
    for (const EditionPackage& edition : kEditionPackages) {
        if (entry == edition.entry)
            return std::string("/") + edition.file;
    }
    return {};
}

std::string MainJob::requestedPackage() const {
    for (const std::string& line : services_->readLines("arrivals.jsonl")) {
        rapidjson::Document arrival;
        arrival.Parse(line.c_str(), line.size());
        if (arrival.HasParseError() || !arrival.IsObject() || !arrival.HasMember("path"))
            continue;
        const std::string path = text(arrival["path"]);
        for (const EditionPackage& edition : kEditionPackages) {
            if (path == packagePath(edition.entry))
                return edition.entry;
        }
    }
    return {};
}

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
        for (const char* name : replaced)
            keep = keep && std::strncmp(*entry, name, std::strlen(name)) != 0;
        for (const char* name : identity)
            keep = keep && !(anotherUser && std::strncmp(*entry, name, std::strlen(name)) == 0);
        if (keep)
            variables.push_back(*entry);
    }
    const std::string home = home_.string();
    std::vector<std::string> session = {
        "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + home + "/runtime"};
    if (anotherUser) {
        for (const std::string& variable :
             {"USER=" + setup_.user, "LOGNAME=" + setup_.user, "SHELL=" + shell_})
            session.push_back(variable);
    }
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
    added.insert(added.end(), setup_.environment.begin(), setup_.environment.end());
    for (const std::string& variable : added)
        putVariable(variables, variable);
    for (const std::string& name : setup_.removedEnvironment)
        std::erase_if(variables, [&name](const std::string& item) { return item.rfind(name + "=", 0) == 0; });
    return variables;
}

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
        for (const auto& [path, content] : setup_.machineFiles) {
            std::error_code missing;
            if (!fs::exists(path, missing))
                continue;
            const fs::path copy = folder_ / ("machine-file-" + std::to_string(index++));
            std::ofstream(copy) << content;
            script += "mount --bind '" + copy.string() + "' '" + path + "' && ";
        }
        if (!setup_.smallDisk.empty())
            script += "mkdir -p '" + setup_.smallDisk + "' && mount -t tmpfs -o size=1m tmpfs '" +
                      setup_.smallDisk + "' && ";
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
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) {
        running_.push_back(pid);
        lastExit_.reset();
    }
    return pid;
}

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
        if (ended < 0 || std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
    return lastExit_;
}

void MainJob::stop() {
    for (pid_t pid : running_) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    running_.clear();
    endProgramsUnder(installFolder());
}

std::vector<ReceivedEvent> MainJob::events() const {
    std::vector<ReceivedEvent> events;
    for (const std::string& line : services_->readLines("collection.jsonl")) {
        rapidjson::Document batch;
        batch.Parse(line.c_str(), line.size());
        if (batch.HasParseError() || !batch.IsArray())
            continue;
        for (const auto& event : batch.GetArray()) {
            if (!event.IsObject() || !event.HasMember("eventKey"))
                continue;
            ReceivedEvent received{text(event["eventKey"]), {}};
            if (event.HasMember("properties") && event["properties"].IsObject()) {
                for (const auto& member : event["properties"].GetObject())
                    received.members[member.name.GetString()] = text(member.value);
            }
            events.push_back(std::move(received));
        }
    }
    return events;
}

bool MainJob::waitForEvent(const std::string& key, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const ReceivedEvent& event : events()) {
            if (event.key == key)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

std::string MainJob::installFolder() const {
    return recordedInstall(home_).folder;
}

std::string MainJob::installKey() const {
    return recordedInstall(home_).key;
}

std::string MainJob::playerRecord() const {
    const std::string folder = installFolder();
    return folder.empty() ? "" : readFile(fs::path(folder) / "vurezeda.record");
}

std::optional<ProcessCredentials> MainJob::playerProcess() const {
    const std::string folder = resolved(installFolder());
    if (folder.empty())
        return std::nullopt;
    const std::string player = folder + "/vurezeda";
    const auto found = processesRunning([&](const std::string& exe) { return exe == player; });
    if (found.empty())
        return std::nullopt;
    ProcessCredentials process;
    process.pid = found.front();
    std::istringstream status(readFile("/proc/" + std::to_string(process.pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        const auto colon = line.find(':');
        const std::string label = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (label == "Uid")
            process.uids = numbers(value);
        else if (label == "Gid")
            process.gids = numbers(value);
        else if (label == "Groups")
            process.groups = numbers(value);
        else if (label == "CapEff")
            std::istringstream(value) >> process.effectiveCaps;
        else if (label == "CapPrm")
            std::istringstream(value) >> process.permittedCaps;
    }
    if (process.uids.empty())
        return std::nullopt;
    return process;
}

std::string MainJob::consoleRecord() const {
    const std::string folder = installFolder();
    return folder.empty() ? "" : readFile(fs::path(folder) / "qvconsole.record");
}

bool MainJob::waitForPlayer(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (playerRecord().empty()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool MainJob::playerAlive() const {
    const std::string folder = installFolder();
    if (folder.empty())
        return false;
    const fs::path player = fs::weakly_canonical(fs::path(folder) / "vurezeda");
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code unreadable;
        if (fs::read_symlink(entry.path() / "exe", unreadable) != player || unreadable)
            continue;
        // The state follows the parenthesised program name: "pid (name) S ...".
        const std::string stat = readFile(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z')
            return true;
    }
    return false;
}

bool MainJob::packageServedWhole() const {
    const std::string path = packagePath(requestedPackage());
    std::error_code error;
    const std::uintmax_t size =
        fs::file_size(services_->filesFolder() / fs::path(path).relative_path(), error);
    if (path.empty() || error)
        return false;
    std::vector<std::pair<std::uintmax_t, std::uintmax_t>> spans;
    for (const std::string& line : services_->readLines("deliveries.jsonl")) {
        rapidjson::Document delivery;
        delivery.Parse(line.c_str(), line.size());
        if (delivery.HasParseError() || !delivery.IsObject() || !delivery.HasMember("path") ||
            !delivery.HasMember("status") || !delivery.HasMember("first") || !delivery.HasMember("sent") ||
            text(delivery["path"]) != path || !delivery["status"].IsInt() || !delivery["first"].IsUint64() ||
            !delivery["sent"].IsUint64())
            continue;
        const int status = delivery["status"].GetInt();
        if (status == 200 || status == 206)
            spans.emplace_back(delivery["first"].GetUint64(),
                               delivery["first"].GetUint64() + delivery["sent"].GetUint64());
    }
    std::sort(spans.begin(), spans.end());
    std::uintmax_t covered = 0;
    for (const auto& [first, end] : spans) {
        if (first > covered)
            break;
        covered = std::max(covered, end);
    }
    return covered >= size;
}

std::map<std::string, std::string> MainJob::launchers() const {
    std::map<std::string, std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home_ / "Desktop", error)) {
        if (entry.path().extension() == ".desktop")
            found[entry.path().filename().string()] = readFile(entry.path());
    }
    return found;
}

std::vector<std::string> MainJob::openedUrls() const {
    std::vector<std::string> urls;
    std::istringstream lines(readFile(home_ / "opened-urls"));
    for (std::string line; std::getline(lines, line);)
        urls.push_back(line);
    return urls;
}

std::string MainJob::programOutput() const {
    return readFile(folder_ / "program.out");
}

std::string MainJob::programLog() const {
    return readFile(home_ / ".local/share/downloader/downloader.log");
}

bool MainJob::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (programLog().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string describeRun(const MainJob& job) {
    std::ostringstream out;
    out << "events received by the collection service:\n";
    for (const ReceivedEvent& event : job.events()) {
        out << "  " << event.key;
        for (const auto& [name, value] : event.members) {
            if (name != "mnq_version" && name != "downloader_version" && name != "mnq_mac" &&
                name != "device_id" && name != "openid")
                out << " " << name << "=\"" << value << "\"";
        }
        out << "\n";
    }
    const std::string folder = job.installFolder();
    out << "installed folder: " << (folder.empty() ? "(none)" : folder) << "\n";
    std::error_code error;
    if (!folder.empty()) {
        for (const auto& entry : fs::directory_iterator(folder, error))
            out << "  " << entry.path().filename().string() << "\n";
    }
    std::istringstream record(job.playerRecord());
    std::string line;
    std::getline(record, line);
    out << "player argument line: "
        << (line.rfind("args=", 0) == 0 ? "\"" + line.substr(5) + "\"" : "(not started)") << "\n";
    if (const std::string uid = recordField(job.playerRecord(), "uid"); !uid.empty())
        out << "player process: uid=" << uid << " gid=" << recordField(job.playerRecord(), "gid")
            << " home=" << recordField(job.playerRecord(), "home") << "\n";
    out << "desktop launchers:" << (job.launchers().empty() ? " (none)" : "") << "\n";
    for (const auto& [name, content] : job.launchers())
        out << "  " << name << "\n" << content;
    return out.str();
}

}  // namespace standin
