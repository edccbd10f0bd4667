/*
 * Maps a run state to the reason and timing strings of the "user_cancel" event. It then queues
 * that event and flushes the reporter straight away.
 */
#include "ui/boxes/user_cancel.h"

#include "report/reporter.h"

namespace msg {

CancelReason cancelReasonForRunState(RunState runState) {
    switch (runState) {
        case RunState::Downloading:
            return {"downloading", "DL_ING"};
        case RunState::InstallSucceeded:
            return {"installed", "DL_DONE"};
        default:
            return {"normal", "UN_DL"};
    }
}

void reportUserCancel(MRReporter& reporter, CancelReason cancel) {
    reporter.report("user_cancel",
                    [cancel](rapidjson::Value& properties, rapidjson::Document::AllocatorType& allocator) {
                        // rapidjson::StringRef stores the pointer without copying the text, so
                        // both strings must outlive the report. The literals returned by
                        // cancelReasonForRunState do.
                        properties.AddMember("cancel_reason", rapidjson::StringRef(cancel.reason), allocator);
                        properties.AddMember("timing", rapidjson::StringRef(cancel.timing), allocator);
                    });
    reporter.flush();
}

}  // namespace msg
