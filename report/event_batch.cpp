/*
 * Serializes queued events into one compact JSON array. Each event becomes an object whose
 * "properties" start with the common members and then receive the event's own members through its
 * callback. Every value is allocated in the document's allocator, so the tree stays whole until it
 * is written out.
 */
#include "report/event_batch.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace report {
namespace {

// Copies the string, with its explicit length, into the allocator, so the value never points into
// a std::string that may go away.
rapidjson::Value text(const std::string& value, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

}  // namespace

std::string buildBatch(const std::deque<QueuedEvent>& events, const CommonProperties& common,
                       const std::function<std::string()>& newEventId) {
    rapidjson::Document document(rapidjson::kArrayType);
    auto& allocator = document.GetAllocator();
    for (const QueuedEvent& event : events) {
        rapidjson::Value properties(rapidjson::kObjectType);
        if (!common.playerVersion.empty())
            properties.AddMember("mnq_version", text(common.playerVersion, allocator), allocator);
        // StringRef keeps only the pointer, which stays valid because the version is a
        // compile-time constant.
        properties.AddMember("downloader_version", rapidjson::StringRef(kDownloaderVersion), allocator);
        properties.AddMember("mnq_mac", text(common.deviceId, allocator), allocator);
        properties.AddMember("device_id", text(common.deviceId, allocator), allocator);
        properties.AddMember("openid", text(common.openId, allocator), allocator);
        // Runs after the common members, and rapidjson does not check member names, so a callback
        // that adds one of those names produces a duplicate key.
        if (event.properties)
            event.properties(properties, allocator);

        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("appId", 1, allocator);
        object.AddMember("eventId", text(newEventId(), allocator), allocator);
        object.AddMember("eventKey", text(event.key, allocator), allocator);
        object.AddMember("timestamp", rapidjson::Value(static_cast<int64_t>(event.timestamp)), allocator);
        object.AddMember("properties", properties, allocator);
        document.PushBack(object, allocator);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace report
