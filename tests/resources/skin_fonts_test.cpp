/*
 * Checks the skin font helpers: the face name chosen by the boolean flag, the pixel size of each
 * of the thirteen shared font ids, and that after installFontAliases fontconfig resolves both skin
 * face names to one installed CJK family. matchedFamily runs the usual fontconfig steps: it parses
 * the name, applies config and default substitution, then takes the best match's family.
 */
#include "ui/resources/skin_fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace ui::resources {
namespace {

// Returns an empty string when nothing matches or the match carries no family. The parsed pattern
// is destroyed in every case, and the match only when one came back.
std::string matchedFamily(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string name;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch) {
        name = reinterpret_cast<const char*>(matched);
    }
    FcPatternDestroy(pattern);
    if (match) {
        FcPatternDestroy(match);
    }
    return name;
}

TEST(SkinFontsTest, FaceAndSizes) {
    EXPECT_EQ(skinFontFace(true), "Microsoft YaHei UI");
    EXPECT_EQ(skinFontFace(false), "微软雅黑");
    const int sizes[] = {12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48};
    for (int id = 0; id < 13; ++id) {
        EXPECT_EQ(sharedFontPixelSize(id), sizes[id]) << id;
    }
}

TEST(SkinFontsTest, SkinFacesResolveToTheInstalledCjkFace) {
    ASSERT_TRUE(installFontAliases());
    EXPECT_EQ(matchedFamily("Microsoft YaHei UI"), "WenQuanYi Micro Hei");
    EXPECT_EQ(matchedFamily("微软雅黑"), "WenQuanYi Micro Hei");
}

}  // namespace
}  // namespace ui::resources
