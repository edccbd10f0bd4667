// Building the main window's layout and painting it once offscreen at scale 1.0 (goal: median ≤ 30 ms).
// Uses the skin tree built by skin/ (layouts and drawn images); without it, a layout of similar size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ui/image/qv_image_control.h"
#include "ui/kit/image_store.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/window.h"

namespace {

using namespace ui::kit;

const char* kFallbackLayout = R"(<Window size="656,416" caption="0,0,0,250">
  <VerticalLayout inset="4,4,4,4" bkcolor="#FF1F1F29">
    <HorizontalLayout height="40"><Label text="Mirelo" font="1" textcolor="#FFFFFFFF"/>
      <Button width="36" tooltip="@minimize_tip"/><Button width="36" tooltip="@close_tip"/></HorizontalLayout>
    <TabLayout name="maintab">
      <VerticalLayout>
        <Option float="true" pos="220,304,420,336" text="I have read and agree to" textcolor="#FFB8B8BA"/>
        <Button float="true" pos="180,220,460,276" font="2" text="Install" bkcolor="#FFFADE4B" borderround="8,8"/>
        <Label float="true" pos="0,236,640,278" font="1" align="center" text="Preparing ..." textcolor="#FFB8B8BA"/>
        <Label float="true" pos="380,226,580,256" showhtml="true" text="356M&lt;c b8b8ba&gt; / 512M&lt;/c&gt;"/>
        <Progress float="true" pos="60,262,580,266" value="40" forecolor="#FFFADE4B"/>
      </VerticalLayout>
      <VerticalLayout/><VerticalLayout/>
    </TabLayout>
  </VerticalLayout>
</Window>)";

void installSkin() {
    static bool done = false;
    if (done)
        return;
    done = true;
    std::string tree = SKIN_TREE;
    SkinHooks hooks;
    hooks.readFile = [tree](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        if (tree.empty())
            return std::nullopt;
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::ifstream in(tree + "/" + relative, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    };
    hooks.resolveText = [](const std::string& text) { return text; };
    hooks.colorAt = [](int) -> std::uint32_t { return 0xFF36363D; };
    setSkinHooks(std::move(hooks));
    setDpiScale(1.0f, 0);
    for (int id = 0; id <= 12; ++id)
        registerSharedFont(id, {"Microsoft YaHei UI", 12 + 2 * id});
    registerQVImageControlFactory();
}

void load(Window& window) {
    if (window.loadLayout("mainframe.xml")) {
        window.loadLayoutText(kFallbackLayout, "fallback.xml");
    }
}

// Images already decoded (every window after the first one).
void BM_MainframeBuildAndPaint(benchmark::State& state) {
    installSkin();
    for (auto _ : state) {
        Window window;
        load(window);
        benchmark::DoNotOptimize(renderWindow(window));
    }
}
BENCHMARK(BM_MainframeBuildAndPaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The first window of the run: every image decoded on the way.
void BM_MainframeBuildAndPaintColdImages(benchmark::State& state) {
    installSkin();
    for (auto _ : state) {
        clearSkinImages();
        Window window;
        load(window);
        benchmark::DoNotOptimize(renderWindow(window));
    }
}
BENCHMARK(BM_MainframeBuildAndPaintColdImages)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
