#pragma once
// Reading the remote player configuration document into the model's two records.

#include <string>

#include "model/player_config.h"

namespace config::remote {

struct ReadContext {
    // The edition type at the time of reading (values outside 1-6 read as Mirelo3).
    int editionType = 0;
    // A Windows 7 workstation, where Mirelo9 and Mirelo14 get the built-in package.
    bool win7 = false;
    // Scheme and host of the download host, for the built-in package URL.
    std::string downloadHost;
};

// Fills `mirelo5` from "mnq5" and `active` from the edition's entry (or the built-in values, or a copy
// of `mirelo5`). Entries and members that are missing or of another type leave fields unchanged. False
// when the document is no JSON object, with both records unchanged.
bool readPlayerConfig(const std::string& document, const ReadContext& context, PlayerConfig& active,
                      PlayerConfig& mirelo5);

}  // namespace config::remote
