#pragma once
// The telemetry a whole run must leave at the collection service: the catalogue's rows for that run.

#include <map>
#include <string>
#include <vector>

#include "standin/user/main_job.h"

namespace e2e_test {

// One expected event: its key and its own members, each value a regular expression it must match whole.
struct CatalogueRow {
    std::string key;
    std::map<std::string, std::string> members;
};

// Checks that the service received exactly these events, in this order, each with exactly these members
// besides the common ones, and the common ones naming `openId` and this downloader.
void expectCatalogueRows(const std::vector<standin::ReceivedEvent>& received,
                         const std::vector<CatalogueRow>& rows, const std::string& openId);

}  // namespace e2e_test
