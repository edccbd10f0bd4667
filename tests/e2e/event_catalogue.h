#pragma once
// The telemetry a run must leave at the collection service: every event the program knows with its own
// members, and the rows a particular run leaves.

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

// Checks every received event against the catalogue: a known key, and exactly that key's own members
// (besides the common ones), each value of the form the catalogue gives.
void expectEveryEventInCatalogue(const std::vector<standin::ReceivedEvent>& received);

// Checks that the service received exactly these events, in this order, each with exactly these members
// besides the common ones, and the common ones naming `openId` and this downloader.
void expectCatalogueRows(const std::vector<standin::ReceivedEvent>& received,
                         const std::vector<CatalogueRow>& rows, const std::string& openId);

}  // namespace e2e_test
