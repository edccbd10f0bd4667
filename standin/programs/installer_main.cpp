// The player's installer: installs the programs its package carries into the folder named by
// -path="...", records the folder under its edition's key (the package's install-key entry; the Mirelo14
// key when it has none), and tells the downloader how it went.
//
// Knobs (environment): MIRELO_STANDIN_INSTALL_FAIL=<code> reports that error and exits with it;
// MIRELO_STANDIN_INSTALL_HANG=1 never ends after the first progress message;
// MIRELO_STANDIN_INSTALL_SLOW_MS=<n> waits n ms between progress messages; MIRELO_STANDIN_INSTALL_SILENT=1
// exits without any message.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "standin/programs/package_payload.h"
#include "utility/ipc/channel_codes.h"
#include "utility/ipc/window_ipc.h"
#include "utility/reg_key.h"
#include "utility/ufile.h"
#include "utility/unique_fd.h"

namespace {

// Caps the payload copied into memory at 256 MiB; a larger range fails the extraction.
constexpr std::uint64_t kMaxPayload = 256ull * 1024 * 1024;
// These codes are posted to the downloader and also returned as exit codes. The exit status keeps
// only the low 8 bits, so 2001 exits as 209.
constexpr int kExtractFailed = 2001;
constexpr int kBadArguments = 2002;
// Used when the payload has no install-key entry.
constexpr char kDefaultInstallKey[] = "Software\\orvelle\\Mirelo14";

struct Arguments {
    std::string openId;
    std::string folder;
    bool silence = false;
};

class InstallLog {
  public:
    // The "e" mode flag is glibc's close-on-exec. If the folder cannot be made, file_ stays null
    // and line() does nothing.
    InstallLog() {
        const std::string folder = utility::ufile::getAppDataDirWithSlash() + "orvelle9/log";
        if (utility::ufile::makeDir(folder))
            file_ = std::fopen((folder + "/qvinstall.log").c_str(), "ae");
    }
    ~InstallLog() {
        if (file_)
            std::fclose(file_);
    }
    void line(const std::string& text) {
        if (!file_)
            return;
        // Each line is stamped with local time and flushed at once, so it is on disk even if the
        // process hangs or exits abruptly.
        const std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        std::fprintf(file_, "[%s] %s\n", stamp, text.c_str());
        std::fflush(file_);
    }

  private:
    std::FILE* file_ = nullptr;
};

// An unset variable and an empty one both count as off.
const char* knob(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Unknown words are ignored, and a repeated option keeps its last value. Only an absolute -path
// makes the arguments valid: -path=/opt/x gives folder /opt/x, while -path=x fails.
bool parseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-silence")
            args.silence = true;
        else if (word.rfind("-openid=", 0) == 0)
            args.openId = word.substr(8);
        else if (word.rfind("-path=", 0) == 0)
            args.folder = word.substr(6);
    }
    return !args.folder.empty() && args.folder.front() == '/';
}

// The install key an entry holds: one line of printable text, bounded.
bool readInstallKey(archive* reader, archive_entry* entry, std::string& key) {
    // The entry must be 1 to kMaxInstallKey bytes. An empty or oversized key returns false, which
    // ends the whole extraction.
    if (archive_entry_size(entry) <= 0 ||
        static_cast<std::uint64_t>(archive_entry_size(entry)) > standin::kMaxInstallKey)
        return false;
    std::string text(static_cast<size_t>(archive_entry_size(entry)), '\0');
    // The size came from the entry header, so a short read counts as failure.
    if (archive_read_data(reader, text.data(), text.size()) != static_cast<la_ssize_t>(text.size()))
        return false;
    // Any control character, including a newline, or DEL rejects the key; bytes of 0x80 and above
    // pass.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    key = text;
    return true;
}

// Writes every plain file of the payload into `folder` by its base name; nested names are skipped. The
// install-key entry fills `key` instead.
bool extract(int packageFd, const standin::PayloadRange& range, const std::string& folder, std::string& key,
             InstallLog& log) {
    if (range.size > kMaxPayload)
        return false;
    // The whole payload range is read from the package file into memory, and libarchive then reads
    // it from there.
    std::string payload(range.size, '\0');
    if (utility::preadFull(packageFd, payload.data(), payload.size(), static_cast<off_t>(range.offset)) !=
        static_cast<ssize_t>(payload.size()))
        return false;
    // Files are created relative to this directory descriptor with openat, so names that are
    // already free of '/' land inside the folder.
    const utility::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return false;
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    bool ok = archive_read_open_memory(reader, payload.data(), payload.size()) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    int next = ARCHIVE_OK;
    // The loop ends at the archive's end, on a header error, or once ok turns false. next keeps
    // the last header result for the final check.
    while (ok && (next = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(entry);
        // Only regular files with a flat name are written. Directories, links and names like a/b
        // are skipped without error.
        if (archive_entry_filetype(entry) != AE_IFREG || name.empty() ||
            name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        // The install-key entry is consumed here and never written to disk. A later valid copy of
        // the entry overwrites `key`.
        if (name == standin::kInstallKeyEntry) {
            ok = readInstallKey(reader, entry, key);
            if (!ok)
                log.line("bad install key");
            continue;
        }
        utility::UniqueFd out(
            ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755));
        if (!out) {
            log.line("cannot write " + name);
            ok = false;
            break;
        }
        char buffer[65536];
        // archive_read_data returns 0 at the entry's end and a negative value on error. A read or
        // write failure ends this entry and, through ok, the walk.
        for (la_ssize_t n; (n = archive_read_data(reader, buffer, sizeof buffer)) != 0;) {
            if (n < 0 || !utility::writeFull(out.get(), buffer, static_cast<size_t>(n))) {
                ok = false;
                break;
            }
        }
        ::fchmod(out.get(), 0755);
        log.line("installed " + name);
    }
    archive_read_free(reader);
    // A damaged payload ends the walk early; only its proper end counts as installed.
    return ok && next == ARCHIVE_EOF;
}

}  // namespace

int main(int argc, char** argv) {
    // The log is opened first so that even bad arguments are recorded.
    InstallLog log;
    Arguments args;
    if (!parseArguments(argc, argv, args)) {
        log.line("bad arguments");
        return kBadArguments;
    }
    log.line("install to " + args.folder + " openid " + args.openId + (args.silence ? " silent" : ""));
    utility::WindowIPC channel;
    // Failing to open the channel is only logged; the install goes on either way.
    if (!channel.open(utility::kDownloaderChannelName))
        log.line("no downloader channel");
    // The silent knob is checked before any message is posted, so the downloader hears nothing and
    // the exit code is 0.
    if (knob("MIRELO_STANDIN_INSTALL_SILENT")) {
        log.line("exit without a message");
        return 0;
    }
    // atol of a non-number gives 0, and a negative value is ignored by the slowMs > 0 check; both
    // leave the delay off.
    const long slowMs =
        knob("MIRELO_STANDIN_INSTALL_SLOW_MS") ? std::atol(knob("MIRELO_STANDIN_INSTALL_SLOW_MS")) : 0;
    // Each progress message is followed by the delay, including the final 100%.
    auto progress = [&](int percent) {
        channel.postMessage(utility::kMsgInstallProgress, static_cast<std::uint64_t>(percent), 0);
        if (slowMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    };
    // The code is widened through int64 so that a negative code keeps its sign-extended value in
    // the 64-bit parameter; for example, -5 becomes 0xFFFFFFFFFFFFFFFB.
    auto fail = [&](int code) {
        log.line("install failed " + std::to_string(code));
        channel.postMessage(utility::kMsgInstallError,
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(code)), 0);
        return code;
    };
    progress(1);
    // The hang knob blocks forever right after the 1% message.
    if (knob("MIRELO_STANDIN_INSTALL_HANG"))
        for (;;)
            ::pause();
    // The knob's code is both posted and used as the exit status; atoi of a non-number gives 0.
    if (const char* code = knob("MIRELO_STANDIN_INSTALL_FAIL"))
        return fail(std::atoi(code));

    // The payload sits inside this program's own file, located through /proc/self/exe and its
    // size.
    const utility::UniqueFd self(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    struct stat st {};
    standin::PayloadRange range;
    if (!self || ::fstat(self.get(), &st) != 0 ||
        !standin::findPayload(self.get(), static_cast<std::uint64_t>(st.st_size), range)) {
        log.line("no payload");
        return fail(kExtractFailed);
    }
    progress(30);
    // This default stays unless the payload carries an install-key entry, in which case extract
    // overwrites it.
    std::string key = kDefaultInstallKey;
    // makeDir must come first, because extract opens the folder as a directory.
    if (!utility::ufile::makeDir(args.folder) || !extract(self.get(), range, args.folder, key, log))
        return fail(kExtractFailed);
    progress(90);
    utility::RegKey reg;
    // A failed registry write is only logged, and the install still reports success.
    if (reg.RegCreate(utility::RegRoot::CurrentUser, key) != utility::kRegSuccess ||
        reg.RegWrite("InstallDir", args.folder) != utility::kRegSuccess)
        log.line("cannot record the install folder under " + key);
    progress(100);
    // Success is the last message, posted after the final 100% progress.
    channel.postMessage(utility::kMsgInstallSuccess, 0, 0);
    log.line("install complete");
    return 0;
}
