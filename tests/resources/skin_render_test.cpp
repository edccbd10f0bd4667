// The skin preview tool as a user runs it: broken skins must be told apart from good ones, with the file
// and line of each problem, and a window can be rendered in a chosen state.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "standin/services/harness/temp_folder.h"
#include "ui/kit/bitmap.h"
#include "ui/resources/skin_files.h"

namespace {

// exitCode stays -1 when popen fails or the tool does not exit normally, for example when a signal
// kills it, so those runs never pass an exit-code check.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the SKIN_RENDER binary through the shell with stderr merged into stdout. The pipe is read
// in 4 KiB chunks until fread returns 0, so every line the tool prints can be searched afterwards.
ToolRun runTool(const std::string& arguments) {
    ToolRun run;
    std::string command = std::string(SKIN_RENDER) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A 40 x 20 window whose tab layout holds a label on page 0 and a plain control on page 1, each
// with its own solid background. A single pixel then shows which page was drawn.
constexpr const char* kGood = R"(<Window size="40,20"><TabLayout name="tabs">
  <Label name="lbl" bkcolor="#FF0000FF" text="x"/><Control bkcolor="#FFFF0000"/></TabLayout></Window>)";

// Each case fills a fresh skin folder and output folder, runs the tool with its options, and
// checks the exit code and that each expected phrase appears somewhere in the output. Positions
// are reported as file:line:column, so the third line's two-space indent gives column 3. After the
// cases, a missing skin folder must exit 1, and "--scale 3" with a single folder must exit 2.
TEST(SkinRender, BrokenSkinsAreToldWithFileAndLineAndFailTheRun) {
    struct File {
        const char* name;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        const char* options;
        int exitCode;
        std::vector<std::string> said;
    } cases[] = {
        {"an empty folder", {}, "", 1, {"no layouts in "}},
        {"an empty layout", {{"a.xml", ""}}, "", 1, {"a.xml", "1 layouts, 1 problems"}},
        {"a wrong root", {{"a.xml", "<Dialog/>"}}, "", 1, {"root element is <Dialog>, not <Window>"}},
        {"a folder without images",
         {{"a.xml",
           "<Window size=\"10,10\" bkimage=\"bg.png\">\n<Button normalimage=\"file='b\\c.png'\"/></Window>"}},
         "",
         1,
         {"a.xml:1:1: missing image bg.png (bkimage of <Window>)",
          "a.xml:2:1: missing image b\\c.png (normalimage of <Button>)"}},
        {"unknown classes and attributes",
         {{"sub/a.xml",
           "<Window size=\"10,10\" sparkle=\"1\">\n<VerticalLayout>\n  <Bogus/>\n  <Control colour=\"red\"/>"
           "\n</VerticalLayout></Window>"}},
         "",
         1,
         {"sub/a.xml:1:1: unknown attribute sparkle of <Window>",
          "sub/a.xml:3:3: unknown control class <Bogus>",
          "sub/a.xml:4:3: unknown attribute colour of <Control>"}},
        {"a state naming no control", {{"a.xml", kGood}}, "--hide nothing", 1, {"no control \"nothing\""}},
        {"a good skin and a language bundle",
         {{"a.xml", kGood}, {"language/x.xml", "<StringBundle ver=\"1\"/>"}},
         "",
         0,
         {"a@1.0.png", "a@2.0.png", "1 layouts, 0 problems"}},
    };
    for (const auto& c : cases) {
        standin::TempFolder skin;
        standin::TempFolder out;
        for (const auto& file : c.files)
            skin.write(file.name, file.text);
        // Options come first, then the skin folder, then the output folder. An empty options
        // string only leaves a leading space, which the shell drops.
        ToolRun run =
            runTool(std::string(c.options) + " " + skin.path().string() + " " + out.path().string());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.output;
        for (const auto& text : c.said)
            EXPECT_NE(run.output.find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                                << run.output;
    }
    standin::TempFolder out;
    ToolRun missing = runTool("/nonexistent/skin " + out.path().string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("skin folder not found: /nonexistent/skin"), std::string::npos);
    EXPECT_EQ(runTool("--scale 3 " + out.path().string()).exitCode, 2);
}

TEST(SkinRender, RendersAWindowInTheStateAsked) {
    standin::TempFolder skin;
    standin::TempFolder out;
    skin.write("a.xml", kGood);
    // --select tabs=1 shows the second page. At scale 1.0, pixel (20, 10) is the middle of the 40
    // x 20 window, so it must carry page 1's colour and not the label's.
    ToolRun run = runTool("--scale 1.0 --select tabs=1 " + skin.path().string() + " " + out.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto png = ui::resources::readWholeFile(out.file("a@1.0.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(ui::kit::Bitmap::decode(*png).pixelAt(20, 10), 0xFFFF0000u) << "the second page";
}

// With only an output folder, the tool renders the built-in skin. The second run checks the
// layout, scale, select, show and @-text options against the real skin.
TEST(SkinRender, TheBuiltInSkinRendersCleanInEveryState) {
    standin::TempFolder out;
    ToolRun all = runTool(out.path().string());
    EXPECT_EQ(all.exitCode, 0) << all.output;
    EXPECT_NE(all.output.find("mainframe@2.0.png"), std::string::npos) << all.output;
    ToolRun page = runTool(
        "--layout mainframe.xml --scale 1.5 --select maintab=2 --show boxLayout"
        " --text apkinstallprogresslabel=@prompt " +
        out.path().string());
    EXPECT_EQ(page.exitCode, 0) << page.output;
}

}  // namespace
