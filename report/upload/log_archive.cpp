/*
 * Zips one file through minizip with its I/O redirected to an AtomicFile's descriptor. The
 * callbacks ignore minizip's path and stream handles and act on the int that opaque points to, so
 * the archive is published only by commit() after zipClose has written it out completely.
 */
#include "report/upload/log_archive.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "utility/atomic_file.h"
#include "utility/own_file.h"
#include "utility/text_convert.h"
#include "utility/ufile.h"

namespace report {
namespace {

// The archive goes to an open descriptor (the atomic file's) instead of a path minizip would open itself.
int& descriptorOf(voidpf opaque) {
    // opaque is the address of the local fd in zipSingleFile, which lives until the archive is
    // closed.
    return *static_cast<int*>(opaque);
}

voidpf ZCALLBACK openDescriptor(voidpf opaque, const void*, int) {
    // The path is ignored, and opaque itself becomes the stream handle.
    return opaque;
}

uLong ZCALLBACK readDescriptor(voidpf opaque, voidpf, void* buffer, uLong size) {
    const ssize_t got = utility::readFull(descriptorOf(opaque), buffer, size);
    return got < 0 ? 0 : static_cast<uLong>(got);
}

uLong ZCALLBACK writeDescriptor(voidpf opaque, voidpf, const void* buffer, uLong size) {
    // All or nothing: a short count is returned as 0.
    return utility::writeFull(descriptorOf(opaque), buffer, size) ? size : 0;
}

ZPOS64_T ZCALLBACK tellDescriptor(voidpf opaque, voidpf) {
    const off_t at = ::lseek(descriptorOf(opaque), 0, SEEK_CUR);
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK seekDescriptor(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    return ::lseek(descriptorOf(opaque), static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

// The atomic file keeps the descriptor.
int ZCALLBACK closeDescriptor(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK descriptorError(voidpf, voidpf) {
    // Always reports no pending error; failures show up through the other callbacks' return
    // values.
    return 0;
}

zip_fileinfo entryInfo(const struct stat& status) {
    std::tm utc{};
    // Uses the access time, broken down in UTC.
    gmtime_r(&status.st_atime, &utc);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(utc.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(utc.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(utc.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(utc.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(utc.tm_mon);
    // tm_mon stays 0-based, while tm_year counts from 1900, so 1900 is added to give the calendar
    // year.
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
    // Stops at end of file, on a read error, or after the first failed write.
    for (std::size_t got; written && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        written = zipWriteInFileInZip(archive, buffer, static_cast<unsigned>(got)) == ZIP_OK;
    // fread returns 0 both at end of file and on an error, and ferror tells the two apart.
    written = written && !std::ferror(in);
    // The entry is closed even after a failure, so the archive itself can still be closed.
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

}  // namespace

bool zipSingleFile(const std::string& filePath, const std::string& archivePath) {
    const utility::FileStream in = utility::openOwnFileStream(filePath);
    struct stat status {};
    if (!in || fstat(fileno(in.get()), &status) != 0)
        return false;
    utility::AtomicFile out;
    if (!out.open(archivePath, 0600))
        return false;
    int fd = out.fd();
    zlib_filefunc64_def io{openDescriptor, readDescriptor,  writeDescriptor, tellDescriptor,
                           seekDescriptor, closeDescriptor, descriptorError, &fd};
    // The path only reaches openDescriptor, which ignores it.
    zipFile archive = zipOpen2_64(archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (!archive)
        return false;
    const std::string entryName = utility::utf8ToAnsi(utility::ufile::getBaseName(filePath, true));
    const bool written = writeEntry(archive, in.get(), entryName, entryInfo(status));
    // zipClose writes the central directory before commit publishes the file, and commit runs only
    // when every step has succeeded.
    return zipClose(archive, nullptr) == ZIP_OK && written && out.commit();
}

}  // namespace report
