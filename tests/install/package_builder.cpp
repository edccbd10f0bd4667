/*
 * Builds the test installer package from three parts placed one after another. First come the
 * installer program's bytes, then a ustar archive of the five player programs built in memory with
 * libarchive, then zero padding to a 512-byte boundary. The package ends with
 * standin::kPayloadMagic and two big-endian 64-bit numbers: where the archive starts and how long
 * it is. Every input file is read with a 64 MiB cap, and the package is written atomically with
 * mode 0755.
 */
#include "tests/install/package_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <vector>

#include "standin/programs/package_payload.h"
#include "utility/atomic_file.h"
#include "utility/file_read.h"

namespace install_test {
namespace {

constexpr size_t kMaxProgram = 64 * 1024 * 1024;
const char* const kPrograms[] = {"vurezeda", "qvconsole", "qvmultiplayer", "qvmultiplayerex", "bugreport"};

// Always writes 8 bytes, most significant first: 0x0102 becomes six zero bytes, then 0x01 and
// 0x02.
void appendBigEndian(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// libarchive writes into tar's preallocated buffer, so total must cover every header and block
// padding. It allows 64 KiB plus 1 KiB per file on top of the file sizes, and tar is cut to the
// bytes used. Any unreadable program fails the build before the writer is created.
bool tarOfPrograms(std::string& tar) {
    std::vector<std::string> contents;
    size_t total = 64 * 1024;
    for (const char* name : kPrograms) {
        utility::FileRead program = utility::readFileCapped(playerProgramsFolder() + "/" + name, kMaxProgram);
        if (!program.ok())
            return false;
        contents.push_back(std::move(program.bytes));
        total += contents.back().size() + 1024;
    }
    archive* writer = archive_write_new();
    archive_write_set_format_ustar(writer);
    tar.assign(total, '\0');
    size_t used = 0;
    bool ok = archive_write_open_memory(writer, tar.data(), tar.size(), &used) == ARCHIVE_OK;
    for (size_t i = 0; ok && i < contents.size(); ++i) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, kPrograms[i]);
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_size(entry, static_cast<la_int64_t>(contents[i].size()));
        ok = archive_write_header(writer, entry) == ARCHIVE_OK &&
             archive_write_data(writer, contents[i].data(), contents[i].size()) ==
                 static_cast<la_ssize_t>(contents[i].size());
        archive_entry_free(entry);
    }
    // Close is evaluated first, so it still runs after a failed entry, and its result is combined
    // with earlier failures.
    ok = archive_write_close(writer) == ARCHIVE_OK && ok;
    archive_write_free(writer);
    tar.resize(used);
    return ok;
}

}  // namespace

std::string playerProgramsFolder() {
    return MIRELO_STANDIN_PLAYER_DIR;
}

bool buildPackage(const std::string& path) {
    utility::FileRead installer = utility::readFileCapped(MIRELO_STANDIN_INSTALLER_PATH, kMaxProgram);
    std::string tar;
    if (!installer.ok() || !tarOfPrograms(tar))
        return false;
    std::string package = std::move(installer.bytes);
    // The archive starts right after the installer bytes, so the installer's size is its offset.
    const std::uint64_t offset = package.size();
    package += tar;
    package.append(512 - package.size() % 512, '\0');
    package += standin::kPayloadMagic;
    // The padding is 1 to 512 bytes long: a package already on a 512-byte boundary still gains a
    // full block of zeros before the trailer.
    appendBigEndian(package, offset);
    appendBigEndian(package, tar.size());
    return utility::writeFileAtomically(path, package, 0755);
}

}  // namespace install_test
