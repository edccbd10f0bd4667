// Start-up as the program runs it: the built-in archive (no skin folder or text table beside the test
// binary) handed to the UI kit, and every layout of the skin built by the kit from it.

#include "ui/resources/skin_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log/log.h"
#include "ui/image/qv_image_control.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/window.h"
#include "ui/resources/skin_resources.h"

namespace ui::resources {
namespace {

std::vector<std::string> loggedLines;

void keepLogLine(const char* tag, int, const char* message) {
    loggedLines.push_back(std::string(tag) + ": " + message);
}

class SkinStartupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        initSkinResources();
        registerQVImageControlFactory();
    }
    void SetUp() override {
        loggedLines.clear();
        previousSink_ = common::setLogSink(keepLogLine);
    }
    void TearDown() override { common::setLogSink(previousSink_); }

  private:
    common::LogSink previousSink_ = nullptr;
};

TEST_F(SkinStartupTest, KitReadsFilesTextsAndColoursThroughTheSkin) {
    const ui::kit::SkinHooks& hooks = ui::kit::skinHooks();
    ASSERT_TRUE(hooks.readFile && hooks.resolveText && hooks.colorAt);
    EXPECT_TRUE(hooks.readFile("common9\\btn_sure_normal.png"));
    EXPECT_TRUE(hooks.readFile("enlarge200\\common9\\btn_sure_normal.png"));
    EXPECT_FALSE(hooks.readFile("common9\\no_such.png"));
    EXPECT_EQ(hooks.resolveText("@prompt"), "提示");
    EXPECT_EQ(hooks.resolveText("@install_onekey_install"), "一键安装");
    EXPECT_EQ(hooks.colorAt(3), 0xFF36363Du);
    EXPECT_EQ(hooks.colorAt(4), 0xFF28282Eu);
    EXPECT_EQ(skinResources().languageCode(), "zh_CN");
}

TEST_F(SkinStartupTest, ChineseBundleAnswersIdsTheTableLacks) {
    ASSERT_TRUE(loadLanguageBundleFile("language\\downloader_cn.xml", [](std::string_view text) {
        return skinResources().bundle().load(text);
    }));
    EXPECT_EQ(textById("Label_choice_path"), "请选择安装路径");
    EXPECT_EQ(textById("prompt"), "提示");
}

TEST_F(SkinStartupTest, EveryLayoutBuildsInTheKit) {
    for (const char* layout :
         {"mainframe.xml", "downloaderbox.xml", "downloaderErrorBox.xml", "xml_messagebox_protocol.xml",
          "xml_to32player.xml", "common\\xml_messagebox_noicon.xml", "common\\xml_messageboxex.xml"}) {
        ui::kit::Window window;
        EXPECT_FALSE(window.loadLayout(layout).has_value()) << layout;
    }
    // The kit logs every class or attribute it does not know; the skin must use none.
    for (const std::string& line : loggedLines) {
        EXPECT_EQ(line.find("unknown"), std::string::npos) << line;
    }
}

TEST_F(SkinStartupTest, MainWindowHoldsTheNamedControls) {
    ui::kit::Window window;
    ASSERT_FALSE(window.loadLayout("mainframe.xml").has_value());
    for (const char* name : {"backgroundImage",
                             "maskLayerControl",
                             "gameLayout",
                             "iconControl",
                             "nameLabel",
                             "iconMnqControl",
                             "titlebar",
                             "titlename",
                             "minbtn",
                             "closebtn",
                             "maintab",
                             "boxLayout",
                             "protocoleLayout",
                             "acceptprotocolopt",
                             "protocollinkbtn",
                             "userdefinitionBtn",
                             "installpathui",
                             "pathedit",
                             "browsebtn",
                             "installnowbtn",
                             "preReadyLabel",
                             "installprogresslabel",
                             "filenamelabel",
                             "installprogressbar",
                             "homepageBtn",
                             "apkinstallprogresslabel",
                             "apkfilenamelabel",
                             "apkinstallprogressbar",
                             "tastenowbtn",
                             "connectUsBtn",
                             "downloadByBrowserBtn",
                             "restartPCBtn"}) {
        EXPECT_NE(window.findControl(name), nullptr) << name;
    }
    EXPECT_EQ(window.findControl("installnowbtn")->displayText(), "一键安装");
}

}  // namespace
}  // namespace ui::resources
