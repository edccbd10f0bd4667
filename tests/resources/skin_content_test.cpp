// The built skin as the program carries it: every layout is XML, every image it names is packed at both
// resolutions, and the text tables hold what the windows ask for.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>
#include <string>

#include "skin/skin_archive_blob.h"
#include "ui/resources/language_bundle.h"
#include "ui/resources/skin_archive_reader.h"
#include "ui/resources/text_table.h"

namespace ui::resources {
namespace {

// Unpacks the embedded skin archive once for the whole suite. Every test reads the shared table_,
// which exists only between SetUpTestSuite and TearDownTestSuite.
class SkinContentTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        table_ = new SkinFileTable(extractSkinArchive(skin::embeddedSkinArchive()));
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }

    // at() throws std::out_of_range for a name that is not in the table, which fails the calling
    // test. The layout test therefore asserts count() first.
    static std::string text(const std::string& name) {
        const auto& bytes = table_->at(name);
        return {bytes.begin(), bytes.end()};
    }

    static SkinFileTable* table_;
};

SkinFileTable* SkinContentTest::table_ = nullptr;

// These are archive names with forward slashes, the form the table stores.
const char* const kLayouts[] = {"mainframe.xml",
                                "downloaderbox.xml",
                                "downloaderErrorBox.xml",
                                "xml_messagebox_protocol.xml",
                                "xml_to32player.xml",
                                "common/xml_messagebox_noicon.xml",
                                "common/xml_messageboxex.xml"};

// "file.png" or "file='dir\file.png' corner='…'" -> "dir/file.png".
std::string imageFile(std::string value) {
    // Example: for "file='dir\a.png' corner='2,2,2,2'", start points just past the first quote and
    // the substring runs to the next quote, giving dir\a.png. If the closing quote is missing,
    // find returns npos and substr takes the rest of the value.
    const std::string marker = "file='";
    if (const size_t at = value.find(marker); at != std::string::npos) {
        const size_t start = at + marker.size();
        value = value.substr(start, value.find('\'', start) - start);
    }
    // Layouts name images with backslashes but the table uses slashes, so "dir\a.png" becomes
    // "dir/a.png".
    for (char& c : value) {
        if (c == '\\') {
            c = '/';
        }
    }
    return value;
}

// Any attribute name ending in "image" counts, compared with case kept.
bool isImageAttribute(const std::string& name) {
    return name == "bkimage" || name.ends_with("image") || name == "foreimage";
}

// Walks the whole element tree depth first. Each non-empty image attribute adds its file name to
// the set, so an image used by several controls is checked only once.
void collectImages(const pugi::xml_node& node, std::set<std::string>& images) {
    for (const pugi::xml_attribute attribute : node.attributes()) {
        if (isImageAttribute(attribute.name()) && *attribute.value() != '\0') {
            images.insert(imageFile(attribute.value()));
        }
    }
    for (const pugi::xml_node child : node.children()) {
        collectImages(child, images);
    }
}

// Each layout must parse and have a Window root, and every image it names must be packed both as
// named and again under enlarge200/. The twelve loading frames and the two message icons are
// checked by their names.
TEST_F(SkinContentTest, EveryLayoutParsesAndItsImagesExistAtBothResolutions) {
    for (const char* layout : kLayouts) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(table_->count(layout), 1u);
        pugi::xml_document document;
        const std::string bytes = text(layout);
        const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
        // A parse failure reports pugixml's description and the byte offset where it stopped.
        ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
        ASSERT_STREQ(document.document_element().name(), "Window");
        std::set<std::string> images;
        collectImages(document.document_element(), images);
        for (const std::string& image : images) {
            EXPECT_EQ(table_->count(image), 1u) << image;
            EXPECT_EQ(table_->count("enlarge200/" + image), 1u) << image;
        }
    }
    for (int frame = 1; frame <= 12; ++frame) {
        EXPECT_EQ(table_->count("loading/" + std::to_string(frame) + ".png"), 1u) << frame;
        EXPECT_EQ(table_->count("enlarge200/loading/" + std::to_string(frame) + ".png"), 1u) << frame;
    }
    EXPECT_EQ(table_->count("common/msg_noice48.png"), 1u);
    EXPECT_EQ(table_->count("common/msg_ok48.png"), 1u);
}

TEST_F(SkinContentTest, TextTableHasEveryLanguageAndEveryKeyInUse) {
    const std::string tsv = text("multi_language.tsv");
    // The table must use CRLF line ends. Its first row, up to the first CRLF, must be "Code",
    // "language_code" and then these 19 codes, separated by tabs and in this order.
    ASSERT_TRUE(tsv.find("\r\n") != std::string::npos);
    const char* const codes[] = {"en_US", "zh_TW", "zh_CN", "ko_KR", "vi_VN", "th_TH", "in_ID",
                                 "ja_JP", "ru_RU", "pt_PT", "es_ES", "ar_IL", "tr_TR", "fr_FR",
                                 "de_DE", "it_IT", "fa_IR", "ms_MY", "uk_UA"};
    const std::string codeRow = tsv.substr(0, tsv.find("\r\n"));
    std::string expectedRow = "Code\tlanguage_code";
    for (const char* code : codes) {
        expectedRow += std::string("\t") + code;
    }
    EXPECT_EQ(codeRow, expectedRow);

    struct Expected {
        const char* key;
        const char* english;
        const char* chinese;
    };
    const Expected keys[] = {
        {"install_confirm_protocol_header", "I have read and agree to", "已阅读并同意"},
        {"install_onekey_install", "Install", "一键安装"},
        {"wait_check_install_environ", "Preparing the installation environment...", "正在准备安装环境 ..."},
        {"install_run_player", "Try now", "立即体验"},
        {"exist_wait", "Exiting Mirelo, please wait...", "正在退出模拟器 ..."},
        {"install_mainframe_running_notice",
         "The main program is running! Do you want to close the main program?",
         "检测到模拟器正在运行，继续安装将会退出"},
        {"view_help", "View help", "查看帮助"},
        {"minimize_tip", "Minimize", "最小化"},
        {"close_tip", "Close", "关闭"},
        {"download_close", "Close", "关闭"},
        {"prompt", "Prompt", "提示"},
        {"no_more_prompt_option", "No more prompt", "不再提示"},
        {"confirm", "Confirm", "确定"},
    };
    // value() throws if the table gives no map for a code, and at() throws for a key that is
    // missing; either one fails the test.
    const TextMap english = parseTextTable(tsv, "en_US").value();
    const TextMap chinese = parseTextTable(tsv, "zh_CN").value();
    for (const Expected& key : keys) {
        EXPECT_EQ(english.at(key.key), key.english) << key.key;
        EXPECT_EQ(chinese.at(key.key), key.chinese) << key.key;
    }
    // Each of the 19 languages must give non-empty text for every key above, not just English and
    // Chinese.
    for (const char* code : codes) {
        const TextMap texts = parseTextTable(tsv, code).value();
        for (const Expected& key : keys) {
            EXPECT_FALSE(texts.at(key.key).empty()) << code << " " << key.key;
        }
    }
}

// Each of the 16 bundle files must be XML with a StringBundle root at ver 100, where every String
// has text and a unique id. There must be 51 ids, except in Vietnamese, which has 50 and lacks
// Label_choice_path.
TEST_F(SkinContentTest, EveryLanguageBundleLoadsWithItsIds) {
    const char* const suffixes[] = {"ar", "cn", "de", "en", "es", "fa", "fr", "id",
                                    "jp", "kr", "pt", "ru", "th", "tr", "tw", "vn"};
    for (const char* suffix : suffixes) {
        SCOPED_TRACE(suffix);
        const std::string name = std::string("language/downloader_") + suffix + ".xml";
        ASSERT_EQ(table_->count(name), 1u);
        const std::string bundleText = text(name);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_buffer(bundleText.data(), bundleText.size()));
        EXPECT_STREQ(document.document_element().name(), "StringBundle");
        EXPECT_STREQ(document.document_element().attribute("ver").value(), "100");
        std::set<std::string> ids;
        for (const pugi::xml_node child : document.document_element().children("String")) {
            EXPECT_NE(*child.text().get(), '\0') << child.attribute("id").value();
            // insert returns false as its second member when an id repeats.
            EXPECT_TRUE(ids.insert(child.attribute("id").value()).second) << child.attribute("id").value();
        }
        const bool vietnamese = std::string(suffix) == "vn";
        EXPECT_EQ(ids.size(), vietnamese ? 50u : 51u);
        EXPECT_EQ(ids.count("Label_choice_path"), vietnamese ? 0u : 1u);
        // The same text must also load through LanguageBundle, which is stricter about which
        // elements it keeps.
        LanguageBundle bundle;
        EXPECT_TRUE(bundle.load(bundleText));
    }
    // Spot checks that ids map to the right text in Chinese and in English.
    LanguageBundle chinese;
    ASSERT_TRUE(chinese.load(text("language/downloader_cn.xml")));
    EXPECT_EQ(chinese.find("Button_install_fast"), "快速安装");
    EXPECT_EQ(chinese.find("MsgBox_error"), "错误");
    EXPECT_EQ(chinese.find("MsgBox_error_path"), "文件路径无效！请重新输入。");
    EXPECT_EQ(chinese.find("Label_choice_path"), "请选择安装路径");
    LanguageBundle english;
    ASSERT_TRUE(english.load(text("language/downloader_en.xml")));
    EXPECT_EQ(english.find("Button_install_fast"), "Install");
    EXPECT_EQ(english.find("MsgBox_error"), "Error");
    EXPECT_EQ(english.find("MsgBox_error_path"), "Error file path");
    EXPECT_EQ(english.find("Label_choice_path"), "Please select file path");
}

}  // namespace
}  // namespace ui::resources
