// Posts one message to a channel from a process of its own:
//   mirelo-ipc-post <className> <code> <wParam> <lParam>
// Exit status: 0 posted, 1 no receiver, 2 the post failed, 3 bad arguments.

#include <cstdlib>
#include <string>

#include "utility/ipc/window_ipc.h"

int main(int argc, char** argv) {
    if (argc != 5)
        return 3;
    utility::WindowIPC channel;
    if (!channel.open(argv[1]))
        return 1;
    const auto code = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
    const auto wParam = static_cast<std::uint64_t>(std::strtoull(argv[3], nullptr, 0));
    const auto lParam = static_cast<std::int64_t>(std::strtoll(argv[4], nullptr, 0));
    return channel.postMessage(code, wParam, lParam) ? 0 : 2;
}
