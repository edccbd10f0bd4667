// Names from formats (editions, INI sections and keys, registry keys, settings) match alike under every
// locale: a Turkish one lowers "I" to a dotless i, so a locale-aware comparison misses them. Query text is
// escaped alike too: there the byte of the dotless i is a letter.

#include <gtest/gtest.h>

#include <functional>

#include "config/config_imp.h"
#include "config/edition.h"
#include "config/settings.h"
#include "tests/support/private_home.h"
#include "tests/support/private_locale.h"
#include "utility/ini_file.h"
#include "utility/reg_key.h"

namespace {

TEST(TurkishLocale, NamesFromFormatsMatchWithoutRegardToCase) {
    test_support::PrivateHome home;
    test_support::PrivateLocale turkish("tr_TR", "ISO-8859-9");
    ASSERT_TRUE(turkish.active()) << "localedef could not make tr_TR.ISO-8859-9 (package locales)";
    const struct {
        const char* what;
        std::function<bool()> matches;
    } cases[] = {
        {"edition", [] { return editionFromToken("MIRELO9") == kMirelo9; }},
        {"ini section and key",
         [] {
             return utility::IniFile::parse("[SOFTWARE\\MIRELO]\nPCID=x\n")
                        .value("Software\\Mirelo", "pcid") == "x";
         }},
        {"registry key",
         [] {
             utility::RegKey key;
             return key.RegCreate(utility::RegRoot::CurrentUser, "Software\\MIRELO") ==
                        utility::kRegSuccess &&
                    key.RegRegOpen(utility::RegRoot::CurrentUser, "Software\\Mirelo", utility::kKeyRead) ==
                        utility::kRegSuccess;
         }},
        {"setting",
         [&home] {
             config::loadSettings(home.write("settings.ini", "[IDENTITY]\nCHECKPOSITIONS=1,2,3\n"));
             const bool found = config::settings().checkPositions == std::array<int, 3>{1, 2, 3};
             config::loadSettings();
             return found;
         }},
        {"query escaping", [] { return ConfigImp().getProfileUrl("\xFD", "").ends_with("?openid=%FD"); }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.matches()) << c.what;
}

}  // namespace
