/*
 * Checks the text converters against fixed cases and random input: UTF-8 and UTF-16 round trips,
 * explicit and -1 lengths, one U+FFFD per rejected byte, and that any output is valid UTF-8 that a
 * second pass leaves unchanged. The ANSI functions run under locales set through LC_ALL by
 * LocaleScope, including a Latin-1 locale compiled by localedef into a TempHome and found through
 * LOCPATH. Base64 is checked for padding, early stops and a 1 MiB round trip.
 */
#include "utility/text_convert.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/utility/test_support.h"
#include "utility/base64.h"

using namespace utility;

namespace {

// Pins the user's locale for one test and restores it after.
class LocaleScope {
  public:
    // Records whether LC_ALL was set, and its value, so the destructor can put it back or remove
    // it instead of leaving the test's locale behind.
    explicit LocaleScope(const char* lang) {
        const char* old = ::getenv("LC_ALL");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv("LC_ALL", lang, 1);
    }
    ~LocaleScope() {
        if (had_)
            ::setenv("LC_ALL", old_.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

  private:
    bool had_ = false;
    std::string old_;
};

TEST(TextConvert, Utf8RoundTripThroughUtf16) {
    // The emoji is one code point above U+FFFF, so it must come out as a two-unit surrogate pair.
    const std::string text = "安装 Mirelo \xF0\x9F\x98\x80 ok";  // CJK, ASCII and a character outside the BMP
    const std::u16string wide = utf8ToWide(text);
    EXPECT_EQ(wide, u"安装 Mirelo \U0001F600 ok");
    EXPECT_EQ(wideToUtf8(wide), text);
}

TEST(TextConvert, LengthRules) {
    const char bytes[] = "abc\0def";
    // Length -1 stops at the first NUL; 7 takes the NUL and all of def; 2 cuts to ab; other
    // negatives such as -2 and -5, and a null pointer, give an empty string.
    EXPECT_EQ(toWide(bytes, -1, CodePage::Utf8), u"abc");
    EXPECT_EQ(toWide(bytes, 7, CodePage::Utf8), std::u16string(u"abc\0def", 7));
    EXPECT_EQ(toWide(bytes, 2, CodePage::Utf8), u"ab");
    EXPECT_EQ(toWide(bytes, -2, CodePage::Utf8), u"");
    EXPECT_EQ(toWide(nullptr, -1, CodePage::Utf8), u"");
    EXPECT_EQ(toNarrow(u"xyz", -1, CodePage::Utf8), "xyz");
    EXPECT_EQ(toNarrow(u"xyz", 1, CodePage::Utf8), "x");
    EXPECT_EQ(toNarrow(u"xyz", -5, CodePage::Utf8), "");
    EXPECT_EQ(toNarrow(nullptr, 3, CodePage::Utf8), "");
}

TEST(TextConvert, InvalidInputIsReplacedNotDropped) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"end\xE4\xB8", u"end\uFFFD\uFFFD"},                // truncated sequence
    };
    // Each byte of a rejected sequence gets its own U+FFFD: the two-byte overlong form gives two,
    // the encoded surrogate three, the code point past U+10FFFF four.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToWide(c.bytes), c.wide);
        EXPECT_FALSE(isValidUtf8(c.bytes));
    }
    // A lone high surrogate is written as U+FFFD, bytes EF BF BD, instead of being dropped.
    EXPECT_EQ(wideToUtf8(std::u16string(u"x\xD800y", 3)), "x\xEF\xBF\xBDy");
    EXPECT_TRUE(isValidUtf8("plain \xEF\xBF\xBD and 安装"));
}

TEST(TextConvert, RandomBytesNeverBreakTheConverters) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random());
        // One pass through UTF-16 must give valid UTF-8, and a second pass must return it byte for
        // byte.
        const std::string utf8 = wideToUtf8(utf8ToWide(bytes));
        EXPECT_TRUE(isValidUtf8(utf8));
        EXPECT_EQ(wideToUtf8(utf8ToWide(utf8)), utf8);
        // Random 16-bit units include unpaired surrogates, which must still convert to valid
        // UTF-8.
        std::u16string units(bytes.size() / 2, u'\0');
        for (auto& u : units)
            u = static_cast<char16_t>(random());
        EXPECT_TRUE(isValidUtf8(wideToUtf8(units)));
    }
}

TEST(TextConvert, AnsiIsTheLocaleCodeset) {
    {
        LocaleScope scope("C.UTF-8");
        EXPECT_EQ(ansiCodeset(), "UTF-8");
        EXPECT_EQ(ansiToUtf8("安装"), "安装");
        EXPECT_EQ(utf8ToAnsi("安装"), "安装");
    }
    {
        // The plain C locale names ASCII; bytes above 127 are taken as UTF-8 rather than thrown away.
        LocaleScope scope("C");
        EXPECT_EQ(ansiCodeset(), "UTF-8");
        EXPECT_EQ(ansiToWide("安"), u"安");
    }
}

TEST(TextConvert, AnsiInALegacyCodeset) {
    // A Latin-1 locale built into a private folder, so the test needs no installed locale.
    utility_test::TempHome home;
    const std::string command =
        "localedef -i POSIX -f ISO-8859-1 " + home.path("latin1.ISO-8859-1") + " 2>/dev/null";
    // Accepts either a zero exit status or the locale folder existing afterwards.
    ASSERT_TRUE(std::system(command.c_str()) == 0 || std::filesystem::exists(home.path("latin1.ISO-8859-1")))
        << "localedef could not make a Latin-1 locale (package locales)";
    ::setenv("LOCPATH", home.root().c_str(), 1);
    {
        LocaleScope scope("latin1.ISO-8859-1");
        EXPECT_EQ(ansiCodeset(), "ISO-8859-1");
        // Latin-1 byte E9 is é, which is C3 A9 in UTF-8.
        EXPECT_EQ(ansiToUtf8("caf\xE9"), "caf\xC3\xA9");
        EXPECT_EQ(ansiToWide("\xE9t\xE9"), u"\u00E9t\u00E9");
        // Characters Latin-1 lacks, and the invalid byte FF, each become a single '?'.
        EXPECT_EQ(utf8ToAnsi("caf\xC3\xA9 安"), "caf\xE9 ?");
        EXPECT_EQ(wideToAnsi(u"x\u4E00y"), "x?y");
        EXPECT_EQ(utf8ToAnsi("bad\xFF"), "bad?");
    }
    ::unsetenv("LOCPATH");
}

TEST(Base64, EncodeAndDecode) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, DecodeStopsAtPaddingOrForeignCharacter) {
    EXPECT_EQ(base64Decode("Zm9v=Zm9v"), "foo");
    EXPECT_EQ(base64Decode("Zm9v Zm9v"), "foo");
    // Six unpadded characters carry 36 bits, enough for four whole bytes.
    EXPECT_EQ(base64Decode("Zm9vYg"), "foob");
    EXPECT_EQ(base64Decode("Zm9vY"), "foo");  // six bits make no byte
    EXPECT_EQ(base64Decode("\xFF"
                           "Zm9v"),
              "");
}

TEST(Base64, LargeInputRoundTrips) {
    std::string bytes(1 << 20, '\0');
    std::mt19937 random(3);
    for (auto& b : bytes)
        b = static_cast<char>(random());
    const std::string text = base64Encode(bytes);
    // Four characters per started group of three bytes: (1048576 + 2) / 3 * 4 = 1398104.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(base64Decode(text), bytes);
}

}  // namespace
