/*
 * Tests readPlayerConfig, which parses a document with a ReadContext of edition, a Windows 7 flag
 * and a download base URL. It fills the record for the active edition and, separately, the mnq5
 * record. The tests cover which member each edition reads, how each field handles missing or
 * mistyped values, and the refusal of anything that is not one acceptable JSON object. A refusal
 * returns false with both records untouched.
 */
#include "config/remote/remote_config_reader.h"

#include <gtest/gtest.h>

#include "config/edition.h"

namespace {

using config::remote::ReadContext;
using config::remote::readPlayerConfig;

// Every member carries its own version, so the entry that was read shows in `ver`.
const std::string kEveryMember = R"json({
  "mnq":      {"ver": "3", "vershow": "3.0", "url": "u3", "url_spare": "s3"},
  "mnq4":     {"ver": "4", "vershow": "4.0", "url": "u4", "url_spare": "s4"},
  "mnq64":    {"ver": "64", "vershow": "64.0", "url": "u64", "url_spare": "s64"},
  "mnq5":     {"ver": "5", "vershow": "5.0", "url": "u5"},
  "mnq5(64)": {"ver": "564", "vershow": "564.0", "url": "u564", "url_spare": "s564"},
  "mnq9":     {"ver": "9", "vershow": "9.0", "url": "u9", "url_spare": "s9"},
  "mnq14":    {"ver": "14", "vershow": "14.0", "url": "u14", "url_spare": "s14"}
})json";

// The expected built-in record: both URLs are the same path under the base URL that the Windows 7
// cases pass in ReadContext.
const PlayerConfig kWin7Package{"0900020302", "9.2.3.2",
                                "http://dl.test/download/orvelle9/mrinst_9.2.3.2.exe",
                                "http://dl.test/download/orvelle9/mrinst_9.2.3.2.exe"};

// Compares all four fields.
bool same(const PlayerConfig& a, const PlayerConfig& b) {
    return a.ver == b.ver && a.vershow == b.vershow && a.url == b.url && a.url_spare == b.url_spare;
}

struct EditionCase {
    int edition;
    bool win7;
    PlayerConfig expected;
};

// Editions 7 and -1 are not known here and fall back to "mnq". On Windows 7 only Mirelo9 and
// Mirelo14 swap to kWin7Package. Mirelo5x64 reads "mnq5(64)", not "mnq5".
TEST(RemoteConfigReader, EachEditionReadsItsMember) {
    const EditionCase cases[] = {
        {kMirelo3, false, {"3", "3.0", "u3", "s3"}},
        {kMirelo4, false, {"4", "4.0", "u4", "s4"}},
        {kMirelo64, false, {"64", "64.0", "u64", "s64"}},
        {kMirelo9, false, {"9", "9.0", "u9", "s9"}},
        // Mirelo5 copies the "mnq5" record, its empty url_spare included.
        {kMirelo5, false, {"5", "5.0", "u5", ""}},
        {kMirelo5x64, false, {"564", "564.0", "u564", "s564"}},
        {kMirelo14, false, {"14", "14.0", "u14", "s14"}},
        {7, false, {"3", "3.0", "u3", "s3"}},
        {-1, false, {"3", "3.0", "u3", "s3"}},
        // On Windows 7 the document is not consulted for Mirelo9 and Mirelo14, but is for the others.
        {kMirelo9, true, kWin7Package},
        {kMirelo14, true, kWin7Package},
        {kMirelo4, true, {"4", "4.0", "u4", "s4"}},
        {kMirelo3, true, {"3", "3.0", "u3", "s3"}},
    };
    for (const auto& item : cases) {
        PlayerConfig active, mirelo5;
        ASSERT_TRUE(
            readPlayerConfig(kEveryMember, {item.edition, item.win7, "http://dl.test"}, active, mirelo5));
        EXPECT_TRUE(same(active, item.expected))
            << "edition " << item.edition << " win7 " << item.win7 << " got ver " << active.ver;
        // Whatever the edition, the second record always comes from "mnq5", its absent url_spare
        // giving "".
        EXPECT_TRUE(same(mirelo5, {"5", "5.0", "u5", ""})) << item.edition;
    }
}

// Each string value replaces its field, while a number or null keeps the old value. An empty
// string still counts as a value. A member that is not an object, or is missing for the edition,
// leaves all four fields as they were. Unknown members are ignored. In the first case this gives
// "old", "9.9", "old.url", "".
TEST(RemoteConfigReader, MissingOrMistypedMembersLeaveFieldsUnchanged) {
    const PlayerConfig before{"old", "old.show", "old.url", "old.spare"};
    struct Case {
        const char* document;
        PlayerConfig expected;
    };
    const Case cases[] = {
        {R"({"mnq14": {"ver": 900, "vershow": "9.9", "url": null, "url_spare": ""}})",
         {"old", "9.9", "old.url", ""}},
        {R"({"mnq14": ["ver", "1"]})", before},
        {R"({"mnq14": "ver"})", before},
        {R"({"mnq9": {"ver": "9"}})", before},
        {R"({"mnq14": {"ver": "14", "extra": {"deep": [1, 2]}}})",
         {"14", "old.show", "old.url", "old.spare"}},
    };
    for (const auto& item : cases) {
        PlayerConfig active = before, mirelo5 = before;
        ASSERT_TRUE(readPlayerConfig(item.document, {kMirelo14, false, ""}, active, mirelo5))
            << item.document;
        EXPECT_TRUE(same(active, item.expected))
            << item.document << " got " << active.ver << "|" << active.url;
        // No document here holds "mnq5", so the second record keeps its old values.
        EXPECT_TRUE(same(mirelo5, before)) << item.document;
    }
}

// Syntactically valid JSON that is not an object, such as an array or a bare string, is refused
// just like broken text.
TEST(RemoteConfigReader, RefusesWhatIsNoJsonObjectWithoutTouchingTheRecords) {
    const std::string goodEntry = R"({"mnq14": {"ver": "14"}})";
    const std::string cases[] = {
        "",
        "not json",
        "[1, 2, 3]",
        "\"mnq14\"",
        R"({"mnq14": {"ver": "14")",
        // A valid document followed by more text.
        goodEntry + " trailing",
        // Not UTF-8.
        std::string(R"({"mnq14": {"ver": "1)") + "\xff\xfe" + R"("}})",
        // Nested far deeper than any stack would allow a recursive parser.
        std::string(200000, '[') + std::string(200000, ']'),
        std::string(R"({"mnq14": {"ver": "14"}, "x": )") + std::string(100000, '{'),
        // Over the 1 MiB cap, although well-formed.
        R"({"mnq14": {"ver": "14"}, "pad": ")" + std::string(1024 * 1024, 'p') + "\"}",
    };
    for (const auto& document : cases) {
        // The distinct sentinel values show that a refused document writes no field, not even
        // partially.
        PlayerConfig active{"a", "b", "c", "d"}, mirelo5{"e", "f", "g", "h"};
        EXPECT_FALSE(readPlayerConfig(document, {kMirelo14, false, ""}, active, mirelo5))
            << document.substr(0, 40);
        EXPECT_TRUE(same(active, {"a", "b", "c", "d"}));
        EXPECT_TRUE(same(mirelo5, {"e", "f", "g", "h"}));
    }
}

}  // namespace
