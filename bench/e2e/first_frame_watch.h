#pragma once
// A process's first frame as the X server sees it. The watch learns of new top-level windows from the
// server's map notices and looks at a window's pixels only when the server reports drawing to it
// (Damage), so watching costs the server and the processors next to nothing: a watch that read a whole
// window every millisecond held up whatever it measured, the more so the longer a window stayed mapped
// before it was painted.

#include <sys/types.h>

#include <chrono>

typedef struct _XDisplay Display;

namespace bench {

struct FrameTimes {
    // Seconds from the start given to wait(); 0 when it did not happen in time.
    double mapped = 0;
    double painted = 0;
};

class FirstFrameWatch {
  public:
    // Made before the process starts, so that no map notice is missed.
    FirstFrameWatch();
    ~FirstFrameWatch();
    FirstFrameWatch(const FirstFrameWatch&) = delete;
    FirstFrameWatch& operator=(const FirstFrameWatch&) = delete;

    // False without a display or its Damage extension.
    bool ready() const { return damageEvents_ >= 0; }

    // Until a top-level window of `pid` at least `minWidth` pixels wide shows more than one colour, or
    // `limit` after `start`.
    FrameTimes wait(pid_t pid, std::chrono::steady_clock::time_point start, std::chrono::milliseconds limit,
                    int minWidth = 100);

  private:
    Display* display_ = nullptr;
    int damageEvents_ = -1;
};

}  // namespace bench
