#pragma once
// The join of a segmented download: the part files, in order, become the target.

#include <string>
#include <vector>

#include "download/segmented/segment_part.h"

namespace download {

struct JoinCodes {
    const char* tag;
    int openError;   // a part file not opened, or not exactly its range long
    int writeError;  // a part not appended to the target
};

// Each part file that has been appended is removed; a failure keeps it and every later one, and the
// target then holds whole parts only. Errors: the local write error when the target is not created, or
// `codes`, with errno as detail.
bool joinParts(const std::string& path, const std::vector<SegmentPart>& parts, const JoinCodes& codes,
               int& error, int& errorDetail);

}  // namespace download
