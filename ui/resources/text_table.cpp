/*
 * Parses the tab-separated multi-language table into key-to-text pairs for one language, and
 * decides which copy to load. splitLines breaks the bytes into rows of cells. parseTextTable
 * checks the two header rows and picks the language column. loadTextTable prefers the file beside
 * the program over the skin's copy.
 */
#include "ui/resources/text_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ui/resources/skin_files.h"
#include "utility/text_convert.h"

namespace ui::resources {
namespace {

using Cells = std::vector<std::string>;

bool isBreak(char c) {
    return c == '\r' || c == '\n';
}

// Splits the data into lines of cells, leading TABs and line breaks skipped, a trailing TAB adding no
// empty cell; stops at the end or at a NUL byte.
std::vector<Cells> splitLines(std::string_view data) {
    if (const size_t nul = data.find('\0'); nul != std::string_view::npos) {
        data = data.substr(0, nul);
    }
    std::vector<Cells> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        // Leading TABs are skipped too, so a row that starts with a TAB loses its empty first cell
        // and its columns shift left by one.
        while (pos < data.size() && (data[pos] == '\t' || isBreak(data[pos]))) {
            ++pos;
        }
        if (pos == data.size()) {
            break;
        }
        size_t end = pos;
        while (end < data.size() && !isBreak(data[end])) {
            ++end;
        }
        Cells cells;
        size_t cellStart = pos;
        while (cellStart < end) {
            size_t tab = data.find('\t', cellStart);
            // A TAB found past this line's break belongs to a later line, so the cell ends at the
            // break.
            if (tab == std::string_view::npos || tab > end) {
                tab = end;
            }
            const std::string_view cell = data.substr(cellStart, tab - cellStart);
            cells.emplace_back(utf16Length(cell) > kMaxCellUnits ? std::string_view{} : cell);
            // Stepping past the TAB ends the loop when the TAB was the line's last character. So
            // "a\tb\t" gives cells a and b, while "a\t\tb" gives a, an empty cell and b.
            cellStart = tab + 1;
        }
        lines.push_back(std::move(cells));
        pos = end;
    }
    return lines;
}

}  // namespace

std::size_t utf16Length(std::string_view utf8) {
    return utility::utf8ToWide(utf8).size();
}

std::optional<TextMap> parseTextTable(std::string_view bytes, std::string_view languageCode) {
    const std::vector<Cells> lines = splitLines(bytes);
    if (lines.size() < 2 || lines[0].size() < 2 || lines[1].size() < 2 || lines[0][1] != "language_code" ||
        lines[1][1] != "language_name") {
        return std::nullopt;
    }
    size_t column = 2;
    for (size_t i = 0; i < lines[0].size(); ++i) {
        if (lines[0][i] == languageCode) {
            column = i;
            break;
        }
    }
    TextMap texts;
    for (size_t i = 2; i < lines.size(); ++i) {
        // Rows too short to reach the column are skipped. The key is always in column 1, and a
        // repeated key keeps its last row. For example, a code row of "#, language_code, en_US,
        // zh_CN" picks column 3.
        if (lines[i].size() > column) {
            texts[lines[i][1]] = lines[i][column];
        }
    }
    return texts;
}

TextMap loadTextTable(const std::string& programFolder, std::string_view languageCode,
                      const SkinReader& readSkin) {
    const std::string besideProgram = programFolder + "multi_language.tsv";
    std::optional<std::vector<std::uint8_t>> bytes;
    struct stat info {};
    if (stat(besideProgram.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(besideProgram.c_str(), R_OK) == 0) {
        // Once the file beside the program is there, it alone counts, even when it is unusable.
        if (static_cast<size_t>(info.st_size) <= kMaxTextTableFileSize) {
            // Reached only when stat reports at most 4 MiB. readWholeFile also refuses an empty
            // file, which leaves bytes unset and the table empty.
            bytes = readWholeFile(besideProgram);
        }
    } else if (auto skinBytes = readSkin("multi_language.tsv"); skinBytes && skinBytes->size() > 10) {
        bytes = std::move(skinBytes);
    }
    if (!bytes) {
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return parseTextTable(text, languageCode).value_or(TextMap{});
}

}  // namespace ui::resources
