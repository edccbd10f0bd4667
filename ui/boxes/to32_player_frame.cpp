/*
 * Runs at most one spinner window at a time, recorded in a function-local static. A 60 ms timer
 * calls tick(), which advances the 12-image animation and closes the window once spinnerFinished
 * agrees. The OK button, the close button and the window manager's close all go through finish(),
 * which stops the timer and then closes. The destroy handler clears the static, runs the close
 * action and deletes the frame, so no pointer to it may be kept past destruction.
 */
#include "ui/boxes/to32_player_frame.h"

#include <string>

#include "base/log/log.h"
#include "ui/kit/executor.h"

namespace {

constexpr int kFrames = 12;
constexpr int kShortestWithVersionMs = 2000;
constexpr int kLongestMs = 8001;

MRTo32PlayerFrame*& openFrame() {
    static MRTo32PlayerFrame* frame = nullptr;
    return frame;
}

}  // namespace

SpinnerState nextSpinnerState(SpinnerState state) {
    // Cycles through 1…12: frame 0 becomes 1 and frame 12 wraps to 1.
    state.frame = state.frame % kFrames + 1;
    state.elapsedMs += static_cast<int>(kSpinnerTickMs);
    return state;
}

bool spinnerFinished(SpinnerState state, bool versionKnown) {
    // With the version known, the first finishing tick is tick 34 at 2040 ms, since 1980 ms is not
    // past 2000. Otherwise tick 134 at 8040 ms is the first to reach 8001.
    return (state.elapsedMs > kShortestWithVersionMs && versionKnown) || state.elapsedMs >= kLongestMs;
}

MRTo32PlayerFrame* MRTo32PlayerFrame::current() {
    return openFrame();
}

MRTo32PlayerFrame* MRTo32PlayerFrame::open(ui::kit::Window* owner, std::function<bool()> versionKnown,
                                           std::function<void()> closeAction) {
    if (MRTo32PlayerFrame* frame = openFrame())
        return frame;
    auto* frame = new MRTo32PlayerFrame(std::move(versionKnown), std::move(closeAction));
    frame->loadLayoutOrExit("xml_to32player.xml");
    if (!frame->create(owner)) {
        LOGP("no window for the 32-bit switch");
        // The close action is cleared before the delete, so it cannot run for a frame that never
        // opened.
        frame->closeAction_ = nullptr;
        delete frame;
        return nullptr;
    }
    openFrame() = frame;
    frame->centre();
    frame->show(true);
    if (auto* runner = ui::kit::executor())
        frame->timer_ = runner->setTimer(kSpinnerTickMs, [frame] { frame->tick(); });
    // This first tick shows image 1 at once. Without an executor no timer is set, and this is the
    // only tick.
    frame->tick();
    return frame;
}

MRTo32PlayerFrame::MRTo32PlayerFrame(std::function<bool()> versionKnown, std::function<void()> closeAction)
    : versionKnown_(std::move(versionKnown)), closeAction_(std::move(closeAction)) {
    setNotifyHandler([this](const ui::kit::Notification& n) {
        if (n.type == "click" && (n.senderName == "btnSure" || n.senderName == "closebtn")) {
            finish();
            return true;
        }
        return false;
    });
    setCloseRequestHandler([this] {
        finish();
        return true;
    });
    addDestroyHandler([this] {
        stopTimer();
        if (openFrame() == this)
            openFrame() = nullptr;
        if (closeAction_)
            closeAction_();
        delete this;
    });
}

MRTo32PlayerFrame::~MRTo32PlayerFrame() {
    stopTimer();
    if (openFrame() == this)
        openFrame() = nullptr;
}

void MRTo32PlayerFrame::tick() {
    state_ = nextSpinnerState(state_);
    if (auto* icon = findControl("msgiconimage"))
        icon->setBkImage("loading\\" + std::to_string(state_.frame) + ".png");
    if (spinnerFinished(state_, versionKnown_ && versionKnown_()))
        finish();
}

void MRTo32PlayerFrame::stopTimer() {
    if (timer_ == 0)
        return;
    if (auto* runner = ui::kit::executor())
        runner->killTimer(timer_);
    timer_ = 0;
}

void MRTo32PlayerFrame::finish() {
    stopTimer();
    close();
}
