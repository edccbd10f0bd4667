#include "ui/mainframe/box_prompts.h"

#include <glib.h>

#include <memory>

namespace mainframe {
namespace {

// Opens a two-button box through `open`, which hands the accept action to it, and waits until the box is
// left; true when it was left through the accept button.
bool answerOf(const std::function<msg::MessageBoxWindow*(msg::Action accept)>& open) {
    struct Answer {
        bool left = false;
        bool accepted = false;
    };
    auto answer = std::make_shared<Answer>();
    msg::MessageBoxWindow* box = open([answer] { answer->accepted = true; });
    if (!box)
        return false;
    // The leave hook runs on every way out of the box, before the button's own action, in one dispatch.
    box->setLeaveHook([answer] { answer->left = true; });
    while (!answer->left)
        g_main_context_iteration(nullptr, TRUE);
    return answer->accepted;
}

}  // namespace

void BoxPrompts::showPathError() {
    msg::showPathErrorBox(owner_, overlay_);
}

void BoxPrompts::showLowSpace() {
    msg::showLowSpaceBox(owner_, overlay_, cloudLink_);
}

void BoxPrompts::showSystemFolder() {
    msg::showSystemFolderBox(owner_);
}

bool BoxPrompts::askSsd(const std::string& newDrive, const std::string& bestDrive) {
    return answerOf([&](msg::Action accept) {
        return msg::showSsdSuggestionBox(owner_, newDrive, bestDrive, std::move(accept), {});
    });
}

bool BoxPrompts::askMoreSpace(const std::string& targetDrive) {
    return answerOf([&](msg::Action accept) {
        return msg::showSpaceSuggestionBox(owner_, targetDrive, std::move(accept), {});
    });
}

}  // namespace mainframe
