// Building the main window's layout and painting it once offscreen at scale 1.0 (goal: median ≤ 30 ms).
// Uses the skin tree built by skin/ (layouts and drawn images); without it, a layout of similar size.
// Refusing an image whose header announces 12000 x 12000, through the PNG reader and through the
// resampling decoder (goal: median ≤ 1 ms; decoding it took seconds and most of a gigabyte).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "ui/image/qv_image_control.h"
#include "ui/kit/bitmap.h"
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

// A PNG whose header says 12000 x 12000 RGBA, followed by a start of compressed rows; the CRCs are right,
// so only the size can make a decoder stop.
std::vector<std::uint8_t> hugePngHeader() {
    auto crc = [](const std::uint8_t* data, size_t size) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& body) {
        put32(png, static_cast<std::uint32_t>(body.size()));
        size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        put32(png, crc(png.data() + start, png.size() - start));
    };
    std::vector<std::uint8_t> header;
    put32(header, 12000);
    put32(header, 12000);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", std::vector<std::uint8_t>(4096, 0));
    return png;
}

void BM_HugeImageRefusedBeforeDecoding(benchmark::State& state) {
    const std::vector<std::uint8_t> png = hugePngHeader();
    const double scale = state.range(0) == 0 ? 1.0 : 1.5;
    for (auto _ : state) {
        Bitmap refused = Bitmap::decode(png, scale);
        if (!refused.isNull())
            state.SkipWithError("a 12000 x 12000 image was decoded");
        benchmark::DoNotOptimize(refused);
    }
}
BENCHMARK(BM_HugeImageRefusedBeforeDecoding)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
