/*
 * Unpacks a 7z archive held in memory into a map from entry path to file bytes, using libarchive.
 * extractSkinArchive walks the entry headers in order and skips entries that are not regular
 * files. For each file, readEntryData copies the data blocks into a buffer capped at
 * kMaxEntrySize. The first header or data failure ends the walk, and the entries read before it
 * are kept.
 */
#include "ui/resources/skin_archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "base/log/log.h"

namespace ui::resources {
namespace {

// No skin file comes near this; a damaged header claiming more must not make us allocate it.
constexpr size_t kMaxEntrySize = 64u << 20;

// Lets the unique_ptr free the libarchive reader on every return path.
struct ArchiveCloser {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

// Reads the current entry's data; false when the reader reports any fault (a CRC mismatch among them).
bool readEntryData(archive* handle, std::vector<std::uint8_t>& data) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(handle, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return true;
        }
        // Rejects a failed read and any block that would end past the cap. Comparing size with
        // kMaxEntrySize minus offset keeps offset plus size from overflowing.
        if (status != ARCHIVE_OK || offset < 0 || static_cast<size_t>(offset) > kMaxEntrySize ||
            size > kMaxEntrySize - static_cast<size_t>(offset)) {
            return false;
        }
        const auto end = static_cast<size_t>(offset) + size;
        if (data.size() < end) {
            // Each block carries its own offset, so the buffer grows to that block's end and
            // resize zero-fills any gap before it; for example, offset 4096 with size 100 grows it
            // to 4196.
            data.resize(end);
        }
        std::copy_n(static_cast<const std::uint8_t*>(block), size, data.begin() + offset);
    }
}

}  // namespace

SkinFileTable extractSkinArchive(std::span<const std::uint8_t> archiveBytes) {
    SkinFileTable table;
    if (archiveBytes.empty()) {
        return table;
    }
    std::unique_ptr<archive, ArchiveCloser> handle(archive_read_new());
    archive_read_support_format_7zip(handle.get());
    archive_read_support_filter_none(handle.get());
    if (archive_read_open_memory(handle.get(), archiveBytes.data(), archiveBytes.size()) != ARCHIVE_OK) {
        LOGP("skin archive open error: %s", archive_error_string(handle.get()));
        return table;
    }
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(handle.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status != ARCHIVE_OK) {
            LOGP("skin archive header error: %s", archive_error_string(handle.get()));
            break;
        }
        if (archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        const char* name = archive_entry_pathname(entry);
        std::vector<std::uint8_t> data;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            archive_entry_size(entry) <= static_cast<la_int64_t>(kMaxEntrySize)) {
            data.reserve(static_cast<size_t>(archive_entry_size(entry)));
        }
        if (name == nullptr || !readEntryData(handle.get(), data)) {
            LOGP("skin archive entry error: %s, %s", name ? name : "", archive_error_string(handle.get()));
            break;
        }
        // If a path repeats, the first entry's data is kept, because emplace does not replace an
        // existing key.
        table.emplace(name, std::move(data));
    }
    return table;
}

}  // namespace ui::resources
