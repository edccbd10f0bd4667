/*
 * Opens an archive with minizip, reads the central-directory totals and the first entry's header,
 * then inflates that entry into memory. Only the first entry's bytes are read; the other entries
 * only add to the count in entries. If the archive can't be opened, the default ZipContent comes
 * back with readable false.
 */
#include "tests/upload/zip_reader.h"

#include <minizip/unzip.h>

ZipContent readZip(const std::filesystem::path& archive) {
    ZipContent content;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip)
        return content;
    unz_global_info64 global{};
    unz_file_info64 info{};
    char name[256] = {};
    // The calls run in order and stop at the first failure, so no field of content is filled from
    // a half-read header.
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && unzGoToFirstFile(zip) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        content.entries = static_cast<unsigned long>(global.number_entry);
        content.archiveCommentBytes = global.size_comment;
        content.entryName = name;
        content.compressionMethod = static_cast<int>(info.compression_method);
        content.extraFieldBytes = info.size_file_extra;
        content.entryCommentBytes = info.size_file_comment;
        content.entryDate.tm_year = static_cast<int>(info.tmu_date.tm_year);
        content.entryDate.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
        content.entryDate.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
        content.entryDate.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
        content.entryDate.tm_min = static_cast<int>(info.tmu_date.tm_min);
        content.entryDate.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
        char buffer[8192];
        int got = 0;
        // unzReadCurrentFile returns the bytes read, 0 at the end and a negative code on error, so
        // a negative got ends the loop and leaves readable false.
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            content.data.append(buffer, static_cast<std::size_t>(got));
        // A CRC mismatch shows up when the entry is closed.
        content.readable = got == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    }
    unzClose(zip);
    return content;
}
