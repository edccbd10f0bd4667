/*
 * Drives ui::kit windows with synthetic mouse and keyboard calls against layouts loaded from text,
 * and records each notification as "type:senderName" to check the exact sequence. The fixture
 * starts the window thread services, loads a 200×100 layout with a 30-pixel top row (title and
 * close button) over a row of button, options and edit, and lays it out before any input.
 * Asynchronous effects such as closing, timers and posted tasks are observed by iterating the
 * default GLib main context until a condition holds.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include "app/runtime/dispatcher_executor.h"
#include "tests/kit/skin_folder.h"
#include "ui/kit/button.h"
#include "ui/kit/container.h"
#include "ui/kit/edit.h"
#include "ui/kit/window.h"

using namespace ui::kit;

namespace {

const char* kLayout = R"(<Window size="200,100" caption="0,0,0,30">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="title"/>
      <Button name="closebtn" width="30"/>
    </HorizontalLayout>
    <HorizontalLayout>
      <Button name="go" width="50"/>
      <Option name="a" group="g" selected="true" width="30"/>
      <Option name="b" group="g" width="30"/>
      <Option name="lone" width="30"/>
      <Edit name="path"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dispatcher = startWindowThreadServices();
        // The tests treat a false result from loadLayoutText as a successful load.
        ASSERT_FALSE(window.loadLayoutText(kLayout, "input.xml"));
        window.setNotifyHandler([this](const Notification& n) {
            seen.push_back(n.type + ":" + n.senderName);
            // Returning false leaves each notification to the window's default handling, as the
            // close-button test relies on.
            return false;
        });
        window.layoutIfNeeded();
    }
    // Integer centre of the control's rect. For "go", at x 0 to 50 in the row from y 30 to 100,
    // this gives (25, 65).
    Point centreOf(const std::string& name) {
        const Rect& r = window.findControl(name)->rect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Moves onto the control before pressing, then presses and releases at the same point, the
    // sequence the tests count as one click.
    void click(const std::string& name) {
        window.mouseMove(centreOf(name));
        window.mouseDown(centreOf(name), MouseButton::Left);
        window.mouseUp(centreOf(name), MouseButton::Left);
    }
    // Runs the window thread's loop until `done` or a generous bound of iterations.
    void runUntil(const std::function<bool()>& done) {
        // The 2000-iteration bound ends a test whose condition never comes true, leaving the
        // following EXPECT to fail.
        for (int i = 0; i < 2000 && !done(); ++i)
            g_main_context_iteration(nullptr, TRUE);
    }

    // Declared before window, so the skin folder is built before the window and outlives it.
    kit_test::SkinFolder skin;
    TaskDispatcher* dispatcher = nullptr;
    Window window;
    std::vector<std::string> seen;
};

TEST_F(InputTest, ButtonClicksOnReleaseOverItOnly) {
    click("go");
    EXPECT_EQ(seen, (std::vector<std::string>{"click:go"}));
    seen.clear();
    window.mouseDown(centreOf("go"), MouseButton::Left);
    // (1, 5) lies in the title row, so this release happens away from the button. A release there,
    // a right-button click and a click on a disabled button must all stay silent.
    window.mouseMove({1, 5});
    window.mouseUp({1, 5}, MouseButton::Left);
    window.mouseDown(centreOf("go"), MouseButton::Right);
    window.mouseUp(centreOf("go"), MouseButton::Right);
    EXPECT_TRUE(seen.empty());
    window.findControl("go")->setEnabled(false);
    click("go");
    EXPECT_TRUE(seen.empty());
}

TEST_F(InputTest, HoverFollowsTheMouse) {
    Control* go = window.findControl("go");
    window.mouseMove(centreOf("go"));
    EXPECT_TRUE(go->isHot());
    window.mouseMove(centreOf("title"));
    EXPECT_FALSE(go->isHot());
    window.mouseMove(centreOf("go"));
    window.mouseLeave();
    EXPECT_FALSE(go->isHot());
}

TEST_F(InputTest, OptionsOfAGroupSelectOneAtATime) {
    auto* a = window.find<Option>("a");
    auto* b = window.find<Option>("b");
    auto* lone = window.find<Option>("lone");
    click("b");
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(a->isSelected());
    // The deselection of "a" is notified before "b" is selected, and both come before the click.
    EXPECT_EQ(seen, (std::vector<std::string>{"selectchanged:a", "selectchanged:b", "click:b"}));
    seen.clear();
    click("b");
    EXPECT_TRUE(b->isSelected()) << "a grouped option stays selected";
    EXPECT_EQ(seen, (std::vector<std::string>{"click:b"}));
    click("lone");
    click("lone");
    // "lone" starts unselected, and two clicks bring it back there.
    EXPECT_FALSE(lone->isSelected()) << "an option without group toggles";
}

TEST_F(InputTest, EditNotifiesKillFocusWhenAnotherControlIsClicked) {
    auto* edit = window.find<Edit>("path");
    click("path");
    EXPECT_TRUE(edit->isFocused());
    edit->takeTypedText("/home/user/x");
    click("go");
    EXPECT_FALSE(edit->isFocused());
    // Typing gives textchanged. Clicking another control takes the focus away, and killfocus is
    // notified before that control's click.
    EXPECT_EQ(seen, (std::vector<std::string>{"textchanged:path", "killfocus:path", "click:go"}));
    EXPECT_EQ(edit->text(), "/home/user/x");
}

TEST_F(InputTest, CloseButtonClosesThroughTheDefaultHandlingUnlessTheHandlerTakesIt) {
    bool destroyed = false;
    window.addDestroyHandler([&] { destroyed = true; });
    window.setNotifyHandler(
        [&](const Notification& n) { return n.senderName == "closebtn" && seen.empty(); });
    click("closebtn");
    seen.push_back("first handled");
    EXPECT_FALSE(destroyed);
    click("closebtn");
    // The destruction comes later through the main loop, not inside the click, so the loop is run
    // until it happens.
    runUntil([&] { return destroyed; });
    EXPECT_TRUE(destroyed);
}

TEST_F(InputTest, CloseRequestsGoToTheWindowsHandler) {
    bool destroyed = false;
    bool keep = true;
    int asked = 0;
    window.addDestroyHandler([&] { destroyed = true; });
    window.setCloseRequestHandler([&] {
        ++asked;
        return keep;
    });
    // The handler answers true, which keeps the window: it is asked once and nothing is destroyed.
    // Once it answers false, the next request destroys the window through the loop.
    window.requestClose();
    EXPECT_EQ(asked, 1);
    keep = false;
    window.requestClose();
    runUntil([&] { return destroyed; });
    EXPECT_TRUE(destroyed);
}

TEST_F(InputTest, ControlTimersAndPostedTasksRunOnTheWindowThread) {
    struct Ticker : Control {
        int ticks = 0;
        void event(const Event& e) override {
            // The timer is killed on the third tick, so ticks staying at exactly 3 shows that no
            // tick arrives after killTimer.
            if (e.type == EventType::Timer && e.timerId == 7 && ++ticks == 3)
                killTimer(7);
        }
    };
    auto* ticker =
        static_cast<Ticker*>(static_cast<Container*>(window.root())->add(std::make_unique<Ticker>()));
    ASSERT_TRUE(ticker->setTimer(7, 5));
    bool posted = false;
    window.post([&] { posted = true; });
    runUntil([&] { return ticker->ticks >= 3 && posted; });
    EXPECT_EQ(ticker->ticks, 3);
    EXPECT_TRUE(posted);
}

TEST_F(InputTest, ControlsRemovedDuringInputAreForgotten) {
    window.setNotifyHandler([&](const Notification& n) {
        if (n.senderName == "go")
            static_cast<Container*>(n.sender->parent())->remove(n.sender);
        return true;
    });
    click("go");
    EXPECT_EQ(window.findControl("go"), nullptr);
    // The following move and leave must not touch the removed control.
    window.mouseMove({5, 95});
    window.mouseLeave();
}

TEST(HiddenInput, ControlsInsideAHiddenContainerGetNoInputAndLetGo) {
    kit_test::SkinFolder skin;
    startWindowThreadServices();
    Window window;
    ASSERT_FALSE(window.loadLayoutText(R"(<Window size="200,100"><TabLayout name="tabs">
        <VerticalLayout><HorizontalLayout name="group"><Button name="inner"/></HorizontalLayout></VerticalLayout>
        <VerticalLayout name="other"/></TabLayout></Window>)",
                                       "hidden.xml"));
    std::vector<std::string> seen;
    window.setNotifyHandler([&](const Notification& n) {
        seen.push_back(n.type + ":" + n.senderName);
        return true;
    });
    window.layoutIfNeeded();
    auto* inner = window.find<Button>("inner");
    Point at{50, 50};
    // Pressed, then its page goes away before the release.
    window.mouseMove(at);
    window.mouseDown(at, MouseButton::Left);
    ASSERT_TRUE(inner->isPushed());
    // Selecting page 1 hides the page that holds the pressed button, between press and release.
    window.find<TabLayout>("tabs")->selectItem(1);
    window.mouseUp(at, MouseButton::Left);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(inner->isHot());
    EXPECT_FALSE(inner->isPushed());
    EXPECT_NE(window.controlAt(at), inner);
    // Hidden by an ancestor that is not a page: no hover, no click either.
    window.find<TabLayout>("tabs")->selectItem(0);
    window.findControl("group")->setVisible(false);
    window.mouseMove(at);
    window.mouseDown(at, MouseButton::Left);
    window.mouseUp(at, MouseButton::Left);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(inner->isHot());
    // keyDown runs only if keyActivate returns true, so Enter must not reach a button whose
    // ancestor is hidden.
    EXPECT_FALSE(inner->keyActivate() && window.keyDown(Key::Enter));
}

TEST(Keyboard, TabMovesTheFocusAndEnterSpaceAndEscapeAnswerABox) {
    kit_test::SkinFolder skin;
    startWindowThreadServices();
    Window box;
    ASSERT_FALSE(box.loadLayoutText(R"(<Window size="300,100" defaultbutton="ok"><VerticalLayout>
        <HorizontalLayout height="30"><Label text="Title"/><Button name="closebtn" width="30"/></HorizontalLayout>
        <HorizontalLayout><Button name="cancel" text="Cancel"/><Button name="hidden" visible="false"/>
          <Button name="off" enabled="false"/><Option name="opt" text="Again"/><Button name="ok" text="OK"/>
        </HorizontalLayout></VerticalLayout></Window>)",
                                    "box.xml"));
    std::vector<std::string> seen;
    box.setNotifyHandler([&](const Notification& n) {
        seen.push_back(n.type + ":" + n.senderName);
        return true;
    });
    struct Step {
        Key key;
        const char* focused;  // after the key
        std::vector<std::string> notified;
    } steps[] = {
        {Key::Enter, "", {"click:ok"}},  // nothing focused: the primary button
        {Key::Tab, "closebtn", {}},
        {Key::Tab, "cancel", {}},  // hidden and disabled buttons are skipped
        {Key::Tab, "opt", {}},
        {Key::Space, "opt", {"selectchanged:opt", "click:opt"}},
        {Key::Tab, "ok", {}},
        {Key::Tab, "closebtn", {}},  // round again
        {Key::BackTab, "ok", {}},
        {Key::BackTab, "opt", {}},
        {Key::Enter, "opt", {"selectchanged:opt", "click:opt"}},
        {Key::Escape, "opt", {"click:closebtn"}},
    };
    for (const auto& step : steps) {
        seen.clear();
        box.keyDown(step.key);
        Control* focus = box.focusedControl();
        EXPECT_EQ(focus ? focus->name() : "", step.focused) << static_cast<int>(step.key);
        EXPECT_EQ(seen, step.notified) << static_cast<int>(step.key);
    }
    EXPECT_TRUE(box.showsFocusMark());
    // (1, 90) is near the bottom-left corner; the press ends the keyboard's focus mark.
    box.mouseDown({1, 90}, MouseButton::Left);
    EXPECT_FALSE(box.showsFocusMark()) << "the mark shows only while the keyboard moves the focus";
}

TEST(Keyboard, DefaultButtonIsTheFirstShownOfItsNamesAndTabGoesOnFromIt) {
    kit_test::SkinFolder skin;
    startWindowThreadServices();
    Window window;
    // defaultbutton lists candidates, and the first visible one wins. "install" is hidden at
    // first, so "start" is the default until "install" is shown.
    ASSERT_FALSE(window.loadLayoutText(R"(<Window size="300,100" defaultbutton="install,start">
        <HorizontalLayout><Button name="a" width="40"/><Button name="install" width="40" visible="false"/>
        <Button name="start" width="40"/><Button name="b" width="40"/></HorizontalLayout></Window>)",
                                       "pages.xml"));
    std::vector<std::string> seen;
    window.setNotifyHandler([&](const Notification& n) {
        seen.push_back(n.type + ":" + n.senderName);
        return true;
    });
    Control* start = window.findControl("start");
    Control* install = window.findControl("install");
    EXPECT_EQ(window.keyTarget(), start);
    EXPECT_TRUE(window.showsFocusRing(start)) << "a window opens showing what Enter does";
    EXPECT_TRUE(window.keyDown(Key::Enter));
    EXPECT_EQ(seen, std::vector<std::string>{"click:start"});
    install->setVisible(true);
    EXPECT_EQ(window.keyTarget(), install);
    EXPECT_FALSE(window.showsFocusRing(start));
    // The default is "install" at this point, and Tab moves to the control after it in order,
    // which is "start".
    window.keyDown(Key::Tab);
    EXPECT_EQ(window.focusedControl(), start) << "Tab goes on from the default button";
    window.mouseDown({299, 99}, MouseButton::Left);  // beside every button
    // Pressing on empty space leaves no focused control, so the key target falls back to the
    // default button.
    EXPECT_EQ(window.keyTarget(), install);
    EXPECT_FALSE(window.showsFocusRing(install)) << "no ring while the mouse is used";
}

}  // namespace
