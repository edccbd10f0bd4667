#pragma once
// The record of the requests the service answered, one JSON line each in the data folder's
// "requests.jsonl": {"method":..., "path":..., "status":..., "bodyBytes":..., "headers":{...}}. The
// status is the route's own (a range answered 206 shows 200).

#include <httplib.h>

#include <filesystem>

#include "standin/services/json_lines_file.h"

namespace standin {

class RequestRecord {
  public:
    explicit RequestRecord(std::filesystem::path file) : file_(std::move(file)) {}
    void add(const httplib::Request& request, const httplib::Response& response);

  private:
    JsonLinesFile file_;
};

}  // namespace standin
