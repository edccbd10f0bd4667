/*
 * Writes an INI-style file: a [hosts] section giving six roles the same base URL, then a
 * [telemetry] section with the salt and multiplier.
 */
#include "standin/services/harness/settings_file.h"

#include <fstream>

namespace standin {

bool writeSettingsFile(const std::filesystem::path& file, const std::string& baseUrl, const std::string& salt,
                       long long multiplier) {
    std::ofstream out(file, std::ios::trunc);
    out << "[hosts]\n";
    for (const char* role : {"resource", "download", "api", "service", "collection", "homepage"}) {
        out << role << "=" << baseUrl << "\n";
    }
    out << "[telemetry]\nsalt=" << salt << "\nmultiplier=" << multiplier << "\n";
    out.close();
    // Checked after close(), so a failed open or a failed final flush both give false.
    return static_cast<bool>(out);
}

}  // namespace standin
