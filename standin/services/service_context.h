#pragma once
// What every route group shares: the data folder and the fault switches.
//
// Data folder layout: "files/" holds what is served as static files; the service writes what it
// receives beside it ("requests.jsonl", "collection.jsonl", ...). A "faults.json" there is loaded at
// start.

#include <httplib.h>

#include <filesystem>

#include "standin/services/fault_table.h"
#include "standin/services/request_record.h"

namespace standin {

struct ServiceContext {
    explicit ServiceContext(std::filesystem::path folder) : dataFolder(std::move(folder)) {}

    std::filesystem::path dataFolder;
    FaultTable faults;
    RequestRecord record{dataFolder};

    std::filesystem::path filesFolder() const { return dataFolder / "files"; }

    // Wraps a route's handler so that the request is recorded on arrival (a test waits on that for a
    // fault that holds the answer back), a fault switched on for its path answers first, and the request
    // is recorded again before its answer goes out (a client that got the answer finds it).
    httplib::Server::Handler guarded(httplib::Server::Handler handler) {
        return [this, handler = std::move(handler)](const httplib::Request& request,
                                                    httplib::Response& response) {
            record.arrived(request);
            if (!faults.intercept(request.path, request.has_header("Range"), response)) {
                handler(request, response);
            }
            record.add(request, response);
        };
    }
};

}  // namespace standin
