#include "config/mainboard.h"

#include "utility/file_read.h"
#include "utility/ufile.h"

namespace {

constexpr size_t kMaxValueBytes = 127;

// The property file of each query index the system uses.
const char* propertyFile(int index) {
    switch (index) {
        case kBoardProductQuery:
            return "board_name";
        case kBoardManufacturerQuery:
            return "board_vendor";
        default:
            return nullptr;
    }
}

// Cuts to the byte limit without splitting a UTF-8 sequence.
void truncateUtf8(std::string& text, size_t limit) {
    if (text.size() <= limit)
        return;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

}  // namespace

int queryBaseBoard(int index, std::vector<std::string>& values, int maxEntries,
                   const std::string& dmiFolder) {
    if (index < 0 || index > 10)
        return -1;
    if (!utility::ufile::exists(dmiFolder))
        return -2;
    const char* file = propertyFile(index);
    if (!file)
        return -3;
    utility::FileRead read = utility::readFileCapped(dmiFolder + "/" + file, 4096);
    if (!read.ok())
        return -3;
    std::string& value = read.bytes;
    // The kernel ends each value with a line break; an empty value is a board without that property.
    if (!value.empty() && value.back() == '\n')
        value.pop_back();
    if (value.empty() || maxEntries < 1)
        return 0;
    truncateUtf8(value, kMaxValueBytes);
    values.push_back(value);
    return 1;
}
