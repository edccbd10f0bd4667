/*
 * Fills a main job's private home and folder with a configuration document, a web-link handler
 * that logs links, an icon and a faked drive layout. Most helpers write files directly. asUser
 * wraps such writes in a forked child that has become the home's user, and it reports whether that
 * child exited with 0. sessionFolders and putVariable build "NAME=value" lists, and putVariable
 * replaces an earlier value by name.
 */
#include "standin/user/job_home.h"

#include <cairo.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "standin/user/main_job.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// `path` as the mount table writes it: blanks, tabs, line breaks and backslashes in octal.
std::string mountTableField(const std::string& path) {
    std::string field;
    for (const char c : path) {
        // Octal escaping keeps separators out of the field: a blank (32) becomes \040, and
        // `escaped` holds the backslash, three digits and the terminator.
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

}  // namespace

std::string configurationDocument(const std::string& base) {
    std::string document = "{";
    for (const EditionPackage& edition : kEditionPackages) {
        const std::string url = base + "/" + edition.file;
        // The comma goes before every entry but the first, since only then does `document` hold
        // more than its opening brace; with base B and file p, url and url_spare are both B/p,
        // inserted unescaped.
        document += std::string(document.size() > 1 ? "," : "") + "\"" + edition.entry +
                    R"(": {"ver": "0900020302", "vershow": "9.0.2.302", "url": ")" + url +
                    R"(", "url_spare": ")" + url + "\"}";
    }
    return document + "}";
}

void installUrlRecorder(const fs::path& home) {
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    // The script appends its first argument, one per line, to opened-urls in the home; owner_all
    // makes it executable.
    std::ofstream(bin / "open-url") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-urls\"\n";
    fs::permissions(bin / "open-url", fs::perms::owner_all);
    fs::create_directories(home / ".local/share/applications");
    std::ofstream(home / ".local/share/applications/open-url.desktop")
        << "[Desktop Entry]\nType=Application\nName=Open URL\nExec=" << (bin / "open-url").string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n";
    fs::create_directories(home / ".config");
    // Makes the desktop entry above the default handler for http and https links.
    std::ofstream(home / ".config/mimeapps.list")
        << "[Default "
           "Applications]\nx-scheme-handler/http=open-url.desktop\nx-scheme-handler/https=open-url.desktop\n";
}

bool asUser(uid_t uid, gid_t gid, const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Groups are dropped before the user id, since after setresuid the child can no longer
        // change them; any failure exits 1 without running `work`.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        work();
        ::_exit(0);
    }
    int status = 0;
    // Retries when a signal interrupts the wait; only a normal exit with status 0 counts as
    // success.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeIcon(const fs::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 96, 96);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.98, 0.87, 0.29);
    // An 80-pixel square inset 8 pixels from each edge of the 96-pixel image, leaving a
    // transparent border.
    cairo_rectangle(cr, 8, 8, 80, 80);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

std::string withBase(std::string text, const std::string& base) {
    // 6 is the length of "@BASE@", and each search restarts from the front: "a@BASE@b" with base X
    // gives "aXb".
    for (size_t at; (at = text.find("@BASE@")) != std::string::npos;)
        text.replace(at, 6, base);
    return text;
}

void pinDrives(const fs::path& folder, const std::string& smallDisk) {
    const fs::path root = folder / "drives";
    const fs::path disk = root / "sys/devices/virtual-disk/block/sda";
    fs::create_directories(disk / "queue");
    fs::create_directories(disk / "sda1");
    // The disk reads as fixed and rotational, and sda1 as a partition.
    std::ofstream(disk / "removable") << "0\n";
    std::ofstream(disk / "queue/rotational") << "1\n";
    std::ofstream(disk / "sda1/partition") << "1\n";
    fs::create_directories(root / "sys/dev/block");
    std::error_code error;
    // The relative target resolves from sys/dev/block to the partition's folder; the error is
    // ignored, so an existing link does not stop the rest.
    fs::create_directory_symlink("../../devices/virtual-disk/block/sda/sda1", root / "sys/dev/block/8:1",
                                 error);
    fs::create_directories(root / "proc/self");
    std::ofstream table(root / "proc/self/mountinfo");
    // Mount 30 under parent 1 on device 8:1, the name of the link above, at `folder`; the small
    // disk is mount 31 under 30, a 1024k tmpfs.
    table << "30 1 8:1 / " << mountTableField(folder.string()) << " rw,relatime - ext4 /dev/sda1 rw\n";
    if (!smallDisk.empty())
        table << "31 30 0:99 / " << mountTableField(smallDisk) << " rw - tmpfs tmpfs rw,size=1024k\n";
}

std::vector<std::string> sessionFolders(const fs::path& home) {
    const std::string folder = home.string();
    return {"HOME=" + folder, "XDG_DATA_HOME=" + folder + "/.local/share",
            "XDG_CONFIG_HOME=" + folder + "/.config", "XDG_CACHE_HOME=" + folder + "/.cache",
            "XDG_RUNTIME_DIR=" + folder + "/runtime"};
}

void putVariable(std::vector<std::string>& variables, const std::string& variable) {
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::erase_if(variables, [&name](const std::string& item) { return item.rfind(name, 0) == 0; });
    variables.push_back(variable);
}

}  // namespace standin
