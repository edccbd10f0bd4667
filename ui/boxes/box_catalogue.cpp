/*
 * Builds each of the program's message boxes from its fixed texts and buttons through the box
 * builders, and wires the caller's actions to those buttons. The install-path boxes go through
 * withOverlay. It uses the box text as the open-box key: while a box with that text is open, a
 * second request returns null without dimming again. It shows the owner's dimming before the box
 * is built and hands the dimming's hide to the box as its leave hook. Texts that carry drive names
 * from outside go through formatDrives, which makes the names literal markup before inserting
 * them. The other boxes call a builder directly and return its result.
 */
#include "ui/boxes/box_catalogue.h"

#include <algorithm>
#include <cstdio>

#include "ui/boxes/box_builders.h"
#include "ui/boxes/box_text.h"
#include "ui/boxes/run_actions.h"
#include "ui/resources/skin_resources.h"

namespace msg {
namespace {

using ui::resources::textById;

// Title and texts shared by several boxes below; the two slow-disk texts back both the
// quit-while-slow box and the slow-installer box.
constexpr char kPrompt[] = "提示";
constexpr char kSlowDiskQuitText[] = "磁盘速度较慢，安装要更长时间。确定退出吗？";
constexpr char kSlowInstallerText[] = "磁盘速度较慢，安装要更长时间。请耐心等待~";

// The flag selects the highlighted look, and the box makes that button its default, so Enter
// answers with it. An empty action means the click only leaves the box.
ButtonSpec primary(std::string label, Action action = {}) {
    return {std::move(label), std::move(action), true};
}
ButtonSpec secondary(std::string label, Action action = {}) {
    return {std::move(label), std::move(action), false};
}

// Dims the owner for the box that `open` raises, and lifts the dimming on whichever way the box is left.
MessageBoxWindow* withOverlay(const std::string& key, const Overlay& overlay,
                              const std::function<MessageBoxWindow*()>& open) {
    // A box already open under this key is left alone, and the overlay is not shown a second time.
    if (isBoxOpen(key))
        return nullptr;
    if (overlay.show)
        overlay.show();
    MessageBoxWindow* box = open();
    // When the builder gives no box, the dimming is lifted at once, because no box exists to lift
    // it later.
    if (!box) {
        if (overlay.hide)
            overlay.hide();
        return nullptr;
    }
    // The box runs the hook once on any way out: a button, its close button, the window manager's
    // close, or destruction.
    box->setLeaveHook(overlay.hide);
    return box;
}

// Measures with a null buffer first, then writes into a string of exactly that length; the size +
// 1 lets snprintf put its terminating NUL in the slot std::string keeps after its last character.
// Example: format "A%sB" with "x" measures 3 and yields "AxB". A negative length becomes an empty
// string.
std::string formatDrives(const char* format, const std::string& first, const std::string& second = {}) {
    // Both names are made literal markup and passed as arguments, never as part of the format, so
    // a '%' in a name prints as itself; a one-%s format ignores the empty second argument.
    const std::string a = literalBoxText(first);
    const std::string b = literalBoxText(second);
    const int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
    return text;
}

}  // namespace

MessageBoxWindow* showUnusablePathBox(ui::kit::Window* owner, const Overlay& overlay) {
    const std::string text = "当前安装路径不可用，请重新选择安装路径";
    // The text doubles as the overlay key, so the key and the shown text stay the same string.
    return withOverlay(text, overlay,
                       [&] { return showOneButtonBox(owner, textById("prompt"), text, primary("确定")); });
}

MessageBoxWindow* showLicenceReminderBox(ui::kit::Window* owner, const Overlay& overlay,
                                         const std::string& licenceUrl, Action install) {
    const std::string text = "安装前请阅读并同意<c 6765F6>《许可协议》</c>。";
    return withOverlay(text, overlay, [&] {
        // "稍后" carries no action and only closes the box; the caller's install action runs only on
        // the primary button.
        return showLicenceBox(owner, "提示", text, secondary("稍后"),
                              primary("同意并继续", std::move(install)), licenceUrl);
    });
}

MessageBoxWindow* showPathErrorBox(ui::kit::Window* owner, const Overlay& overlay) {
    const std::string text = textById("MsgBox_error_path");
    return withOverlay(text, overlay, [&] {
        return showOneButtonBox(owner, textById("MsgBox_error"), text, primary("确定"));
    });
}

MessageBoxWindow* showLowSpaceBox(ui::kit::Window* owner, const Overlay& overlay, Action cloudLink) {
    const std::string text =
        "该目录可用空间不足4G，模拟器可能运行异常。<n>请清理空间后重试，或者 <c #6666FF>下载云游戏版本<c>";
    return withOverlay(text, overlay, [&] {
        MessageBoxWindow* box = showExtendedBox(owner, kPrompt, text, {primary("好的")}, {}, 2);
        // The link text must appear exactly in the drawn text, or setLink logs and leaves the link
        // hidden, though it still stores the action.
        if (box)
            box->setLink("下载云游戏版本", std::move(cloudLink));
        return box;
    });
}

MessageBoxWindow* showSystemFolderBox(ui::kit::Window* owner) {
    return showOneButtonNoticeBox(owner, kPrompt, "安装到系统目录下会影响引擎的运行，请选择新的目录",
                                  primary(textById("confirm")));
}

MessageBoxWindow* showSsdSuggestionBox(ui::kit::Window* owner, const std::string& newDrive,
                                       const std::string& bestDrive, Action accept, Action decline) {
    // newDrive fills the first %s and bestDrive the second.
    const std::string text =
        formatDrives("检测到%s所在的磁盘是机械硬盘，会使模拟器卡顿、加载慢。需要换成更流畅的固态硬盘(%s)吗？",
                     newDrive, bestDrive);
    return showTwoButtonBox(owner, "安装建议", text, primary("好的", std::move(accept)),
                            secondary("不，谢谢", std::move(decline)));
}

MessageBoxWindow* showSpaceSuggestionBox(ui::kit::Window* owner, const std::string& targetDrive,
                                         Action accept, Action decline) {
    const std::string text =
        formatDrives("该目录磁盘空间不足，会影响安装游戏和下载资源，需要换到空间更大的%s吗？", targetDrive);
    return showTwoButtonBox(owner, "安装建议", text, primary("好的", std::move(accept)),
                            secondary("不，谢谢", std::move(decline)));
}

MessageBoxWindow* showChangeInstalledPathBox(ui::kit::Window* owner, Action browse) {
    // Cancelling is the primary, default button here, so Enter keeps the current path; only the
    // secondary button runs browse.
    return showTwoButtonBox(owner, kPrompt, "检测到已安装模拟器，更改路径将无法读取已有数据。确定更改吗？",
                            primary("取消"), secondary("确定", std::move(browse)));
}

MessageBoxWindow* showQuitSlowDiskBox(ui::kit::Window* owner, Action quit) {
    // Waiting is the primary button, so Enter keeps the install running; quit runs only on an
    // explicit click.
    return showTwoButtonBox(owner, kPrompt, kSlowDiskQuitText, secondary("退出安装", std::move(quit)),
                            primary("继续等待"));
}

MessageBoxWindow* showInstallingBox(ui::kit::Window* owner) {
    return showOneButtonBox(
        owner, kPrompt, "正在安装，请不要退出<n><c 939395>因系统差异，可能耗时1-10分钟</c>", primary("好的"));
}

MessageBoxWindow* showInstallerDataErrorBox(ui::kit::Window* owner, const std::string& packageUrl,
                                            Action closeWindow) {
    return showOneButtonBox(
        owner, "安装错误", "数据错误，请使用浏览器直接下载完整包",
        primary(textById("view_help"), [packageUrl, closeWindow = std::move(closeWindow)] {
            openWebPage(packageUrl);
            closeWindow();
        }));
}

MessageBoxWindow* showSlowInstallerBox(ui::kit::Window* owner, Action quit) {
    return showTwoButtonBox(owner, kPrompt, kSlowInstallerText, secondary("退出安装", std::move(quit)),
                            primary("继续等待"));
}

MessageBoxWindow* showPlayerRunningBox(ui::kit::Window* owner, Action cancelInstall, Action closePlayer) {
    // cancelInstall is copied rather than moved, because it also serves as the close action passed
    // last.
    return showTwoButtonNoticeBox(owner, textById("prompt"), textById("install_mainframe_running_notice"),
                                  secondary("取消安装", cancelInstall),
                                  primary("继续安装", std::move(closePlayer)), cancelInstall);
}

MessageBoxWindow* showNetworkFailureBox(ui::kit::Window* owner, Action retry) {
    // One quit action serves both the "退出" button and the close button; both end the run with code
    // 0.
    const Action quit = [] { endRun(0); };
    return showTwoButtonNoticeBox(owner, textById("prompt"), "网络连接失败，请检查网络后重试",
                                  secondary("退出", quit), primary("重试", std::move(retry)), quit);
}

MessageBoxWindow* showVirtualisationOffBox(ui::kit::Window* owner, Action downloadMirelo5,
                                           Action continueMirelo9, Action closeAction) {
    // closeAction is passed as the builder's last argument, apart from the two buttons.
    return showExtendedBox(owner, kPrompt,
                           "检测到未开启VT，将无法运行Mirelo 9<n>推荐使用<b>Mirelo 5</b>，无需开启VT",
                           {primary("下载Mirelo 5", std::move(downloadMirelo5)),
                            secondary("继续下载Mirelo 9", std::move(continueMirelo9))},
                           std::move(closeAction));
}

MessageBoxWindow* showOldSystemBox(ui::kit::Window* owner, Action confirm) {
    return showOneButtonBox(owner, kPrompt,
                            "此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装",
                            primary("确定", std::move(confirm)));
}

MessageBoxWindow* show32BitSystemBox(ui::kit::Window* owner, Action switchTo32Bit, Action exit) {
    return showTwoButtonQuitBox(owner, kPrompt, "当前模拟器不兼容 32 位操作系统，请下载兼容版本",
                                primary("立即下载", std::move(switchTo32Bit)),
                                secondary("退出", std::move(exit)));
}

MessageBoxWindow* showInstallerErrorBox(ui::kit::Window* owner, Action openHelp) {
    return showOneButtonQuitBox(owner, "安装错误", "安装失败，请点击“查看帮助”按顺序处理",
                                primary(textById("view_help"), std::move(openHelp)));
}

}  // namespace msg
