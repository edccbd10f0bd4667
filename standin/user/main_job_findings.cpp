// What a main job finds after or during a run: the services' records, the user's registry store, the
// player's process and files, the program's output and log.

#include "standin/user/main_job.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "standin/services/harness/temp_folder.h"
#include "standin/user/job_processes.h"

namespace standin {
namespace {

namespace fs = std::filesystem;

// Renders a JSON value as text: strings as they are and integers that fit in int64 in decimal. Any
// other value (bool, double, object, array, null) becomes "", so callers comparing against it
// treat such a value as absent.
std::string text(const rapidjson::Value& value) {
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    return {};
}

// The numbers after a "Name:" label of /proc/<pid>/status.
std::vector<unsigned long> numbers(const std::string& text) {
    // Reads whitespace-separated unsigned numbers until the first token that does not parse. For
    // example "\t1000\t1000\t1000\t1000" gives four values, and an empty string gives an empty
    // vector.
    std::vector<unsigned long> values;
    std::istringstream in(text);
    for (unsigned long value; in >> value;)
        values.push_back(value);
    return values;
}

// The value of `key` in a record of "key=value" lines, "" when missing.
std::string recordField(const std::string& record, const std::string& key) {
    std::istringstream lines(record);
    // The match is anchored at the line start with the "=" included, so key "uid" never matches a
    // line such as "uidx=5". The first matching line wins.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// key is the bracketed section name seen last before the InstallDir line, or "" when that line
// comes before any section header.
struct RecordedInstall {
    std::string key;
    std::string folder;
};

// The last "InstallDir" in the user's registry store, and the key (section) that holds it.
RecordedInstall recordedInstall(const fs::path& home) {
    std::istringstream registry(readFile(home / ".config/orvelle-registry/HKEY_CURRENT_USER.ini"));
    RecordedInstall found;
    std::string section;
    // Each "[...]" line replaces the current section, and each InstallDir line overwrites found.
    // The last InstallDir in the file therefore wins, together with the section it appears under.
    for (std::string line; std::getline(registry, line);) {
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (line.rfind("InstallDir=", 0) == 0)
            found = {section, line.substr(11)};
    }
    // When no InstallDir line is read, both fields come back empty.
    return found;
}

}  // namespace

// Prefixes "/" to the file of the edition whose entry matches. An entry that matches no edition,
// including "", yields "".
std::string MainJob::packagePath(const std::string& entry) const {
    for (const EditionPackage& edition : kEditionPackages) {
        if (entry == edition.entry)
            return std::string("/") + edition.file;
    }
    return {};
}

// Walks the arrivals log in order and returns the entry of the first edition whose served path
// equals a recorded request path. Lines that fail to parse, are not objects or lack "path" are
// skipped. The result "" means no edition package was asked for.
std::string MainJob::requestedPackage() const {
    for (const std::string& line : services_->readLines("arrivals.jsonl")) {
        rapidjson::Document arrival;
        arrival.Parse(line.c_str(), line.size());
        if (arrival.HasParseError() || !arrival.IsObject() || !arrival.HasMember("path"))
            continue;
        const std::string path = text(arrival["path"]);
        for (const EditionPackage& edition : kEditionPackages) {
            if (path == packagePath(edition.entry))
                return edition.entry;
        }
    }
    return {};
}

// Each line of the collection log is one batch, a JSON array of events. Lines that are not arrays
// and items without "eventKey" are skipped. Events come back in log order across batches, and
// property values pass through text().
std::vector<ReceivedEvent> MainJob::events() const {
    std::vector<ReceivedEvent> events;
    for (const std::string& line : services_->readLines("collection.jsonl")) {
        rapidjson::Document batch;
        batch.Parse(line.c_str(), line.size());
        if (batch.HasParseError() || !batch.IsArray())
            continue;
        for (const auto& event : batch.GetArray()) {
            if (!event.IsObject() || !event.HasMember("eventKey"))
                continue;
            ReceivedEvent received{text(event["eventKey"]), {}};
            if (event.HasMember("properties") && event["properties"].IsObject()) {
                for (const auto& member : event["properties"].GetObject())
                    received.members[member.name.GetString()] = text(member.value);
            }
            events.push_back(std::move(received));
        }
    }
    return events;
}

// Each poll re-reads and re-parses the whole collection log. The search runs before the deadline
// test, so a zero timeout still looks once.
bool MainJob::waitForEvent(const std::string& key, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const ReceivedEvent& event : events()) {
            if (event.key == key)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

std::string MainJob::installFolder() const {
    // Each call re-reads the registry file. installFolder and installKey called one after the
    // other can therefore see different contents if the file changes between them.
    return recordedInstall(home_).folder;
}

std::string MainJob::installKey() const {
    return recordedInstall(home_).key;
}

std::string MainJob::playerRecord() const {
    const std::string folder = installFolder();
    // With no recorded install folder, this returns "" without reading any file.
    return folder.empty() ? "" : readFile(fs::path(folder) / "vurezeda.record");
}

std::optional<ProcessCredentials> MainJob::playerProcess() const {
    // Finds a running process whose executable path equals <folder>/vurezeda, then takes its
    // credentials from /proc/<pid>/status.
    const std::string folder = resolved(installFolder());
    if (folder.empty())
        return std::nullopt;
    const std::string player = folder + "/vurezeda";
    const auto found = processesRunning([&](const std::string& exe) { return exe == player; });
    if (found.empty())
        return std::nullopt;
    ProcessCredentials process;
    // When several processes match, only the first one listed is inspected.
    process.pid = found.front();
    std::istringstream status(readFile("/proc/" + std::to_string(process.pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        // Status lines look like "Label:\tvalues". A line without a colon gets the whole line as
        // its label and an empty value.
        const auto colon = line.find(':');
        const std::string label = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (label == "Uid")
            process.uids = numbers(value);
        else if (label == "Gid")
            process.gids = numbers(value);
        else if (label == "Groups")
            process.groups = numbers(value);
        else if (label == "CapEff")
            std::istringstream(value) >> process.effectiveCaps;
        else if (label == "CapPrm")
            std::istringstream(value) >> process.permittedCaps;
    }
    // Without any Uid numbers the credentials count as unreadable, and nothing is returned.
    if (process.uids.empty())
        return std::nullopt;
    return process;
}

std::string MainJob::consoleRecord() const {
    const std::string folder = installFolder();
    return folder.empty() ? "" : readFile(fs::path(folder) / "qvconsole.record");
}

bool MainJob::waitForPlayer(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Waits until the player record has content, polling every kPoll. It resolves the install
    // folder again on each round.
    while (playerRecord().empty()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool MainJob::playerAlive() const {
    const std::string folder = installFolder();
    if (folder.empty())
        return false;
    // This function builds the expected path with weakly_canonical, while playerProcess uses
    // resolved(). The two can match different spellings of the same path.
    const std::string player = fs::weakly_canonical(fs::path(folder) / "vurezeda").string();
    for (const pid_t pid : processesRunning([&](const std::string& exe) { return exe == player; })) {
        // The state follows the parenthesised program name: "pid (name) S ...".
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // rfind finds the last ')' so that a program name containing parentheses does not shift
        // the state field. For "123 (vurezeda) S 1": close is 13, stat[15] is 'S', and the process
        // counts as alive. A 'Z' (zombie) does not count.
        const auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z')
            return true;
    }
    return false;
}

// A size lookup failure or an unrequested package gives false.
bool MainJob::packageServedWhole() const {
    const std::string path = packagePath(requestedPackage());
    std::error_code error;
    const std::uintmax_t size =
        fs::file_size(services_->filesFolder() / fs::path(path).relative_path(), error);
    if (path.empty() || error)
        return false;
    std::vector<std::pair<std::uintmax_t, std::uintmax_t>> spans;
    for (const std::string& line : services_->readLines("deliveries.jsonl")) {
        rapidjson::Document delivery;
        delivery.Parse(line.c_str(), line.size());
        // A delivery is skipped when it lacks a field, has a field of another JSON type, or names
        // a different path.
        if (delivery.HasParseError() || !delivery.IsObject() || !delivery.HasMember("path") ||
            !delivery.HasMember("status") || !delivery.HasMember("first") || !delivery.HasMember("sent") ||
            text(delivery["path"]) != path || !delivery["status"].IsInt() || !delivery["first"].IsUint64() ||
            !delivery["sent"].IsUint64())
            continue;
        const int status = delivery["status"].GetInt();
        if (status == 200 || status == 206)
            spans.emplace_back(delivery["first"].GetUint64(),
                               delivery["first"].GetUint64() + delivery["sent"].GetUint64());
    }
    // Spans are sorted by start and merged from byte 0, and the first gap stops the merge. With
    // size 100: spans [0,60) and [50,100) cover 100 and give true. Spans [0,40) and [50,100) stop
    // at 40 and give false.
    std::sort(spans.begin(), spans.end());
    std::uintmax_t covered = 0;
    for (const auto& [first, end] : spans) {
        if (first > covered)
            break;
        covered = std::max(covered, end);
    }
    return covered >= size;
}

std::map<std::string, std::string> MainJob::launchers() const {
    std::map<std::string, std::string> found;
    std::error_code error;
    // A missing or unreadable Desktop folder sets error and leaves the iterator empty, so the
    // result is an empty map. Launchers are keyed by file name, so they come back in name order.
    for (const auto& entry : fs::directory_iterator(home_ / "Desktop", error)) {
        if (entry.path().extension() == ".desktop")
            found[entry.path().filename().string()] = readFile(entry.path());
    }
    return found;
}

std::vector<std::string> MainJob::openedUrls() const {
    std::vector<std::string> urls;
    std::istringstream lines(readFile(home_ / "opened-urls"));
    // Gives one entry per line, blank lines included. A final newline adds no empty entry.
    for (std::string line; std::getline(lines, line);)
        urls.push_back(line);
    return urls;
}

std::string MainJob::programOutput() const {
    return readFile(folder_ / "program.out");
}

std::string MainJob::programLog() const {
    return readFile(home_ / ".local/share/downloader/downloader.log");
}

bool MainJob::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Each poll reads the whole log and searches it for the text as a substring.
    while (programLog().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string describeRun(const MainJob& job) {
    std::ostringstream out;
    out << "events received by the collection service:\n";
    for (const ReceivedEvent& event : job.events()) {
        out << "  " << event.key;
        for (const auto& [name, value] : event.members) {
            // These five property names are left out of the summary. Every other property is
            // printed as name="value", in name order.
            if (name != "mnq_version" && name != "downloader_version" && name != "mnq_mac" &&
                name != "device_id" && name != "openid")
                out << " " << name << "=\"" << value << "\"";
        }
        out << "\n";
    }
    const std::string folder = job.installFolder();
    out << "installed folder: " << (folder.empty() ? "(none)" : folder) << "\n";
    std::error_code error;
    if (!folder.empty()) {
        // Entries are listed in the directory iterator's order, and an unreadable folder lists
        // nothing.
        for (const auto& entry : fs::directory_iterator(folder, error))
            out << "  " << entry.path().filename().string() << "\n";
    }
    std::istringstream record(job.playerRecord());
    std::string line;
    // Only the first line of the record is checked for "args="; otherwise the summary says "(not
    // started)".
    std::getline(record, line);
    out << "player argument line: "
        << (line.rfind("args=", 0) == 0 ? "\"" + line.substr(5) + "\"" : "(not started)") << "\n";
    // uid, gid and home come from "key=value" lines of the player record. The record is read again
    // for each field.
    if (const std::string uid = recordField(job.playerRecord(), "uid"); !uid.empty())
        out << "player process: uid=" << uid << " gid=" << recordField(job.playerRecord(), "gid")
            << " home=" << recordField(job.playerRecord(), "home") << "\n";
    out << "desktop launchers:" << (job.launchers().empty() ? " (none)" : "") << "\n";
    for (const auto& [name, content] : job.launchers())
        out << "  " << name << "\n" << content;
    return out.str();
}

}  // namespace standin
