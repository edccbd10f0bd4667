#pragma once
// The "user_cancel" event: why and when the user gave up the run.

#include "model/run_state.h"

class MRReporter;

namespace msg {

struct CancelReason {
    const char* reason;
    const char* timing;
};

// The reason the exit box reports for a run state: downloading, installed, else normal.
CancelReason cancelReasonForRunState(RunState runState);

// Queues "user_cancel" with "cancel_reason" and "timing", then wakes the reporter so that it goes at once.
void reportUserCancel(MRReporter& reporter, CancelReason cancel);

}  // namespace msg
