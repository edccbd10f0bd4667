// What the main window shows, from plain values: progress texts, counters, title, licence row, slide.

#include <gtest/gtest.h>

#include <vector>

#include "ui/mainframe/progress_texts.h"

namespace {

using namespace mainframe;

// -1 means nothing is known yet, so the view shows the getting-info label with no sizes and no
// bar. A zero total or a zero download count with a real percent gives no view at all. The bar
// never shows below 3, so 0% and 1% both give 3. Counts below 1024 print in B and counts below 1
// MiB in KB; 1048575 prints as 1024KB, so KB is not truncated. Totals always print in whole M.
TEST(DownloadProgressView, TextsForEachKindOfReport) {
    struct Case {
        int percent;
        std::uint64_t downloaded;
        std::uint64_t total;
        bool shows;
        std::string label;
        std::string sizeText;
        std::optional<int> bar;
    };
    const Case cases[] = {
        {-1, 0, 0, true, kGettingInfoText, "", std::nullopt},
        {0, 512 * 1024, 1ull << 30, true, kDownloadingText, "512KB<c b8b8ba> / 1024M</c>", 3},
        {69, 356ull << 20, 512ull << 20, true, kDownloadingText, "356M<c b8b8ba> / 512M</c>", 69},
        {1, 1023, 1ull << 20, true, kDownloadingText, "1023B<c b8b8ba> / 1M</c>", 3},
        {1, 1048575, 3ull << 30, true, kDownloadingText, "1024KB<c b8b8ba> / 3072M</c>", 3},
        {40, 100, 0, false, "", "", std::nullopt},
        {40, 0, 100, false, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto view = downloadProgressView(c.percent, c.downloaded, c.total);
        ASSERT_EQ(view.has_value(), c.shows) << c.downloaded;
        if (!view)
            continue;
        EXPECT_EQ(view->label, c.label);
        EXPECT_EQ(view->sizeText, c.sizeText);
        // bar is optional: it is nullopt when the report shows no bar.
        EXPECT_EQ(view->bar, c.bar);
    }
}

// Runs `tick` from `counter` until it stops or `limit` ticks have passed; the values shown.
template <typename Tick>
std::vector<int> run(Tick tick, int counter, int limit) {
    // The shown value is recorded before the stop check, so the stopping tick's value is kept.
    // `limit` bounds a tick that never stops.
    std::vector<int> shown;
    for (int i = 0; i < limit; ++i) {
        const CounterStep step = tick(counter);
        shown.push_back(step.shown);
        counter = step.next;
        if (step.stop)
            break;
    }
    return shown;
}

// From 3 the value rises by 5 to 93 (19 values), then by 1 to 99, and then stays there without
// stopping. The run is cut at the expected length, so the five extra 99s show it holds.
TEST(SimulatedProgress, InstallationClimbsByFiveThenOneAndHoldsAt99) {
    std::vector<int> expected;
    for (int v = 3; v <= 93; v += 5)
        expected.push_back(v);
    for (int v = 94; v <= 99; ++v)
        expected.push_back(v);
    expected.insert(expected.end(), 5, 99);
    EXPECT_EQ(run(fakeProgressTick, 3, static_cast<int>(expected.size())), expected);
}

// From counter 0 the first value shown is 3 and each tick adds 1 up to 98, where the tick stops.
// That is 96 values, well inside the limit of 200.
TEST(SimulatedProgress, GameInstallingClimbsFrom3To98AndStops) {
    std::vector<int> expected;
    for (int v = 3; v <= 98; ++v)
        expected.push_back(v);
    EXPECT_EQ(run(apkInstallTick, 0, 200), expected);
}

// Bar from done/size: 0.5% gives 0, 1% and 2% give 3, 50% gives 50, and a full download is held at
// 99. A zero size gives a zero bar and zero figures without dividing. The "(i/n)" suffix appears
// only when count is above 1.
TEST(ApkProgressView, BarLabelAndSizes) {
    struct Case {
        std::uint64_t done, size;
        std::size_t index, count;
        std::string label;
        std::string sizeText;
        int bar;
    };
    const Case cases[] = {
        {1ull << 20, 100ull << 20, 1, 1, kDownloadingGameText, "1M<c b8b8ba> / 100M</c>", 3},
        {2ull << 20, 100ull << 20, 2, 3, std::string(kDownloadingGameText) + " (2/3)",
         "2M<c b8b8ba> / 100M</c>", 3},
        {512 * 1024, 100ull << 20, 1, 2, std::string(kDownloadingGameText) + " (1/2)",
         "512KB<c b8b8ba> / 100M</c>", 0},
        {50ull << 20, 100ull << 20, 1, 1, kDownloadingGameText, "50M<c b8b8ba> / 100M</c>", 50},
        {100ull << 20, 100ull << 20, 1, 1, kDownloadingGameText, "100M<c b8b8ba> / 100M</c>", 99},
        {10, 0, 1, 1, kDownloadingGameText, "0KB<c b8b8ba> / 0M</c>", 0},
    };
    for (const Case& c : cases) {
        const ApkProgressView view = apkProgressView(c.done, c.size, c.index, c.count);
        EXPECT_EQ(view.label, c.label) << c.done;
        EXPECT_EQ(view.sizeText, c.sizeText) << c.done;
        EXPECT_EQ(view.bar, c.bar) << c.done;
    }
    EXPECT_EQ(apkCurlBar(1), 3);
    EXPECT_EQ(apkCurlBar(57), 57);
}

// Product name and version are joined by one space, with no space for an empty version. Control
// characters are dropped: the newline and the ESC go, while "[1m" stays.
TEST(TitleText, VersionFromTheServicesIsShownWithoutControlCharacters) {
    EXPECT_EQ(titleText(""), "Mirelo模拟器");
    EXPECT_EQ(titleText("9.2.3.2"), "Mirelo模拟器 9.2.3.2");
    EXPECT_EQ(titleText("9.2\n\x1b[1m3"), "Mirelo模拟器 9.2[1m3");
}

// At scale 1 a 120-pixel text gives a 182-wide row (text plus 62 times scale). Centred in 640,
// that row has left 229, top 304 and height 32. Step 0 keeps the licence row centred, with the
// 290-wide path row starting at the right edge, 640. Every step moves both rows left. The end
// frame puts the licence row at 32 and the path row from 290 to 608.
TEST(SlideGeometry, RowsAtEveryScale) {
    struct Case {
        float scale;
        int textWidth;
        int licenceLeftAtEnd, pathLeftAtEnd, pathRightAtEnd;
    };
    const Case cases[] = {{1.0f, 120, 32, 290, 608}, {1.5f, 180, 48, 435, 912}, {2.0f, 240, 64, 580, 1216}};
    for (const Case& c : cases) {
        const int width = licenceRowWidth(c.textWidth, c.scale);
        EXPECT_EQ(width, static_cast<int>(c.textWidth + 62 * c.scale));
        const ui::kit::Rect centred = centredLicenceRow(c.scale, width);
        EXPECT_EQ(centred.left, static_cast<int>((640 * c.scale - width) / 2));
        EXPECT_EQ(centred.top, static_cast<int>(304 * c.scale));
        EXPECT_EQ(centred.height(), static_cast<int>(32 * c.scale));

        const SlideFrame first = slideFrame(c.scale, width, 0);
        EXPECT_EQ(first.licenceRow.left, centred.left) << c.scale;
        EXPECT_EQ(first.pathRow.left, static_cast<int>(640 * c.scale)) << c.scale;
        EXPECT_EQ(first.licenceRow.bottom, static_cast<int>(322 * c.scale));
        int lastLicence = first.licenceRow.left;
        int lastPath = first.pathRow.left;
        for (int step = 1; step <= kSlideSteps; ++step) {
            const SlideFrame frame = slideFrame(c.scale, width, step);
            EXPECT_LT(frame.licenceRow.left, lastLicence);
            EXPECT_LT(frame.pathRow.left, lastPath);
            EXPECT_EQ(frame.licenceRow.width(), width);
            EXPECT_EQ(frame.pathRow.width(), static_cast<int>(290 * c.scale));
            lastLicence = frame.licenceRow.left;
            lastPath = frame.pathRow.left;
        }
        const SlideFrame end = slideEndFrame(c.scale, width);
        EXPECT_EQ(end.licenceRow.left, c.licenceLeftAtEnd) << c.scale;
        EXPECT_EQ(end.licenceRow.right, c.licenceLeftAtEnd + width);
        EXPECT_EQ(end.pathRow.left, c.pathLeftAtEnd) << c.scale;
        EXPECT_EQ(end.pathRow.right, c.pathRightAtEnd) << c.scale;
        EXPECT_EQ(end.pathRow.bottom, static_cast<int>(336 * c.scale));
    }
}

}  // namespace
