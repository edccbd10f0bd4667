#pragma once
// The generic skinned message box and the process's register of open boxes (one box per key).
//
// Window thread only. A box deletes itself when its window is destroyed.

#include <functional>
#include <string>

#include "ui/boxes/message_box.h"
#include "ui/kit/window.h"

namespace msg {

inline constexpr char kNoIconLayout[] = "common/xml_messagebox_noicon.xml";
inline constexpr char kExtendedLayout[] = "common/xml_messageboxex.xml";
inline constexpr char kProtocolLayout[] = "xml_messagebox_protocol.xml";

class MessageBoxWindow : public ui::kit::Window, public IMessageBox {
  public:
    void setIcon(const std::string& imagePath) override;
    void setTitle(const std::string& title) override;
    void setText(const std::string& text) override;
    void setText(const std::string& text, int lineCount) override;
    void setCloseAction(std::function<void()> action) override { closeAction_ = std::move(action); }
    void addButton(const ButtonSpec& button) override;
    void addRemoteButton(const ButtonSpec& button) override;
    void showNoMorePrompt(std::function<void(bool checked)> action) override;
    void setLink(const std::string& linkText, std::function<void()> action) override;

    // The page "protocolBtn" opens.
    void setProtocolUrl(std::string url) { protocolUrl_ = std::move(url); }
    // Run once on the first way out of the box (a button, the close button, or the window going),
    // before that way's own action.
    void setLeaveHook(std::function<void()> hook) { leaveHook_ = std::move(hook); }
    const std::string& key() const { return key_; }

    // Loads the layout (the process ends when it cannot), registers the key, opens the window owned by
    // `owner`, centred on it and activated. Null when the key is already open or no window can be shown.
    static MessageBoxWindow* create(ui::kit::Window* owner, const std::string& layout,
                                    const std::string& key);

  private:
    explicit MessageBoxWindow(std::string key);
    ~MessageBoxWindow() override;
    bool onNotify(const ui::kit::Notification& n);
    void runLeaveHook();
    void runNoMorePrompt();
    // The close button and the window manager's close.
    void leaveByClose();
    void applyHeight(int extraLines);
    void insertButton(std::unique_ptr<ui::kit::Control> button, bool primary);

    std::string key_;
    ui::kit::Size layoutSize_;
    std::function<void()> closeAction_;
    std::function<void(bool)> noMorePromptAction_;
    bool noMorePromptShown_ = false;
    std::function<void()> linkAction_;
    std::function<void()> leaveHook_;
    std::string protocolUrl_;
    bool left_ = false;
    // The key is in the register (boxes made by create()).
    bool registered_ = false;
};

// True while a box of `key` is open.
bool isBoxOpen(const std::string& key);
// The open box of `key`, or null.
MessageBoxWindow* openBox(const std::string& key);

// Raises every shown box, so that boxes stay above the window that owns them once it was raised.
void raiseOpenBoxes();
// Hides every message box that still exists (shutdown, so that none lingers while the run ends).
void hideOpenBoxes();

}  // namespace msg
