#pragma once
// Reads back an archive with minizip's unzip API, for checking what was uploaded.

#include <ctime>
#include <filesystem>
#include <string>

struct ZipContent {
    bool readable = false;
    unsigned long entries = 0;
    unsigned long archiveCommentBytes = 0;
    std::string entryName;
    int compressionMethod = -1;
    unsigned long extraFieldBytes = 0;
    unsigned long entryCommentBytes = 0;
    std::tm entryDate{};  // as stored: year in full, month from 0
    std::string data;     // the first entry, inflated (CRC checked)
};

ZipContent readZip(const std::filesystem::path& archive);
