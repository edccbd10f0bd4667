#pragma once
// MRTo32PlayerFrame: a spinner while the program switches to the 32-bit edition. It closes itself once
// the player version is known (after at least 2 s) and in any case after 8 s; at most one exists.

#include <functional>

#include "ui/kit/window.h"

struct SpinnerState {
    int frame = 0;      // 1 … 12 once ticking
    int elapsedMs = 0;  // 60 per tick
};

inline constexpr unsigned kSpinnerTickMs = 60;

// The state after one tick.
SpinnerState nextSpinnerState(SpinnerState state);
// True when the window should close at this state.
bool spinnerFinished(SpinnerState state, bool versionKnown);

class MRTo32PlayerFrame : public ui::kit::Window {
  public:
    // Opens the window over `owner` and starts the spinner; `versionKnown` is asked each tick, `closeAction`
    // runs when the window is destroyed. An open window is returned as it is. Null without a window.
    static MRTo32PlayerFrame* open(ui::kit::Window* owner, std::function<bool()> versionKnown,
                                   std::function<void()> closeAction);
    static MRTo32PlayerFrame* current();

    SpinnerState state() const { return state_; }

  private:
    MRTo32PlayerFrame(std::function<bool()> versionKnown, std::function<void()> closeAction);
    ~MRTo32PlayerFrame() override;
    void tick();
    void stopTimer();
    void finish();

    std::function<bool()> versionKnown_;
    std::function<void()> closeAction_;
    SpinnerState state_;
    int timer_ = 0;
};
