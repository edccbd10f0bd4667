/*
 * Turns raw counts into the main window's texts, bar values and row rectangles without touching a
 * window. The tick functions take the caller's counter and return the next one, which the caller
 * stores and passes back. The row rectangles are laid out in a 640-unit-wide frame multiplied by
 * the display scale.
 */
#include "ui/mainframe/progress_texts.h"

#include <cstdio>

namespace mainframe {
namespace {

constexpr double kMiB = 1048576.0;
// The separator and total are wrapped in a colour tag, so the text reads "<done> / <total>M" with
// the second half in grey.
constexpr char kGreyOpen[] = "<c b8b8ba> / ";
constexpr char kGreyClose[] = "M</c>";

// "%0.0f" rounds to the nearest whole number (2.7 gives "3"), unlike apkProgressView, which
// truncates.
std::string wholeNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.0f", value);
    return text;
}

int scaled(float scale, double value) {
    return static_cast<int>(scale * value);
}

}  // namespace

// -1 shows the info text with no bar, and a zero count shows nothing. For example, 3145728 of
// 10485760 bytes at 30% gives "3M / 10M" with the bar at 30, and a 1% report still draws 3.
std::optional<DownloadProgressView> downloadProgressView(int percent, std::uint64_t downloaded,
                                                         std::uint64_t total) {
    if (percent == -1)
        return DownloadProgressView{kGettingInfoText, "", std::nullopt};
    if (downloaded == 0 || total == 0)
        return std::nullopt;
    std::string done;
    // Above 1048575 bytes means at least 1 MiB.
    if (downloaded > 1048575)
        done = wholeNumber(static_cast<double>(downloaded) / kMiB) + "M";
    else if (downloaded > 1023)
        done = wholeNumber(static_cast<double>(downloaded) / 1024.0) + "KB";
    else
        done = std::to_string(downloaded) + "B";
    return DownloadProgressView{
        kDownloadingText, done + kGreyOpen + wholeNumber(static_cast<double>(total) / kMiB) + kGreyClose,
        percent < 3 ? 3 : percent};
}

// From 3 the counter goes 8, 13 … 88, then 93, 94 … 99, and it holds at 99 from then on.
CounterStep fakeProgressTick(int counter) {
    const int shown = counter > 99 ? 99 : counter;
    return {shown, shown + (shown < 90 ? 5 : 1), false};
}

// Counters 0 and 1 jump to 3. Counters from 2 go up by one, and 97 becomes 98 with `stop` set.
CounterStep apkInstallTick(int counter) {
    int next = counter + 1;
    bool stop = false;
    if (counter < 2) {
        next = 3;
    } else if (next > 97) {
        next = 98;
        stop = true;
    }
    return {next, next, stop};
}

// Sizes are truncated by integer division: 5.5 MiB of 20 MiB reads "5M / 20M" with percent 27. A
// size of 0 gives 0. Only the bar is clamped, 1–2 to 3 and 100 or more to 99, and percent is left
// as computed.
ApkProgressView apkProgressView(std::uint64_t done, std::uint64_t size, std::size_t index,
                                std::size_t count) {
    ApkProgressView view;
    view.label = kDownloadingGameText;
    if (count >= 2)
        view.label += " (" + std::to_string(index) + "/" + std::to_string(count) + ")";
    const std::string amount =
        done >= 1048576 ? std::to_string(done / 1048576) + "M" : std::to_string(done / 1024) + "KB";
    view.sizeText = amount + kGreyOpen + std::to_string(size / 1048576) + kGreyClose;
    view.percent = size == 0 ? 0 : static_cast<int>(done * 100 / size);
    view.bar = view.percent;
    if (view.bar == 1 || view.bar == 2)
        view.bar = 3;
    else if (view.bar >= 100)
        view.bar = 99;
    return view;
}

std::string titleText(const std::string& vershow) {
    std::string title = "Mirelo模拟器";
    if (vershow.empty())
        return title;
    title += ' ';
    // Bytes below 0x20 and 0x7f are dropped, while bytes from 0x80 up are kept, so UTF-8 text
    // survives.
    for (char c : vershow)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            title += c;
    return title;
}

int licenceRowWidth(int textWidth, float scale) {
    return static_cast<int>(textWidth + 62.0f * scale);
}

// At scale 1 and width 200 the row spans 220–420 across and 304–336 down.
ui::kit::Rect centredLicenceRow(float scale, int licenceWidth) {
    const int left = static_cast<int>((640 * scale - licenceWidth) / 2);
    const int top = scaled(scale, 304);
    return {left, top, left + licenceWidth, top + scaled(scale, 32)};
}

// The licence row moves left by `a` each step from its centred place, and the path row enters from
// the right edge by `b` each step. At step 5 the path row's left edge reaches 290·scale.
SlideFrame slideFrame(float scale, int licenceWidth, int step) {
    const float s = scale;
    const float d = static_cast<float>(licenceWidth);
    const float x0 = (640 * s - d) / 2;
    const float a = (640 * s - d - 32 * s) / 10;
    const float b = (640 * s - 290 * s) / 5;
    const int licenceLeft = static_cast<int>(x0 - step * a);
    const int pathLeft = static_cast<int>(640 * s - step * b);
    const int top = scaled(s, 304);
    return {{licenceLeft, top, licenceLeft + licenceWidth, scaled(s, 322)},
            {pathLeft, top, pathLeft + scaled(s, 290), scaled(s, 336)}};
}

SlideFrame slideEndFrame(float scale, int licenceWidth) {
    const int top = scaled(scale, 304);
    const int bottom = scaled(scale, 336);
    const int left = scaled(scale, 32);
    return {{left, top, left + licenceWidth, bottom}, {scaled(scale, 290), top, scaled(scale, 608), bottom}};
}

}  // namespace mainframe
