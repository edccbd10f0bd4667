#pragma once
// The record of the requests the service got, one JSON line each in the data folder:
// - "arrivals.jsonl", on arrival, before any fault acts: {"method":..., "path":..., "headers":{...}};
// - "requests.jsonl", once answered: {"method":..., "path":..., "status":..., "bodyBytes":...,
//   "headers":{...}}, the status the route's own (a range answered 206 shows 200);
// - "deliveries.jsonl", once a file's body went out or broke off: {"path":..., "status": 200 or 206,
//   "first": <offset of the first byte>, "sent": <bytes written>, "complete": <all of the answer sent>}.

#include <httplib.h>

#include <filesystem>

#include "standin/services/json_lines_file.h"

namespace standin {

class RequestRecord {
  public:
    explicit RequestRecord(const std::filesystem::path& folder)
        : arrivals_(folder / "arrivals.jsonl"),
          file_(folder / "requests.jsonl"),
          deliveries_(folder / "deliveries.jsonl") {}
    void arrived(const httplib::Request& request);
    void add(const httplib::Request& request, const httplib::Response& response);
    void delivered(const std::string& path, int status, std::uintmax_t first, std::uintmax_t sent,
                   bool complete);

  private:
    JsonLinesFile arrivals_;
    JsonLinesFile file_;
    JsonLinesFile deliveries_;
};

}  // namespace standin
