/*
 * Builds every standard message box through one helper: each public function fills a BoxRequest
 * with designated initializers, and build creates the window, then sets icon, title, text, buttons
 * and close action in that order. The quit variants pass quitRun, which ends the run with code 0,
 * as the close action; the extended and licence variants pick their own layouts.
 */
#include "ui/boxes/box_builders.h"

#include "ui/boxes/run_actions.h"

namespace msg {
namespace {

// title and text are references, so the strings must outlive build, and they have no defaults, so
// every caller must name them; the other fields default to the no-icon layout, icon kind 0, no
// buttons, no close action and one line.
struct BoxRequest {
    const char* layout = kNoIconLayout;
    int iconKind = 0;
    const std::string& title;
    const std::string& text;
    std::vector<ButtonSpec> buttons = {};
    std::function<void()> closeAction = {};
    int lineCount = 1;
};

MessageBoxWindow* build(ui::kit::Window* owner, BoxRequest request) {
    // create also gets the text, and a null result ends the build before anything is set.
    MessageBoxWindow* box = MessageBoxWindow::create(owner, request.layout, request.text);
    if (!box)
        return nullptr;
    box->setIcon(iconForKind(request.iconKind));
    box->setTitle(request.title);
    // Only counts above one take the sized overload, so 0 or negative counts behave as one line.
    if (request.lineCount > 1)
        box->setText(request.text, request.lineCount);
    else
        box->setText(request.text);
    for (const ButtonSpec& button : request.buttons)
        box->addButton(button);
    // An empty std::function is never passed on.
    if (request.closeAction)
        box->setCloseAction(std::move(request.closeAction));
    return box;
}

void quitRun() {
    endRun(0);
}

}  // namespace

std::string iconForKind(int kind) {
    if (kind >= 1 && kind <= 3)
        return "common/msg_noice48.png";
    if (kind == 4)
        return "common/msg_ok48.png";
    return {};
}

MessageBoxWindow* showOneButtonBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                   const ButtonSpec& button) {
    return build(owner, {.title = title, .text = text, .buttons = {button}});
}

MessageBoxWindow* showOneButtonNoticeBox(ui::kit::Window* owner, const std::string& title,
                                         const std::string& text, const ButtonSpec& button) {
    // kNoticeIcon is 1, so iconForKind gives the notice icon.
    return build(owner, {.iconKind = kNoticeIcon, .title = title, .text = text, .buttons = {button}});
}

MessageBoxWindow* showTwoButtonBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                   const ButtonSpec& first, const ButtonSpec& second) {
    return build(owner, {.title = title, .text = text, .buttons = {first, second}});
}

MessageBoxWindow* showTwoButtonNoticeBox(ui::kit::Window* owner, const std::string& title,
                                         const std::string& text, const ButtonSpec& first,
                                         const ButtonSpec& second, std::function<void()> closeAction) {
    return build(owner, {.iconKind = kNoticeIcon,
                         .title = title,
                         .text = text,
                         .buttons = {first, second},
                         .closeAction = std::move(closeAction)});
}

MessageBoxWindow* showTwoButtonQuitBox(ui::kit::Window* owner, const std::string& title,
                                       const std::string& text, const ButtonSpec& first,
                                       const ButtonSpec& second) {
    return build(owner, {.title = title, .text = text, .buttons = {first, second}, .closeAction = quitRun});
}

MessageBoxWindow* showOneButtonQuitBox(ui::kit::Window* owner, const std::string& title,
                                       const std::string& text, const ButtonSpec& button) {
    return build(owner, {.title = title, .text = text, .buttons = {button}, .closeAction = quitRun});
}

MessageBoxWindow* showExtendedBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                  const std::vector<ButtonSpec>& buttons, std::function<void()> closeAction,
                                  int lineCount) {
    // Copies at most the first two buttons; the min keeps begin() + n in range when zero or one is
    // given.
    std::vector<ButtonSpec> shown(buttons.begin(), buttons.begin() + std::min<size_t>(buttons.size(), 2));
    return build(owner, {.layout = kExtendedLayout,
                         .title = title,
                         .text = text,
                         .buttons = std::move(shown),
                         .closeAction = std::move(closeAction),
                         .lineCount = lineCount});
}

MessageBoxWindow* showLicenceBox(ui::kit::Window* owner, const std::string& title, const std::string& text,
                                 const ButtonSpec& first, const ButtonSpec& second,
                                 const std::string& licenceUrl) {
    MessageBoxWindow* box =
        build(owner, {.layout = kProtocolLayout, .title = title, .text = text, .buttons = {first, second}});
    // The URL is set only after a box was actually created.
    if (box)
        box->setProtocolUrl(licenceUrl);
    return box;
}

}  // namespace msg
