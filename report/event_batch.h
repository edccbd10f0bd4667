#pragma once
// The body of one telemetry request: a compact JSON array with one object per queued event, members in
// the order the collection service reads them.

#include <rapidjson/document.h>

#include <deque>
#include <functional>
#include <string>

namespace report {

// Adds an event's own members to its "properties" object; runs on the reporter's thread.
using PropertiesCallback =
    std::function<void(rapidjson::Value& properties, rapidjson::Document::AllocatorType&)>;

struct QueuedEvent {
    std::string key;
    long long timestamp = 0;  // milliseconds since 1970, whole seconds
    PropertiesCallback properties;
};

// The members every event carries; the player version is left out while empty.
struct CommonProperties {
    std::string playerVersion;
    std::string deviceId;
    std::string openId;
};

inline constexpr const char* kDownloaderVersion = "26.04.21";

// "[]" for no events. Each event gets a new "eventId" from `newEventId`.
std::string buildBatch(const std::deque<QueuedEvent>& events, const CommonProperties& common,
                       const std::function<std::string()>& newEventId);

}  // namespace report
