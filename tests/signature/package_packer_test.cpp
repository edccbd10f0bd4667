/*
 * Checks packPackage against a payload folder built for each case. The package must hold the
 * installer bytes, then a ustar payload with the folder's top-level regular files and, when given,
 * an install key entry. Zero padding follows, up to an optional fixed size, and then a trailer
 * that locates the payload; the result must be executable by its owner. untar reads the payload
 * back with libarchive so the test checks real archive contents, not bytes.
 */
#include "standin/signer/package_packer.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "standin/programs/package_payload.h"
#include "standin/services/harness/temp_folder.h"
#include "standin/signer/package_layout.h"
#include "utility/unique_fd.h"

namespace {

// The files of a ustar archive held in memory, by name.
std::map<std::string, std::string> untar(const std::string& bytes) {
    std::map<std::string, std::string> files;
    archive* reader = archive_read_new();
    archive_read_support_format_tar(reader);
    archive_entry* entry = nullptr;
    // If libarchive cannot open the bytes the map stays empty and the comparison with the expected
    // files fails.
    if (archive_read_open_memory(reader, bytes.data(), bytes.size()) == ARCHIVE_OK) {
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            // The buffer is sized from the entry's header, and a later entry with the same name
            // would replace an earlier one in the map.
            std::string data(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
            archive_read_data(reader, data.data(), data.size());
            files[archive_entry_pathname(entry)] = data;
        }
    }
    // The reader is freed on both paths, opened or not.
    archive_read_free(reader);
    return files;
}

struct PackCase {
    std::string name;
    // No value means the package ends right after the trailer; an empty installKey means no key
    // entry is expected.
    std::optional<std::uint64_t> padTo;
    bool packs;
    std::string installKey = "";
};

void PrintTo(const PackCase& c, std::ostream* out) {
    *out << c.name;
}

class PackagePackerTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackagePackerTest, LaysOutProgramPayloadPaddingAndTrailer) {
    const PackCase& c = GetParam();
    standin::TempFolder folder;
    // The program bytes must open the package unchanged, and its size fixes where the payload
    // starts.
    const std::string program(3000, '\x7f');
    const std::string installer = folder.write("installer", program);
    // 70000 bytes spans many 512-byte tar blocks, so the payload is more than a single header and
    // block.
    const std::string big(70000, 'b');
    folder.write("payload/a.txt", "first");
    folder.write("payload/big.bin", big);
    // Only the folder's own regular files go in.
    folder.write("payload/sub/skipped.txt", "no");
    // The symlink, like the subfolder, must be left out of the payload.
    std::filesystem::create_symlink(installer, folder.file("payload/link"));
    const std::string out = folder.file("package.run");

    std::string why;
    const bool packed =
        standin::packPackage({installer, folder.file("payload"), c.padTo, out, c.installKey}, &why);

    ASSERT_EQ(packed, c.packs) << why;
    if (!packed) {
        // A failed pack must leave no partial output behind.
        EXPECT_FALSE(std::filesystem::exists(out));
        return;
    }
    const std::string bytes = standin::readFile(out);
    const utility::UniqueFd fd = utility::openRegularFile(out, O_RDONLY);
    const auto trailer = standin::readPackageTrailer(fd.get(), bytes.size());
    ASSERT_TRUE(trailer);
    EXPECT_EQ(bytes.substr(0, program.size()), program);
    EXPECT_EQ(trailer->payloadOffset, program.size());
    const std::size_t payloadEnd = trailer->payloadOffset + trailer->payloadSize;
    std::map<std::string, std::string> payload{{"a.txt", "first"}, {"big.bin", big}};
    if (!c.installKey.empty())
        payload[standin::kInstallKeyEntry] = c.installKey;
    EXPECT_EQ(untar(bytes.substr(trailer->payloadOffset, trailer->payloadSize)), payload);
    // With padTo set the file is exactly that size; 4096 is below 3000 program bytes plus a
    // 70000-byte payload, which is why that case must fail.
    EXPECT_EQ(bytes.size(), c.padTo.value_or(payloadEnd + standin::kPackageTrailerSize));
    // The gap between payload end and trailer must be all zeros; it is empty when unpadded.
    const std::size_t padding = bytes.size() - standin::kPackageTrailerSize - payloadEnd;
    EXPECT_EQ(bytes.substr(payloadEnd, padding), std::string(padding, '\0'));
    EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackagePackerTest,
                         ::testing::Values(PackCase{"Unpadded", std::nullopt, true},
                                           PackCase{"PaddedToOneMebibyte", 1u << 20, true},
                                           PackCase{"PadSmallerThanThePackage", 4096, false},
                                           PackCase{"WithInstallKey", std::nullopt, true,
                                                    "Software\\orvelle\\Mirelo9"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
