#pragma once
// What the main window shows, worked out from plain values so that it can be checked without a window:
// the download and APK progress texts, the simulated progress counters, the title, the licence row and
// the path row's slide.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/kit/geometry.h"

namespace mainframe {

inline constexpr char kGettingInfoText[] = "正在获取模拟器信息";
inline constexpr char kDownloadingText[] = "正在下载模拟器 ...";
inline constexpr char kInstallingText[] = "正在安装模拟器 ...";
inline constexpr char kDownloadingGameText[] = "正在下载游戏 ...";
inline constexpr char kInstallingGameText[] = "正在安装游戏 ...";

// Page 1 after a progress report; nothing when the report shows nothing new.
struct DownloadProgressView {
    std::string label;     // "installprogresslabel"
    std::string sizeText;  // "filenamelabel" (markup)
    std::optional<int> bar;
};
std::optional<DownloadProgressView> downloadProgressView(int percent, std::uint64_t downloaded,
                                                         std::uint64_t total);

// One tick of the installation's simulated progress: the value shown and the counter after it.
struct CounterStep {
    int shown = 0;
    int next = 0;
    bool stop = false;
};
CounterStep fakeProgressTick(int counter);
// One tick of the game-installing counter (timer 800); `stop` once it holds at 98.
CounterStep apkInstallTick(int counter);

// Page 2 during the APK download: `index` is the 1-based place of the game in a list of `count`.
struct ApkProgressView {
    std::string label;
    std::string sizeText;
    int bar = 0;
    int percent = 0;
};
ApkProgressView apkProgressView(std::uint64_t done, std::uint64_t size, std::size_t index, std::size_t count);
// The libcurl fallback's value as the bar shows it.
inline int apkCurlBar(int value) {
    return value < 3 ? 3 : value;
}

// "Mirelo模拟器", then " " and the display version when there is one (control characters dropped).
std::string titleText(const std::string& vershow);

// Licence row width from the measured text width at `scale`.
int licenceRowWidth(int textWidth, float scale);

// Where the licence row and the path row stand at slide step `step` (0 … 5), and at the end.
struct SlideFrame {
    ui::kit::Rect licenceRow;
    ui::kit::Rect pathRow;
};
inline constexpr int kSlideSteps = 5;
SlideFrame slideFrame(float scale, int licenceWidth, int step);
SlideFrame slideEndFrame(float scale, int licenceWidth);
// The licence row centred before the slide.
ui::kit::Rect centredLicenceRow(float scale, int licenceWidth);

}  // namespace mainframe
