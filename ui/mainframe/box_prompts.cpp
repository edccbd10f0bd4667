#include "ui/mainframe/box_prompts.h"

#include <glib.h>

#include <memory>

#include "ui/boxes/box_builders.h"
#include "ui/resources/skin_resources.h"

namespace mainframe {
namespace {

constexpr char kLowSpaceText[] =
    "该目录可用空间不足4G，模拟器可能运行异常。<n>请清理空间后重试，或者 <c #6666FF>下载云游戏版本<c>";

}  // namespace

void BoxPrompts::showMessage(const std::string& text, const std::string& title, const std::string& button) {
    if (text == kLowSpaceText)
        msg::showLowSpaceBox(owner_, overlay_, cloudLink_);
    else if (text == ui::resources::textById("MsgBox_error_path"))
        msg::showPathErrorBox(owner_, overlay_);
    else
        msg::showOneButtonBox(owner_, title, text, {button, {}, true});
}

bool BoxPrompts::askChoice(const std::string& text, const std::string& title, const std::string& accept,
                           const std::string& decline) {
    struct Answer {
        bool left = false;
        bool accepted = false;
    };
    auto answer = std::make_shared<Answer>();
    msg::MessageBoxWindow* box = msg::showTwoButtonBox(
        owner_, title, text, {accept, [answer] { answer->accepted = true; }, true}, {decline, {}, false});
    if (!box)
        return false;
    // The leave hook runs on every way out of the box, before the button's own action, in one dispatch.
    box->setLeaveHook([answer] { answer->left = true; });
    while (!answer->left)
        g_main_context_iteration(nullptr, TRUE);
    return answer->accepted;
}

}  // namespace mainframe
