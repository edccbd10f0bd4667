/*
 * Prepares the installed player for the issued game. postInstallSteps creates the data folder,
 * downloads the launch images and wallpaper with downloadWithFallback, and fetches the game icon,
 * converting a PNG to ICO with GdkPixbuf. It then writes flags into "data.ini" and may remove the
 * auto-start value from the registry store. dataFolder, settingsFile and gameIconPath are also
 * used by the launcher code, so changing them moves files it looks for. A failed step does not
 * stop the later ones.
 */
#include "install/setup/post_install.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

#include "base/log/log.h"
#include "install/path/calc_install_path.h"
#include "install/setup/game_names.h"
#include "utility/atomic_file.h"
#include "utility/curl/curl_downloader.h"
#include "utility/http/http_downloader.h"
#include "utility/ini_file.h"
#include "utility/registry_store.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace install {
namespace {

constexpr char kTag[] = "QVDownloaderModel::_threadInstallPlayer";
constexpr char kSection[] = "setting";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr int kIcoMaxSide = 256;

void removeAutoStart() {
    // The callback returns false when the value is absent, leaving the store unchanged, and true
    // after removing it.
    utility::registry_store::update(utility::RegRoot::CurrentUser, [](utility::IniFile& store) {
        if (!store.hasValue(kRunKey, "VAVare"))
            return false;
        store.removeValue(kRunKey, "VAVare");
        return true;
    });
}

void writeSetting(const std::string& file, const char* key, const std::string& value) {
    if (!utility::writeIniValue(file, kSection, key, value))
        LOGT(kTag, "write %s failed", key);
}

void downloadGameIcon(const PlayerPreparation& p) {
    const std::string ico = gameIconPath(p.installFolder, p.desktopGameName);
    // An icon URL of ten characters or fewer, or an empty game name (gameIconPath then returns
    // empty), skips the icon.
    if (p.desktopGameIco.size() <= 10 || ico.empty())
        return;
    const bool png = p.desktopGameIco.ends_with(".png");
    // For a PNG the download goes beside the icon: "data/Game.ico" loses its four-character ".ico"
    // and becomes "data/Game.png". convertToIco then writes "data/Game.ico".
    const std::string target = png ? ico.substr(0, ico.size() - 4) + ".png" : ico;
    // Two attempts, 200 ms apart. A conversion failure after a successful download is only logged,
    // never retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LOGT(kTag, "download game icon :%s", p.desktopGameIco.c_str());
        utility::CHttpDownloader downloader;
        if (downloader.download2file(p.desktopGameIco, target, utility::transfer::kIconCap)) {
            if (png && !convertToIco(target, ico))
                LOGT(kTag, "convert game icon failed");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

std::string dataFolder(const std::string& installFolder) {
    return joinPath(installFolder, "data/");
}

std::string settingsFile(const std::string& installFolder) {
    return dataFolder(installFolder) + "data.ini";
}

std::string gameIconPath(const std::string& installFolder, const std::string& gameName) {
    const std::string name = safeFileName(gameName);
    return name.empty() ? std::string() : dataFolder(installFolder) + name + ".ico";
}

bool downloadWithFallback(const std::string& url, const std::string& path) {
    utility::CHttpDownloader downloader;
    if (downloader.download2file(url, path, utility::transfer::kImageCap))
        return true;
    // Reached only when the platform downloader fails; both attempts use the same image size cap.
    return MRCurlDownloader().downloadFile(path, url, {}, utility::transfer::kImageCap);
}

bool convertToIco(const std::string& pngPath, const std::string& icoPath) {
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(pngPath.c_str(), &error);
    if (!image) {
        g_clear_error(&error);
        return false;
    }
    const int width = gdk_pixbuf_get_width(image);
    const int height = gdk_pixbuf_get_height(image);
    // Scaling keeps the aspect ratio with the longer side at 256: a 1024x512 image gives scale
    // 0.25 and becomes 256x128. std::max(1, ...) keeps a very thin image at least one pixel wide.
    if (width > kIcoMaxSide || height > kIcoMaxSide) {
        const double scale = static_cast<double>(kIcoMaxSide) / std::max(width, height);
        GdkPixbuf* scaled =
            gdk_pixbuf_scale_simple(image, std::max(1, static_cast<int>(width * scale)),
                                    std::max(1, static_cast<int>(height * scale)), GDK_INTERP_BILINEAR);
        g_object_unref(image);
        image = scaled;
        // The original image was already released, so a failed scale returns without holding any
        // pixbuf.
        if (!image)
            return false;
    }
    gchar* bytes = nullptr;
    gsize size = 0;
    bool ok = gdk_pixbuf_save_to_buffer(image, &bytes, &size, "ico", &error, nullptr);
    g_clear_error(&error);
    g_object_unref(image);
    // The ICO is written only when encoding succeeded; the buffer is freed in either case.
    ok = ok && utility::writeFileAtomically(icoPath, std::string_view(bytes, size), 0644);
    g_free(bytes);
    return ok;
}

void postInstallSteps(const PlayerPreparation& p) {
    const std::string data = dataFolder(p.installFolder);
    if (!utility::ufile::makeDir(data))
        LOGT(kTag, "create data folder failed");
    // Each non-empty URL is saved under a fixed file name in the data folder; download results are
    // not checked.
    const std::pair<const std::string*, const char*> images[] = {{&p.loadingBgH, "launch_1920.jpg"},
                                                                 {&p.loadingBgV, "launch_1080.jpg"},
                                                                 {&p.desktopWallpaper, "wallpaper.jpg"}};
    for (const auto& [url, name] : images)
        if (!url->empty())
            downloadWithFallback(*url, data + name);
    downloadGameIcon(p);
    const std::string ini = settingsFile(p.installFolder);
    if (!p.adAllowed)
        writeSetting(ini, "adshow", "0");
    if (p.cleanModel)
        writeSetting(ini, "cleanmodel", "1");
    // Auto-start is removed under the same conditions that write adshow or cleanmodel.
    if (!p.adAllowed || p.cleanModel)
        removeAutoStart();
    if (!p.startupTitle.empty())
        writeSetting(ini, "title", utility::ansiToUtf8(utility::utf8ToAnsi(p.startupTitle)));
    if (!p.runApp.empty())
        writeSetting(ini, "runapp", p.runApp);
}

}  // namespace install
