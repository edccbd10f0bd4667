#include "standin/services/fault_table.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace standin {
namespace {

struct PathFault {
    std::string path;
    Fault fault;
};

std::optional<PathFault> parseFault(const rapidjson::Value& value) {
    if (!value.IsObject() || !value.HasMember("path") || !value["path"].IsString())
        return std::nullopt;
    PathFault parsed{value["path"].GetString(), {}};
    auto integer = [&](const char* name, int& target) {
        if (!value.HasMember(name))
            return true;
        if (!value[name].IsInt())
            return false;
        target = value[name].GetInt();
        return true;
    };
    auto flag = [&](const char* name, bool& target) {
        if (!value.HasMember(name))
            return true;
        if (!value[name].IsBool())
            return false;
        target = value[name].GetBool();
        return true;
    };
    if (value.HasMember("redirect")) {
        if (!value["redirect"].IsString())
            return std::nullopt;
        parsed.fault.redirect = value["redirect"].GetString();
    }
    if (value.HasMember("dropAfter")) {
        if (!value["dropAfter"].IsInt64())
            return std::nullopt;
        parsed.fault.dropAfter = value["dropAfter"].GetInt64();
    }
    if (!integer("status", parsed.fault.status) || !integer("delayMs", parsed.fault.delayMs) ||
        !integer("times", parsed.fault.times) || !flag("garbage", parsed.fault.garbage) ||
        !flag("hang", parsed.fault.hang) || !flag("noLength", parsed.fault.noLength)) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool FaultTable::setFromJson(std::string_view json) {
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError())
        return false;
    auto parsed = parseFault(document);
    if (!parsed)
        return false;
    set(parsed->path, parsed->fault);
    return true;
}

bool FaultTable::loadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsArray())
        return false;
    std::map<std::string, Fault> loaded;
    for (const auto& item : document.GetArray()) {
        auto parsed = parseFault(item);
        if (!parsed)
            return false;
        loaded[parsed->path] = parsed->fault;
    }
    std::lock_guard lock(mutex_);
    faults_.merge(loaded);
    return true;
}

void FaultTable::set(const std::string& path, const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

Fault FaultTable::find(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(path);
    return found == faults_.end() ? Fault{} : found->second;
}

Fault FaultTable::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(path);
    if (found == faults_.end())
        return Fault{};
    Fault fault = found->second;
    if (found->second.times > 0 && --found->second.times == 0)
        faults_.erase(found);
    return fault;
}

bool FaultTable::intercept(const std::string& path, httplib::Response& response) {
    const Fault fault = take(path);
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    if (fault.hang) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return releasing_; });
        response.status = 503;
        return true;
    }
    if (!fault.redirect.empty()) {
        response.set_redirect(fault.redirect);
        return true;
    }
    if (fault.garbage) {
        static const std::string kGarbage("\xff\xfe{\"unterminated\x00\x01\x80 ]]", 22);
        response.status = 200;
        response.set_content(kGarbage, "application/json");
        return true;
    }
    if (fault.status != 0) {
        response.status = fault.status;
        response.set_content("fault " + std::to_string(fault.status), "text/plain");
        return true;
    }
    return false;
}

void FaultTable::releaseHangs() {
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    released_.notify_all();
}

}  // namespace standin
