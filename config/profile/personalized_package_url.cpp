// The package URL offered for a manual download: the installer it names reads the OpenID from its own
// file name, so the name is carried in the "n" parameter.

#include <algorithm>

#include "config/config_imp.h"
#include "model/downloader_model.h"

std::string QVDownloaderModel::getPersonalizedPackageUrl() const {
    const PlayerConfig config = activeConfig();
    std::string url = !config.url_spare.empty() ? config.url_spare : config.url;
    if (url.empty())
        url = ConfigImp::instance().getFallbackPackageUrl();
    if (openId.empty())
        return url;

    const std::size_t queryAt = url.find('?');
    const std::string base = url.substr(0, queryAt);
    std::string query = queryAt == std::string::npos ? std::string() : url.substr(queryAt);
    const std::size_t slash = base.rfind('/');
    std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
    stem = stem.substr(0, stem.find(".exe"));
    std::replace(stem.begin(), stem.end(), '_', '-');
    query += query.empty() ? "?" : "&";
    query += "n=" + stem + "_mr_" + openId + "_mr.exe";
    return base + query;
}
