/*
 * Tests how a language bundle loads XML and finds strings by id. It also tests loading a bundle
 * file through the shared skin resources, which hand the file's text to a parse callback and retry
 * when that callback fails.
 */
#include "ui/resources/language_bundle.h"

#include <gtest/gtest.h>

#include "standin/services/harness/temp_folder.h"
#include "ui/resources/skin_resources.h"

namespace ui::resources {
namespace {

// Only elements named exactly String, under any root, that have an id and non-empty text are kept.
// A repeated id keeps its last text, and find returns an empty result for anything skipped.
TEST(LanguageBundleTest, TakesStringElementsWithIdAndText) {
    LanguageBundle bundle;
    ASSERT_TRUE(bundle.load(R"(<?xml version="1.0" encoding="utf-8"?>
<AnyRoot ver="7">
  <String id="MsgBox_error">错误</String>
  <string id="lower">ignored</string>
  <String>no id</String>
  <String id="empty"></String>
  <Other id="other">ignored</Other>
  <String id="twice">first</String>
  <String id="twice">second</String>
</AnyRoot>)"));
    EXPECT_EQ(bundle.find("MsgBox_error"), "错误");
    EXPECT_EQ(bundle.find("twice"), "second");
    EXPECT_FALSE(bundle.find("lower"));
    EXPECT_FALSE(bundle.find("empty"));
    EXPECT_FALSE(bundle.find("other"));
}

// Text that is not XML, an empty string and a lone comment are all refused, and none of them
// leaves entries behind.
TEST(LanguageBundleTest, RefusesTextThatIsNotXml) {
    LanguageBundle bundle;
    EXPECT_FALSE(bundle.load("this is not xml <String id=\"a\">b"));
    EXPECT_FALSE(bundle.load(""));
    EXPECT_FALSE(bundle.load("<!-- only a comment -->"));
    EXPECT_TRUE(bundle.empty());
}

// The bundle path goes through the process's skin files; an empty archive and a skin folder stand in.
TEST(LanguageBundleFileTest, RetriesThreeTimesThenGivesUp) {
    standin::TempFolder program;
    program.write("skin/language/downloader_cn.xml",
                  std::string_view("<StringBundle/>\0garbage after the NUL", 37));
    // The skin folder under the temporary program folder is used, with an empty archive, so the
    // file can come only from disk.
    skinResources().init(program.slashed(), {});

    int calls = 0;
    std::string seen;
    // A file that cannot be found fails at once, without calling the callback.
    EXPECT_FALSE(loadLanguageBundleFile("language\\downloader_xx.xml", [&](std::string_view) {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 0);

    // A callback that keeps returning false is called three times, and then the load reports
    // failure.
    EXPECT_FALSE(loadLanguageBundleFile("language\\downloader_cn.xml", [&](std::string_view text) {
        seen = text;
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seen, "<StringBundle/>");

    // Success depends only on the callback, here a real bundle load into the skin resources' own
    // bundle.
    EXPECT_TRUE(loadLanguageBundleFile("language\\downloader_cn.xml", [&](std::string_view text) {
        return skinResources().bundle().load(text);
    }));
}

}  // namespace
}  // namespace ui::resources
