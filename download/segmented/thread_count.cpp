/*
 * Picks how many connections a segmented download uses, from a remembered count, the time the size
 * request took, and the number of online processors.
 */
#include "download/segmented/thread_count.h"

#include <unistd.h>

#include <algorithm>

#include "base/log/log.h"

namespace download {

int chooseThreadCount(int remembered, long long sizeRequestMs, int processors) {
    int count = 2;
    if (remembered == -1) {
        if (sizeRequestMs > kSlowSizeRequestMs)
            count = 1;
    } else {
        count = remembered;
    }
    // For example, remembered 8 on 4 processors gives 4; with 1 processor, or a sysconf failure
    // giving -1, no cap applies.
    if (processors >= 2)
        count = std::min(count, processors);
    // A remembered 0 or a negative value still yields one thread.
    return std::max(count, 1);
}

int calcThreadCount(std::atomic<int>& remembered, long long sizeRequestMs) {
    // The lines keep the tag of the model's member they came from.
    constexpr const char* kTag = "QVDownloaderModel::calcThreadCount";
    const int known = remembered.load();
    if (known == -1 && sizeRequestMs > kSlowSizeRequestMs)
        LOGT(kTag, "use one thread");
    const int processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    LOGT(kTag, "number of processors is %d", processors);
    const int count = chooseThreadCount(known, sizeRequestMs, processors);
    // Stored so that later downloads of the run reuse the count instead of timing again.
    remembered = count;
    LOGT(kTag, "count is %d", count);
    return count;
}

}  // namespace download
