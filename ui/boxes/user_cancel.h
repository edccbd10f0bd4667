#pragma once
// The "user_cancel" event: why and when the user gave up the run.

class MRReporter;

namespace msg {

struct CancelReason {
    const char* reason;
    const char* timing;
};

// The reason the exit box reports for a run state: downloading (1), installed (3), else normal.
CancelReason cancelReasonForRunState(int runState);

// Queues "user_cancel" with "cancel_reason" and "timing", then wakes the reporter so that it goes at once.
void reportUserCancel(MRReporter& reporter, CancelReason cancel);

}  // namespace msg
