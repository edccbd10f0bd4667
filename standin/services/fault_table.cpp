/*
 * Keeps a mutex-guarded map from request path to Fault and acts the faults out for the routes.
 * Faults arrive as JSON through setFromJson or loadFile, and parseFault parses both. Routes call
 * intercept, which counts faults and answers in place; takeFileChange and waitForRelease serve the
 * static-file faults. A hang blocks on the condition variable until releaseHangs sets releasing_,
 * which is never reset.
 */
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

// Requires a string "path"; every other member is optional, but a member present with the wrong
// JSON type rejects the whole object. "integer" accepts only values that fit an int, and "wide"
// only those that fit an int64.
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
    auto wide = [&](const char* name, long long& target) {
        if (!value.HasMember(name))
            return true;
        if (!value[name].IsInt64())
            return false;
        target = value[name].GetInt64();
        return true;
    };
    Fault& fault = parsed.fault;
    if (!integer("status", fault.status) || !integer("delayMs", fault.delayMs) ||
        !integer("times", fault.times) || !flag("garbage", fault.garbage) || !flag("hang", fault.hang) ||
        !flag("noLength", fault.noLength) || !wide("dropAfter", fault.dropAfter) ||
        !flag("ignoreRange", fault.ignoreRange) || !flag("wrongRange", fault.wrongRange) ||
        !flag("rangedOnly", fault.rangedOnly) || !wide("rateLimit", fault.rateLimit) ||
        !wide("stallAfter", fault.stallAfter) || !integer("changeFile", fault.changeFile) ||
        !integer("changeAfter", fault.changeAfter) || !wide("trickle", fault.trickle) ||
        !flag("endless", fault.endless)) {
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

// All-or-nothing: items are parsed into a local map first, so one bad item leaves the table
// untouched. A valid file merges into the existing faults rather than replacing them, and a later
// item for the same path overrides an earlier one.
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
    for (auto& [path, fault] : loaded)
        faults_[path] = fault;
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
    // Only answering faults with a positive count are counted. The copy is taken first, so with
    // times 1 this request still gets the fault and the entry is erased. A times of -1 is never
    // decremented.
    if (fault.answersInPlace() && found->second.times > 0 && --found->second.times == 0)
        faults_.erase(found);
    return fault;
}

bool FaultTable::takeFileChange(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(path);
    if (found == faults_.end())
        return false;
    // changeAfter takes precedence while it is non-negative. Starting from 2, the calls return
    // false, false, true; after that it is -1 and changeFile decides.
    if (found->second.changeAfter >= 0)
        return found->second.changeAfter-- == 0;
    if (found->second.changeFile == 0)
        return false;
    // A positive changeFile counts down to 0, while -1 stays and answers true on every request.
    if (found->second.changeFile > 0)
        --found->second.changeFile;
    return true;
}

bool FaultTable::waitForRelease(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns the predicate's value, so false means the timeout passed
    // first.
    return released_.wait_for(lock, timeout, [this] { return releasing_; });
}

bool FaultTable::intercept(const std::string& path, bool ranged, httplib::Response& response) {
    // An unranged request skips a rangedOnly fault before take(), so that request is neither
    // counted nor delayed.
    if (!ranged && find(path).rangedOnly)
        return false;
    const Fault fault = take(path);
    // The delay applies even when nothing below answers, so it also slows the route's own answer.
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    // Checks run in a fixed order (hang, redirect, garbage, then status), and the first one that
    // applies answers.
    if (fault.hang) {
        std::unique_lock lock(mutex_);
        // Blocks this request's thread until releaseHangs; the 503 is set only once the hang is
        // released.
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
    // Notifies after the lock is dropped; releasing_ stays true, so any later hang returns at
    // once.
    released_.notify_all();
}

}  // namespace standin
