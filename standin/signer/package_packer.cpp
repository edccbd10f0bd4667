/*
 * Builds the unsigned package by writing to one output descriptor, in order: the installer's
 * bytes, then a libarchive ustar archive of the payload folder's regular files plus an optional
 * install-key entry, then the trailer. The trailer goes either right after the archive or at the
 * end of the padded size. The payload's offset is the installer's size, and its size is measured
 * from the descriptor's position once the archive is closed, which works because everything before
 * the trailer is written sequentially. If anything fails, packPackage deletes the partial output.
 */
#include "standin/signer/package_packer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "standin/programs/package_payload.h"
#include "standin/signer/package_layout.h"
#include "utility/unique_fd.h"

namespace standin {
namespace {

// Deleters that let unique_ptr free libarchive's objects on every return path.
struct ArchiveFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Always returns false, so callers can write "return fail(...)"; the reason is dropped when why is
// null.
bool fail(std::string* why, const std::string& reason) {
    if (why != nullptr)
        *why = reason;
    return false;
}

// Must be called right after the failing system call, before anything else can change errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The regular files directly in `folder`, by name.
std::optional<std::vector<std::filesystem::path>> payloadFiles(const std::string& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.symlink_status(error).type() == std::filesystem::file_type::regular)
            files.push_back(entry.path());
    }
    if (error)
        return std::nullopt;
    std::sort(files.begin(), files.end());
    return files;
}

bool addEntry(archive* writer, archive_entry* entry, const std::string& name, std::string* why) {
    if (archive_write_header(writer, entry) != ARCHIVE_OK)
        return fail(why, "cannot add " + name + ": " + archive_error_string(writer));
    return true;
}

// Adds an in-memory text as a regular archive entry with mode 0644; the size is set before the
// header is written, as ustar requires.
bool addText(archive* writer, const char* name, const std::string& text, std::string* why) {
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name);
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(text.size()));
    if (!addEntry(writer, entry.get(), name, why))
        return false;
    if (archive_write_data(writer, text.data(), text.size()) != static_cast<la_ssize_t>(text.size()))
        return fail(why, std::string("cannot write the payload: ") + archive_error_string(writer));
    return true;
}

// The entry takes its mode bits, size and mtime from the open file. Its name is the bare file
// name, so the archive is flat. Exactly st_size bytes are copied, chunk by chunk, by offset. If
// the file ends early, got <= 0 makes this fail instead of writing less data than the header
// promised.
bool addFile(archive* writer, const std::filesystem::path& file, std::string* why) {
    const utility::UniqueFd in = utility::openRegularFile(file.string(), O_RDONLY);
    struct stat info {};
    if (!in || ::fstat(in.get(), &info) != 0)
        return fail(why, systemError("cannot read " + file.string()));
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), file.filename().c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), info.st_mode & 0777);
    archive_entry_set_size(entry.get(), info.st_size);
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    if (!addEntry(writer, entry.get(), file.string(), why))
        return false;
    // A reusable copy buffer of 1 << 20 = 1,048,576 bytes.
    std::vector<char> buffer(1 << 20);
    for (off_t done = 0; done < info.st_size;) {
        const ssize_t got = utility::preadFull(in.get(), buffer.data(), buffer.size(), done);
        if (got <= 0)
            return fail(why, "cannot read " + file.string());
        if (archive_write_data(writer, buffer.data(), static_cast<size_t>(got)) != got)
            return fail(why, std::string("cannot write the payload: ") + archive_error_string(writer));
        done += got;
    }
    return true;
}

// Appends the ustar archive of `files`, and of the install key when given, at the position of `out`.
bool writePayload(int out, const std::vector<std::filesystem::path>& files, const std::string& installKey,
                  std::string* why) {
    // Setting the bytes in the last block to 1 stops libarchive from padding the final block out
    // to a full record. The descriptor's position after close then marks exactly where the archive
    // ends. The archive is written at the descriptor's current position, which is just after the
    // installer.
    const std::unique_ptr<archive, ArchiveFree> writer(archive_write_new());
    if (!writer || archive_write_set_format_ustar(writer.get()) != ARCHIVE_OK ||
        archive_write_add_filter_none(writer.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK ||
        archive_write_open_fd(writer.get(), out) != ARCHIVE_OK)
        return fail(why, "cannot start the payload archive");
    for (const auto& file : files) {
        if (!addFile(writer.get(), file, why))
            return false;
    }
    // The install-key entry is added only for a non-empty key, and always after the payload files.
    if (!installKey.empty() && !addText(writer.get(), kInstallKeyEntry, installKey, why))
        return false;
    // Closing writes the end-of-archive blocks; it must succeed before the caller reads the
    // position to measure the payload.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(why, std::string("cannot finish the payload: ") + archive_error_string(writer.get()));
    return true;
}

bool writePackage(const PackOptions& options, int out, std::string* why) {
    const utility::UniqueFd installer = utility::openRegularFile(options.installer, O_RDONLY);
    struct stat info {};
    if (!installer || ::fstat(installer.get(), &info) != 0)
        return fail(why, systemError("cannot read the installer " + options.installer));
    const auto files = payloadFiles(options.payloadDir);
    if (!files)
        return fail(why, "cannot list the payload folder " + options.payloadDir);
    // The output was just truncated, so the installer's bytes start at offset 0 of the package.
    if (utility::copyFull(installer.get(), 0, out, static_cast<unsigned long long>(info.st_size)) !=
        info.st_size)
        return fail(why, systemError("cannot copy the installer"));
    const auto payloadOffset = static_cast<std::uint64_t>(info.st_size);
    if (!writePayload(out, *files, options.installKey, why))
        return false;
    const off_t payloadEnd = ::lseek(out, 0, SEEK_CUR);
    if (payloadEnd < 0)
        return fail(why, systemError("cannot measure the payload"));
    // For example, a 1000-byte installer and an archive ending at 5120 give offset 1000 and size
    // 4120.
    const std::string trailer = composePackageTrailer({payloadOffset, payloadEnd - payloadOffset});
    std::uint64_t trailerAt = static_cast<std::uint64_t>(payloadEnd);
    if (options.padTo) {
        // For example, with the archive ending at 5120, a pad-to of 8192 puts the trailer at 8168
        // and the file is 8192 bytes long. A pad-to of 5140 is below 5144 and fails.
        if (*options.padTo < trailerAt + trailer.size())
            return fail(why,
                        "the package is larger than --pad-to: " + std::to_string(trailerAt + trailer.size()));
        trailerAt = *options.padTo - trailer.size();
    }
    // The padding is a hole: it reads as zeros and costs no disk.
    if (::ftruncate(out, static_cast<off_t>(trailerAt)) != 0 ||
        !utility::pwriteFull(out, trailer.data(), trailer.size(), static_cast<off_t>(trailerAt)))
        return fail(why, systemError("cannot write the package trailer"));
    return true;
}

}  // namespace

bool packPackage(const PackOptions& options, std::string* why) {
    // Mode 0755 because the package starts with a program; O_TRUNC replaces any earlier package at
    // that path.
    const utility::UniqueFd out = utility::openRegularFile(options.out, O_WRONLY | O_CREAT | O_TRUNC, 0755);
    if (!out)
        return fail(why, systemError("cannot create " + options.out));
    if (writePackage(options, out.get(), why))
        return true;
    ::unlink(options.out.c_str());
    return false;
}

}  // namespace standin
