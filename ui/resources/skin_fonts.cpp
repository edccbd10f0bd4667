/*
 * Chooses the skin's font face and the shared fonts' pixel sizes. It also loads alias rules into
 * fontconfig's current configuration, so that the face names the layouts use resolve to the CJK
 * face installed here.
 */
#include "ui/resources/skin_fonts.h"

#include <fontconfig/fontconfig.h>

#include "base/log/log.h"

namespace ui::resources {
namespace {

// Our own rules, loaded into the process's fontconfig state, so no system or user file is needed.
constexpr char kAliasRules[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Microsoft YaHei UI</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>Microsoft YaHei</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>微软雅黑</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
</fontconfig>
)";

}  // namespace

std::string skinFontFace(bool systemIs62OrLater) {
    return systemIs62OrLater ? "Microsoft YaHei UI" : "微软雅黑";
}

int sharedFontPixelSize(int id) {
    // Sizes rise in steps of 2 up to id 6 (24 pixels), then in steps of 4 from 28: id 7 gives 28
    // and id 12 gives 48.
    return id <= 6 ? 12 + 2 * id : 28 + 4 * (id - 7);
}

bool loadFontConfiguration() {
    return FcInit();
}

bool installFontAliases() {
    if (!loadFontConfiguration()) {
        LOGP("fontconfig init failed");
        return false;
    }
    FcConfig* config = FcConfigGetCurrent();
    // The rules are added to the configuration that is already current. The final FcTrue makes
    // fontconfig report parse errors in them.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliasRules), FcTrue)) {
        LOGP("font alias rules refused");
        return false;
    }
    return true;
}

}  // namespace ui::resources
