/*
 * Builds the packed log by gathering the log files that exist and then writing each one's header
 * and tail into one file. existingLogSources supplies the list that writePackedLog walks, calling
 * copyTail for each source. A source that cannot be opened or sought is skipped quietly, while a
 * failed write fails the whole packed log. Writes go through an AtomicFile that is committed only
 * when every write succeeded. packedLogName gives the timestamped file name the caller writes to.
 */
#include "report/upload/packed_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "base/log/log.h"
#include "utility/atomic_file.h"
#include "utility/own_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace report {
namespace {

constexpr const char* kTag = "uploadLogFile";

// Appends the last `tailBytes` of `source`, as large as the file was when opened. False only when the
// packed log could not be written.
bool copyTail(utility::AtomicFile& out, const LogSource& source) {
    // A log folder is the user's to write: a link or a foreign file there is never read.
    const utility::FileStream in = utility::openOwnFileStream(source.path);
    struct stat status {};
    if (!in || fstat(fileno(in.get()), &status) != 0) {
        LOGT(kTag, "cant open file %s", source.path.c_str());
        // An unreadable source is not an error: its header line stays in the packed log and the
        // next source follows.
        return true;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The start is clamped at 0, so a file shorter than its tail is copied whole. For example, a
    // 0x10000-byte file with tailBytes 0xC000 starts at 0x4000.
    const std::uint64_t start = size > source.tailBytes ? size - source.tailBytes : 0;
    if (fseeko(in.get(), static_cast<off_t>(start), SEEK_SET) != 0) {
        LOGT(kTag, "cant open file %s", source.path.c_str());
        return true;
    }
    char buffer[16384];
    // Copies only up to the size seen by fstat, so bytes appended later are not taken. If the file
    // shrinks, fread returns 0 and the copy ends early without failing.
    for (std::uint64_t left = size - start; left > 0;) {
        const std::size_t wanted = left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer;
        const std::size_t got = std::fread(buffer, 1, wanted, in.get());
        if (got == 0)
            break;
        if (!out.write(buffer, got))
            return false;
        left -= got;
    }
    return true;
}

}  // namespace

std::vector<LogSource> existingLogSources(const std::string& appDataDir) {
    const LogSource all[] = {
        {appDataDir + "downloader/downloader.log", 0xC000},
        {appDataDir + "orvelle9/log/qvinstall.log", 0xC000},
        {appDataDir + "orvelle9/log/qvrepairer.log", 0x4000},
    };
    std::vector<LogSource> existing;
    for (const LogSource& source : all) {
        if (utility::ufile::exists(source.path))
            existing.push_back(source);
    }
    return existing;
}

std::string packedLogName(const std::tm& localTime) {
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets. The 64-byte buffer holds the
    // fixed-width name with room to spare.
    std::snprintf(name, sizeof name, "downloader_log_%4d-%02d-%02d_%02d_%02d_%02d.log",
                  localTime.tm_year + 1900, localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour,
                  localTime.tm_min, localTime.tm_sec);
    return name;
}

bool writePackedLog(const std::string& packedPath, const std::vector<LogSource>& sources) {
    utility::AtomicFile out;
    if (!out.open(packedPath, 0600)) {
        LOGT(kTag, "cant open file %s", packedPath.c_str());
        return false;
    }
    bool written = true;
    for (const LogSource& source : sources) {
        const std::string name = utility::utf8ToAnsi(utility::ufile::getBaseName(source.path, true));
        // Once any write has failed, the && chain skips every later header and copyTail, yet the
        // loop still runs to its end.
        written = written && out.write("==================== " + name + " ====================\r\n\n");
        written = written && copyTail(out, source);
    }
    // commit is reached only when every write succeeded, so this path never commits a partly
    // written packed log.
    if (!written || !out.commit(false)) {
        LOGT(kTag, "cant write file %s", packedPath.c_str());
        return false;
    }
    return true;
}

}  // namespace report
