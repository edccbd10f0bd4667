#pragma once
// Writes a settings file ("settings.ini" format) that points every host at `baseUrl` and sets the
// telemetry salt and multiplier.

#include <filesystem>
#include <string>

namespace standin {

bool writeSettingsFile(const std::filesystem::path& file, const std::string& baseUrl, const std::string& salt,
                       long long multiplier);

}  // namespace standin
