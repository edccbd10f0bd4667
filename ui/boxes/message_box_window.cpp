/*
 * Implements the skin-based message box. Each box registers its key in a static map, so a second
 * box with the same key is refused. Each box also sits in a set of all live boxes, which lets them
 * be raised or hidden together. setText re-keys the box by its text and grows it by the lines the
 * text measures; buttons go into the bottom bar in the order they are added. Every way out runs
 * through runLeaveHook, which the left_ flag keeps to a single run. The object deletes itself from
 * its destroy handler.
 */
#include "ui/boxes/message_box_window.h"

#include <map>
#include <set>

#include "base/log/log.h"
#include "ui/boxes/box_text.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/selection_ui.h"
#include "ui/kit/button.h"
#include "ui/kit/label.h"
#include "ui/kit/markup.h"
#include "ui/kit/skin_state.h"

namespace msg {
namespace {

constexpr int kLineWidth = 340;
constexpr int kLineHeight = 20;
constexpr int kRootHeight = 184;

std::map<std::string, MessageBoxWindow*>& openBoxKeys() {
    static std::map<std::string, MessageBoxWindow*> keys;
    return keys;
}

// Every box alive, registered or not.
std::set<MessageBoxWindow*>& liveBoxes() {
    static std::set<MessageBoxWindow*> boxes;
    return boxes;
}

}  // namespace

void raiseOpenBoxes() {
    for (MessageBoxWindow* box : liveBoxes()) {
        if (box->isShown())
            box->raise();
    }
}

void hideOpenBoxes() {
    for (MessageBoxWindow* box : liveBoxes())
        box->hide();
}

bool isBoxOpen(const std::string& key) {
    return openBoxKeys().count(key) != 0;
}

MessageBoxWindow* openBox(const std::string& key) {
    const auto found = openBoxKeys().find(key);
    return found == openBoxKeys().end() ? nullptr : found->second;
}

MessageBoxWindow::MessageBoxWindow(std::string key) : key_(std::move(key)) {
    liveBoxes().insert(this);
    setNotifyHandler([this](const ui::kit::Notification& n) { return onNotify(n); });
    setCloseRequestHandler([this] {
        leaveByClose();
        return false;
    });
    // Destruction also counts as leaving; the hook does nothing here when a button or the close
    // button already ran it.
    addDestroyHandler([this] {
        runLeaveHook();
        delete this;
    });
}

MessageBoxWindow::~MessageBoxWindow() {
    liveBoxes().erase(this);
    // key_ follows setText's re-keying, so the entry erased is the box's current key.
    if (registered_)
        openBoxKeys().erase(key_);
}

MessageBoxWindow* MessageBoxWindow::create(ui::kit::Window* owner, const std::string& layout,
                                           const std::string& key) {
    // Refuses a second box under a key that is already open.
    if (isBoxOpen(key))
        return nullptr;
    auto* box = new MessageBoxWindow(key);
    box->loadLayoutOrExit(layout);
    // The layout's own size is kept as the base for applyHeight, so repeated setText calls do not
    // add height on top of each other.
    box->layoutSize_ = box->size();
    // The key is registered before the window exists; if creation fails, the destructor removes it
    // again.
    openBoxKeys()[key] = box;
    box->registered_ = true;
    if (!box->Window::create(owner)) {
        LOGP("no window for the box %s", layout.c_str());
        delete box;
        return nullptr;
    }
    box->centre();
    box->show(true);
    return box;
}

void MessageBoxWindow::setIcon(const std::string& imagePath) {
    auto* icon = findControl("msgiconimage");
    if (!icon)
        return;
    // With no icon, the label takes the full 340 width that kLineWidth assumes.
    if (imagePath.empty()) {
        icon->setVisible(false);
        if (auto* text = findControl("descriptlabel"))
            text->setAttribute("width", "340");
        return;
    }
    icon->setBkImage(imagePath);
    icon->setVisible(true);
}

void MessageBoxWindow::setTitle(const std::string& title) {
    if (auto* label = findControl("titlelabel"))
        label->setText(title);
    // The screen window's title too: window lists and screen readers name the box by it.
    Window::setTitle(ui::kit::stripMarkup(title));
}

void MessageBoxWindow::setText(const std::string& text) {
    auto* label = find<ui::kit::Label>("descriptlabel");
    if (!label)
        return;
    label->setAlign(ui::kit::HAlign::Center, ui::kit::VAlign::Center);
    label->setMultiline(true);
    label->setText(text);
    // The map entry moves from the old key to the text. Example: a box created as "A" then given
    // text "B" is found as "B" only.
    if (registered_ && text != key_) {
        openBoxKeys().erase(key_);
        openBoxKeys()[text] = this;
    }
    key_ = text;
    // Example: text measuring 700 px at scale 1 gives 700 / 340 = 2 extra lines.
    applyHeight(extraLineCount(label->measureDisplayText().width, ui::kit::scaled(kLineWidth)));
}

void MessageBoxWindow::setText(const std::string& text, int lineCount) {
    setText(text);
    // The caller's count overrides the measured one, taken from the base size. Example: 4 lines
    // gives 3 extra lines; a count of 1 or less keeps the measured height.
    if (lineCount > 1)
        applyHeight(std::min(lineCount - 1, kMaxExtraLines));
}

void MessageBoxWindow::applyHeight(int extraLines) {
    if (extraLines <= 0)
        return;
    // Example: 3 extra lines add 60 px to the window and fix the root at 184 + 60 = 244, both
    // scaled. Zero extra lines never shrink the box.
    resize({layoutSize_.width, layoutSize_.height + ui::kit::scaled(kLineHeight * extraLines)});
    if (auto* root = findControl("rootLayout"))
        root->setFixedHeight(ui::kit::scaled(kRootHeight + kLineHeight * extraLines));
    // Before the window exists, create centres it after layout instead.
    if (isCreated())
        centre();
}

void MessageBoxWindow::insertButton(std::unique_ptr<ui::kit::Control> button, bool primary) {
    auto* bar = find<ui::kit::Container>("bottombar");
    if (!bar)
        return;
    ui::kit::Control* added = button.get();
    // Inserted before the bar's last child, or at 0 when the bar is empty, so buttons keep their
    // added order ahead of that child.
    bar->insertAt(bar->count() > 0 ? bar->count() - 1 : 0, std::move(button));
    // Enter answers with the primary button from the moment the box opens.
    if (primary)
        setDefaultButton(added);
    needLayout();
}

void MessageBoxWindow::addButton(const ButtonSpec& button) {
    insertButton(std::make_unique<CSelectionUI>(button), button.primary);
}

void MessageBoxWindow::addRemoteButton(const ButtonSpec& button) {
    insertButton(std::make_unique<CSelectionUIRemote>(button), button.primary);
}

void MessageBoxWindow::showNoMorePrompt(std::function<void(bool)> action) {
    noMorePromptAction_ = std::move(action);
    noMorePromptShown_ = true;
    if (auto* option = findControl("noMorePromptOpt"))
        option->setVisible(true);
}

void MessageBoxWindow::setLink(const std::string& linkText, std::function<void()> action) {
    linkAction_ = std::move(action);
    auto* link = findControl("linkBtn");
    auto* label = find<ui::kit::Label>("descriptlabel");
    // The link's float rectangle needs its parent's rectangle, so a link without a parent is never
    // placed.
    if (!link || !label || !link->parent())
        return;
    // Layout first, so the span rectangle reflects the label's current geometry.
    layoutIfNeeded();
    const ui::kit::Rect drawn = label->displayTextSpanRect(linkText);
    if (drawn.isEmpty()) {
        LOGP("link text not in the box: %s", linkText.c_str());
        return;
    }
    // The float position counts from the link's parent; a little room around the glyphs.
    const ui::kit::Rect& parent = link->parent()->rect();
    const int room = ui::kit::scaled(2);
    // Example: a span from 120 to 200 in a parent starting at 20 gives 98 to 182 at scale 1.
    link->setFloatRect({drawn.left - parent.left - room, drawn.top - parent.top - room,
                        drawn.right - parent.left + room, drawn.bottom - parent.top + room});
    link->setVisible(true);
}

void MessageBoxWindow::runLeaveHook() {
    if (left_)
        return;
    left_ = true;
    if (leaveHook_)
        leaveHook_();
}

void MessageBoxWindow::runNoMorePrompt() {
    if (!noMorePromptShown_ || !noMorePromptAction_)
        return;
    auto* option = find<ui::kit::Option>("noMorePromptOpt");
    // A missing option control reports false.
    noMorePromptAction_(option && option->isSelected());
}

void MessageBoxWindow::leaveByClose() {
    // After a button has left the box, a later close does nothing.
    if (left_)
        return;
    runLeaveHook();
    runNoMorePrompt();
    if (closeAction_)
        closeAction_();
}

bool MessageBoxWindow::onNotify(const ui::kit::Notification& n) {
    if (n.type != "click")
        return false;
    if (n.senderName == "closebtn") {
        leaveByClose();
        close();
        return true;
    }
    if (n.senderName == "linkBtn") {
        if (linkAction_)
            linkAction_();
        return true;
    }
    if (n.senderName == "protocolBtn") {
        openWebPage(protocolUrl_);
        return true;
    }
    // Only selection buttons leave the box, and none does so twice.
    auto* selection = dynamic_cast<CSelectionUI*>(n.sender);
    if (!selection || left_)
        return false;
    // The action may raise another box or close the owner: it runs with this box hidden, then the box goes.
    const std::function<void()> action = selection->action();
    hide();
    runLeaveHook();
    runNoMorePrompt();
    if (action)
        action();
    close();
    return true;
}

}  // namespace msg
