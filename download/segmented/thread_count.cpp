#include "download/segmented/thread_count.h"

#include <unistd.h>

#include <algorithm>

#include "base/log/log.h"
#include "model/downloader_model.h"

namespace download {

int chooseThreadCount(int remembered, long long sizeRequestMs, int processors) {
    int count = 2;
    if (remembered == -1) {
        if (sizeRequestMs > kSlowSizeRequestMs)
            count = 1;
    } else {
        count = remembered;
    }
    if (processors >= 2)
        count = std::min(count, processors);
    return std::max(count, 1);
}

}  // namespace download

int QVDownloaderModel::calcThreadCount(long long sizeRequestMs) {
    const int remembered = getThreadCount();
    if (remembered == -1 && sizeRequestMs > download::kSlowSizeRequestMs)
        LOGP("use one thread");
    const int processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    LOGP("number of processors is %d", processors);
    const int count = download::chooseThreadCount(remembered, sizeRequestMs, processors);
    setThreadCount(count);
    LOGP("count is %d", count);
    return count;
}
