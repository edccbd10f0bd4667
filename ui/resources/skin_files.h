#pragma once
// Where skin files come from: a "skin" folder beside the program overrides the built-in archive file by
// file; everything else is read from the unpacked archive.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/resources/skin_archive_reader.h"

namespace ui::resources {

class SkinFiles {
  public:
    // "" for none, else a folder ending with "/".
    void setSkinFolder(std::string folder) { skinFolder_ = std::move(folder); }
    const std::string& skinFolder() const { return skinFolder_; }
    void setTable(SkinFileTable table) { table_ = std::move(table); }
    const SkinFileTable& table() const { return table_; }

    // A relative name is tried in the skin folder first (a missing, empty or unreadable file there does
    // not count), then in the archive; "\" separators are accepted. An absolute name is read from disk
    // and then looked up in the archive as it stands.
    std::optional<std::vector<std::uint8_t>> read(const std::string& name) const;

  private:
    std::string skinFolder_;
    SkinFileTable table_;
};

// The skin folder for a program folder ("…/" + "skin/") when a directory of that name exists, else "".
std::string findSkinFolder(const std::string& programFolder);

// The whole regular file when it is not empty, not larger than 64 MiB and can be read to its end; a FIFO
// or device in its place is refused without blocking.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);

}  // namespace ui::resources
