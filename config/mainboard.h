#pragma once
// The mainboard's product name and maker, read from the firmware tables the kernel exports.

#include <string>
#include <vector>

inline constexpr int kBoardProductQuery = 5;
inline constexpr int kBoardManufacturerQuery = 10;
inline constexpr char kDmiFolder[] = "/sys/class/dmi/id";

// Fills `values` with at most `maxEntries` entries of the query's property (each at most 127 bytes, as
// the firmware gives it) and returns how many: -1 for an index outside 0-10, -2 when the firmware tables
// are not there, -3 when the index has no query or its value cannot be read.
int queryBaseBoard(int index, std::vector<std::string>& values, int maxEntries,
                   const std::string& dmiFolder = kDmiFolder);
