// The value side of the boxes: outside text made literal, line counts, cancel reasons, the spinner.

#include <gtest/gtest.h>

#include <string>

#include "ui/boxes/box_text.h"
#include "ui/boxes/run_actions.h"
#include "ui/boxes/to32_player_frame.h"
#include "ui/boxes/user_cancel.h"
#include "ui/kit/markup.h"

namespace {

// U+2060 word joiner. It is removed before comparing, so the expected shown text does not depend
// on whether literalBoxText inserts joiners.
const std::string kJoiner = "\u2060";

std::string withoutJoiners(std::string text) {
    for (size_t at = text.find(kJoiner); at != std::string::npos; at = text.find(kJoiner, at))
        text.erase(at, kJoiner.size());
    return text;
}

// In the control-character case the literal is split so that \x07 cannot take in the hex digits
// "de" of "del". The explicit length 13 keeps the embedded NUL, which would otherwise end the
// string.
TEST(LiteralBoxText, ShowsOutsideTextAsWrittenWithoutMarkup) {
    struct Case {
        std::string input;
        std::string shown;
    } cases[] = {
        {"plain 文字", "plain 文字"},
        {"<b>bold</b><c #FF0000>red</c>", "<b>bold</b><c #FF0000>red</c>"},
        {"a<n>b<p>c", "a<n>b<p>c"},
        {"x & y > z", "x & y > z"},
        {"@close_tip", "@close_tip"},
        {"line\r\nbreak\ttab", "line  break tab"},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         "nulbelldel"},
        {"\u202Eevil\u2066", "evil"},
        {"bad \xC3 byte", "bad \uFFFD byte"},
    };
    // For each input, the text shown after stripping markup must match what was written, except
    // that control characters become spaces or vanish, bidi controls vanish and a bad byte becomes
    // U+FFFD. The Pango form must also carry no bold, no span and no newline.
    for (const Case& c : cases) {
        const std::string literal = msg::literalBoxText(c.input);
        EXPECT_EQ(withoutJoiners(ui::kit::stripMarkup(literal)), c.shown) << c.input;
        const std::string pango = ui::kit::toPangoMarkup(literal);
        EXPECT_EQ(pango.find("<b>"), std::string::npos) << c.input;
        EXPECT_EQ(pango.find("<span"), std::string::npos) << c.input;
        EXPECT_EQ(pango.find('\n'), std::string::npos) << c.input;
        // Since "@close_tip" must still show as written, its literal has to begin with something
        // that stripMarkup or withoutJoiners removes.
        EXPECT_NE(literal.front(), '@') << c.input;
    }
}

TEST(LiteralBoxText, LongTextIsCutWithAnEllipsis) {
    // 5000 characters are cut to kMaxLiteralChars followed by an ellipsis. Text of exactly
    // kMaxLiteralChars stays whole, so the cut applies only above the limit.
    const std::string literal = msg::literalBoxText(std::string(5000, 'A'));
    EXPECT_EQ(literal, std::string(msg::kMaxLiteralChars, 'A') + "…");
    EXPECT_EQ(msg::literalBoxText(std::string(msg::kMaxLiteralChars, 'B')),
              std::string(msg::kMaxLiteralChars, 'B'));
}

// The cases fit a floor of textWidth / lineWidth capped at 12, with 0 for a zero line width. For
// example 850/340 gives 2, 339/340 gives 0, and 34000/340 gives 100, which is capped to 12.
TEST(ExtraLineCount, OneLinePerFullLineWidthUpToTheCap) {
    struct Case {
        int textWidth, lineWidth, extra;
    } cases[] = {
        {0, 340, 0},    {339, 340, 0},        {340, 340, 1}, {850, 340, 2},
        {1700, 680, 2}, {340 * 100, 340, 12}, {10, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msg::extraLineCount(c.textWidth, c.lineWidth), c.extra)
            << c.textWidth << "/" << c.lineWidth;
}

// Only Downloading and InstallSucceeded have their own reason and timing. Every other state gives
// "normal" and "UN_DL".
TEST(CancelReason, FollowsTheRunState) {
    struct Case {
        RunState runState;
        std::string reason, timing;
    } cases[] = {
        {RunState::Initial, "normal", "UN_DL"},       {RunState::Downloading, "downloading", "DL_ING"},
        {RunState::Installing, "normal", "UN_DL"},    {RunState::InstallSucceeded, "installed", "DL_DONE"},
        {RunState::InstallFailed, "normal", "UN_DL"}, {RunState::Finished, "normal", "UN_DL"},
    };
    for (const Case& c : cases) {
        const msg::CancelReason cancel = msg::cancelReasonForRunState(c.runState);
        EXPECT_EQ(cancel.reason, c.reason) << static_cast<int>(c.runState);
        EXPECT_EQ(cancel.timing, c.timing) << static_cast<int>(c.runState);
    }
}

TEST(Spinner, FramesCycleAndTheWindowClosesAtTwoOrEightSeconds) {
    SpinnerState state;
    std::string frames;
    // Thirteen steps from a default state show frames 1 through 12 and then wrap back to 1.
    for (int i = 0; i < 13; ++i) {
        state = nextSpinnerState(state);
        frames += std::to_string(state.frame) + " ";
    }
    EXPECT_EQ(frames, "1 2 3 4 5 6 7 8 9 10 11 12 1 ");

    int ticksWithVersion = 0;
    // Counts the steps until the spinner is finished. 34 and 134 steps match 2040 ms and 8040 ms,
    // which is 60 ms per step.
    for (SpinnerState s; !spinnerFinished(s, true); s = nextSpinnerState(s))
        ++ticksWithVersion;
    int ticksWithout = 0;
    for (SpinnerState s; !spinnerFinished(s, false); s = nextSpinnerState(s))
        ++ticksWithout;
    EXPECT_EQ(ticksWithVersion, 34);  // 2040 ms
    EXPECT_EQ(ticksWithout, 134);     // 8040 ms
}

TEST(OpenWebPage, RefusesWhatIsNoWebAddress) {
    for (const char* url : {"", "file:///etc/passwd", "/tmp/page.html", "javascript:alert(1)", "ftp://host/x",
                            "http://", "https://host/a\nb", "https://host/\x7f"})
        EXPECT_FALSE(msg::openWebPage(url)) << url;
}

}  // namespace
