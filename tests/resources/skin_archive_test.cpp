#include "ui/resources/skin_archive_reader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "skin/skin_archive_blob.h"
#include "standin/services/harness/temp_folder.h"

namespace ui::resources {
namespace {

std::vector<std::uint8_t> builtArchive() {
    const auto blob = skin::embeddedSkinArchive();
    return {blob.begin(), blob.end()};
}

TEST(SkinArchiveTest, BuiltArchiveUnpacksWhole) {
    const SkinFileTable table = extractSkinArchive(skin::embeddedSkinArchive());
    EXPECT_GT(table.size(), 100u);
    ASSERT_EQ(table.count("mainframe.xml"), 1u);
    EXPECT_EQ(table.count("common9/btn_sure_normal.png"), 1u);
    EXPECT_EQ(table.count("enlarge200/common9/btn_sure_normal.png"), 1u);
    EXPECT_EQ(table.count("common9"), 0u) << "folders are not files";
    for (const auto& [name, bytes] : table) {
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
    }
}

TEST(SkinArchiveTest, EmptyOrGarbageGivesNothing) {
    EXPECT_TRUE(extractSkinArchive({}).empty());
    const std::vector<std::uint8_t> garbage(4096, 0x5A);
    EXPECT_TRUE(extractSkinArchive(garbage).empty());
}

// 7z keeps its directory at the end: any cut loses it, so nothing can be trusted.
TEST(SkinArchiveTest, TruncatedArchiveGivesNothingAndNeverCrashes) {
    const std::vector<std::uint8_t> whole = builtArchive();
    for (const size_t keep : {size_t{32}, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        EXPECT_TRUE(extractSkinArchive(cut).empty()) << keep;
    }
}

// Damage inside the packed stream: the entries before it are kept as they were, and nothing after it.
TEST(SkinArchiveTest, DamagedDataKeepsTheEntriesBeforeIt) {
    const SkinFileTable intact = extractSkinArchive(skin::embeddedSkinArchive());
    std::vector<std::uint8_t> damaged = builtArchive();
    const size_t at = damaged.size() * 2 / 3;
    for (size_t i = at; i < at + 64; ++i) {
        damaged[i] ^= 0xA5;
    }
    const SkinFileTable kept = extractSkinArchive(damaged);
    EXPECT_LT(kept.size(), intact.size());
    for (const auto& [name, bytes] : kept) {
        ASSERT_EQ(intact.count(name), 1u) << name;
        EXPECT_EQ(bytes, intact.at(name)) << name;
    }
}

// Stored (uncompressed) entries let one entry's bytes be damaged without breaking the decoder, so only
// its CRC can tell: that entry and every later one are dropped, the earlier ones kept.
TEST(SkinArchiveTest, CrcMismatchStopsAtTheDamagedEntry) {
    standin::TempFolder folder;
    folder.write("tree/a.txt", std::string(300, 'A'));
    folder.write("tree/b.txt", std::string(300, 'B'));
    folder.write("tree/c.txt", std::string(300, 'C'));
    const std::string archivePath = folder.file("stored.7z");
    const std::string command = "cd '" + folder.slashed() +
                                "tree' && 7zz a -t7z -m0=Copy -ms=off -bd -bso0 '" + archivePath +
                                "' a.txt b.txt c.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(archivePath, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ASSERT_EQ(extractSkinArchive(bytes).size(), 3u);
    const std::string run(300, 'B');
    const auto found = std::search(bytes.begin(), bytes.end(), run.begin(), run.end());
    ASSERT_NE(found, bytes.end());
    found[150] = 'x';
    const SkinFileTable kept = extractSkinArchive(bytes);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.at("a.txt"), std::vector<std::uint8_t>(300, 'A'));
}

}  // namespace
}  // namespace ui::resources
