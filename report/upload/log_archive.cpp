#include "report/upload/log_archive.h"

#include <minizip/zip.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace report {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

zip_fileinfo entryInfo(const struct stat& status) {
    std::tm utc{};
    gmtime_r(&status.st_atime, &utc);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(utc.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(utc.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(utc.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(utc.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(utc.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(utc.tm_year + 1900);
    return info;
}

bool writeEntry(zipFile archive, std::FILE* in, const std::string& entryName, const zip_fileinfo& info) {
    // No zip64 extension: it would add an extra field, and a packed log is far below 4 GiB.
    if (zipOpenNewFileInZip64(archive, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
        return false;
    }
    bool written = true;
    char buffer[16384];
    for (std::size_t got; written && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        written = zipWriteInFileInZip(archive, buffer, static_cast<unsigned>(got)) == ZIP_OK;
    written = written && !std::ferror(in);
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

}  // namespace

bool zipSingleFile(const std::string& filePath, const std::string& archivePath) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(filePath.c_str(), "rb"));
    struct stat status {};
    if (!in || fstat(fileno(in.get()), &status) != 0)
        return false;
    zipFile archive = zipOpen64(archivePath.c_str(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    const std::string entryName = utility::utf8ToAnsi(utility::ufile::getBaseName(filePath, true));
    const bool written = writeEntry(archive, in.get(), entryName, entryInfo(status));
    if (zipClose(archive, nullptr) != ZIP_OK || !written) {
        utility::ufile::removeFile(archivePath);
        return false;
    }
    return true;
}

}  // namespace report
