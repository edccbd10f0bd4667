#include "install/setup/game_names.h"

#include "config/profile/safe_file_name.h"

namespace install {

std::string safeFileName(std::string_view name) {
    std::string safe = config::profile::neutralisedFileName(name);
    if (safe.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;
        safe.resize(cut);
    }
    // A name of dots alone would still name the folder or its parent.
    if (safe == ".")
        safe = "_";
    return safe;
}

}  // namespace install
