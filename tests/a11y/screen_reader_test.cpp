// What a screen reader hears from a kit window: the probe program runs on a private X server and talks
// to a private session and accessibility bus; this test reads it through libatspi as a reader does.

#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standin/services/harness/temp_folder.h"
#include "tests/kit/private_display.h"

namespace {

// The layout the probe loads. The VerticalLayout with accessibletext holds a label, a second label
// and a link button; the test expects these to be exposed as one label carrying the whole
// sentence. The progress bar gets its spoken name from accessiblename, and "step" is the default
// button, which starts the Tab order in the focus test.
constexpr const char* kLayout = R"(<Window title="Probe window" size="360,220" defaultbutton="step">
  <VerticalLayout bkcolor="#FF202020" inset="10,10,10,10">
    <Label name="status" text="Step 0" height="30" textcolor="#FFFFFFFF"/>
    <VerticalLayout accessibletext="true" height="60">
      <Label height="24" text="One sentence laid out in two" textcolor="#FFFFFFFF"/>
      <HorizontalLayout height="24">
        <Label autocalcwidth="true" text=" pieces with " textcolor="#FFFFFFFF"/>
        <Button name="link" autocalcwidth="true" text="a link" textcolor="#FF8080FF"/>
      </HorizontalLayout>
    </VerticalLayout>
    <Progress name="bar" accessiblename="Download progress" height="10" min="0" max="100" value="0"
              forecolor="#FF00FF00"/>
    <HorizontalLayout height="30">
      <Button name="step" text="Step" width="80" bkcolor="#FFFADE4B"/>
      <Button name="extra" text="Extra" width="80" bkcolor="#FFFADE4B"/>
      <Button name="quit" text="Quit" width="80" bkcolor="#FFFADE4B"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// What a reader listens to here.
constexpr const char* kEventTypes[] = {
    "object:state-changed:focused", "object:property-change:accessible-name",
    "object:property-change:accessible-value", "object:value-changed", "object:children-changed"};

// One event the listener kept: its type string, the source's name when the event was delivered,
// and detail1. For state-changed events, detail1 is 1 when the state was gained and 0 when it was
// lost.
struct Heard {
    std::string type;
    std::string name;
    int detail1 = 0;
};

// Serves this process's main context (where libatspi delivers events) until `done`, at most 20 s.
bool serveUntil(const std::function<bool()>& done) {
    // The deadline is fixed when the call starts. Each round dispatches every pending event
    // without blocking, then sleeps 5 ms so the loop does not spin while the probe works.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // done() is checked again so that a condition met during the last round still counts as
    // success.
    return done();
}

// The name comes back as a newly allocated string (freed with g_free) or null on error; null
// becomes "".
std::string nameOf(AtspiAccessible* object) {
    gchar* name = atspi_accessible_get_name(object, nullptr);
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

// A pre-order walk. The depth cap (root at 0, at most 13 levels) bounds the recursion if a tree is
// very deep or loops back on itself. Each child reference is released after its subtree, so visit
// only borrows the object and must add its own reference to keep it.
void walk(AtspiAccessible* object, const std::function<void(AtspiAccessible*)>& visit, int depth = 0) {
    if (!object || depth > 12)
        return;
    visit(object);
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        walk(child, visit, depth + 1);
        if (child)
            g_object_unref(child);
    }
}

// The first object below `root` with that role and name (a reference), or null.
AtspiAccessible* findObject(AtspiAccessible* root, AtspiRole role, const std::string& name) {
    // walk cannot stop early, so the !found test keeps the first match in pre-order. The returned
    // reference belongs to the caller, who must unref it.
    AtspiAccessible* found = nullptr;
    walk(root, [&](AtspiAccessible* object) {
        if (!found && atspi_accessible_get_role(object, nullptr) == role && nameOf(object) == name)
            found = ATSPI_ACCESSIBLE(g_object_ref(object));
    });
    return found;
}

class ScreenReaderTest : public ::testing::Test {
  protected:
    // One private session bus (its accessibility bus comes with it) for the whole suite: libatspi
    // connects once per process.
    static void SetUpTestSuite() {
        // Without a private display no bus is started; SetUp then fails every test with its own
        // message.
        if (kit_test::privateDisplay().empty())
            return;
        startSessionBus();
        if (busAddress_.empty())
            return;
        // The variable must be set before atspi_init, which finds the accessibility bus through
        // the session bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
        initialised_ = atspi_init() == 0;
    }

    // Teardown runs in the reverse order of setup: libatspi exits before the bus it uses is
    // stopped. waitpid reaps the bus, since it was spawned with G_SPAWN_DO_NOT_REAP_CHILD.
    static void TearDownTestSuite() {
        if (initialised_)
            atspi_exit();
        if (bus_ > 0) {
            kill(bus_, SIGTERM);
            waitpid(bus_, nullptr, 0);
        }
    }

    void SetUp() override {
        ASSERT_FALSE(kit_test::privateDisplay().empty());
        ASSERT_FALSE(busAddress_.empty()) << "no session bus";
        ASSERT_TRUE(initialised_) << "libatspi could not start";
        // The listener is registered before the probe starts. Events from any other process, and
        // any event delivered while probe_ is still 0, are dropped by the process-id test below.
        listener_ = atspi_event_listener_new(
            [](AtspiEvent* event, void* data) {
                auto* self = static_cast<ScreenReaderTest*>(data);
                if (event->source && static_cast<GPid>(atspi_accessible_get_process_id(
                                         event->source, nullptr)) == self->probe_)
                    self->heard_.push_back(
                        {event->type ? event->type : "", nameOf(event->source), event->detail1});
                // This callback frees each event it receives, whether or not the event was kept.
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        for (const char* type : kEventTypes)
            ASSERT_TRUE(atspi_event_listener_register(listener_, type, nullptr)) << type;
        // Each test writes a fresh layout file into its own temporary folder for the probe to
        // load.
        std::ofstream(folder_.path() / "probe.xml") << kLayout;
        startProbe();
    }

    void TearDown() override {
        // The probe is stopped before the listener is deregistered, and the reference to its
        // application is dropped last.
        if (probe_ > 0) {
            kill(probe_, SIGTERM);
            waitpid(probe_, nullptr, 0);
        }
        if (listener_) {
            for (const char* type : kEventTypes)
                atspi_event_listener_deregister(listener_, type, nullptr);
            g_object_unref(listener_);
        }
        if (app_)
            g_object_unref(app_);
    }

    // The daemon prints its address on file descriptor 1, which is read here from the pipe up to
    // the first newline. If the spawn fails, bus_ stays 0 and the address stays empty, so SetUp
    // reports "no session bus".
    static void startSessionBus() {
        gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                         const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address=1"), nullptr};
        gint out = -1;
        GPid pid = 0;
        if (!g_spawn_async_with_pipes(
                nullptr, argv, nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                &pid, nullptr, &out, nullptr, nullptr))
            return;
        bus_ = pid;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n')
            busAddress_ += c;
        close(out);
    }

    void startProbe() {
        const std::string layout = (folder_.path() / "probe.xml").string();
        // "env -u NO_AT_BRIDGE" removes that variable from the probe's environment so GTK loads
        // its accessibility bridge; A11Y_PROBE is the probe's path, given when the test is built.
        gchar* argv[] = {const_cast<gchar*>("env"),          const_cast<gchar*>("-u"),
                         const_cast<gchar*>("NO_AT_BRIDGE"), const_cast<gchar*>(A11Y_PROBE),
                         const_cast<gchar*>(layout.c_str()), nullptr};
        GPid pid = 0;
        ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                  nullptr, nullptr, &pid, nullptr));
        probe_ = pid;
        // The probe's application appears on the desktop once its bridge registered.
        ASSERT_TRUE(serveUntil([&] {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            const gint count = atspi_accessible_get_child_count(desktop, nullptr);
            // The application is taken only once it belongs to the probe's process and already
            // exposes the Step button, so the tests start with the window's controls in place. The
            // loop stops at the first match.
            for (gint i = 0; i < count && !app_; ++i) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                AtspiAccessible* step =
                    app && static_cast<GPid>(atspi_accessible_get_process_id(app, nullptr)) == probe_
                        ? findObject(app, ATSPI_ROLE_PUSH_BUTTON, "Step")
                        : nullptr;
                if (step) {
                    // The application reference is kept in app_ until TearDown; the reference to
                    // the Step button is released at once.
                    app_ = ATSPI_ACCESSIBLE(g_object_ref(app));
                    g_object_unref(step);
                }
                if (app)
                    g_object_unref(app);
            }
            g_object_unref(desktop);
            return app_ != nullptr;
        })) << "the probe never showed on the accessibility bus";
    }

    // rfind(type, 0) == 0 is a prefix test, so "object:children-changed" also counts events of
    // type "object:children-changed:remove". An empty name and INT_MIN match anything. For
    // example, ("object:state-changed:focused", "Quit", 1) counts only the times Quit gained
    // focus.
    int heardCount(const std::string& type, const std::string& name = "", int detail1 = INT_MIN) const {
        int count = 0;
        for (const Heard& h : heard_)
            count += h.type.rfind(type, 0) == 0 && (name.empty() || h.name == name) &&
                     (detail1 == INT_MIN || h.detail1 == detail1);
        return count;
    }

    // The bus and libatspi state are static and live for the whole suite; the members below are
    // made anew for each test.
    static inline GPid bus_ = 0;
    static inline std::string busAddress_;
    static inline bool initialised_ = false;
    standin::TempFolder folder_;
    GPid probe_ = 0;
    AtspiEventListener* listener_ = nullptr;
    AtspiAccessible* app_ = nullptr;
    std::vector<Heard> heard_;
};

TEST_F(ScreenReaderTest, NamesValuesAndTheSentenceAreReadAndNoObjectIsOffTheScale) {
    AtspiAccessible* frame = findObject(app_, ATSPI_ROLE_FRAME, "Probe window");
    ASSERT_NE(frame, nullptr) << "the window is named by its title";
    g_object_unref(frame);
    AtspiAccessible* sentence =
        findObject(app_, ATSPI_ROLE_LABEL, "One sentence laid out in two pieces with a link");
    EXPECT_NE(sentence, nullptr) << "a sentence laid out in pieces is one text";
    if (sentence)
        g_object_unref(sentence);
    // The middle piece of the sentence must not also be exposed as a label of its own.
    EXPECT_EQ(findObject(app_, ATSPI_ROLE_LABEL, " pieces with "), nullptr);

    AtspiAccessible* bar = findObject(app_, ATSPI_ROLE_PROGRESS_BAR, "Download progress");
    ASSERT_NE(bar, nullptr) << "the progress bar has a human name";
    AtspiValue* value = atspi_accessible_get_value_iface(bar);
    ASSERT_NE(value, nullptr) << "the progress bar has a value interface";
    EXPECT_EQ(atspi_value_get_minimum_value(value, nullptr), 0.0);
    EXPECT_EQ(atspi_value_get_maximum_value(value, nullptr), 100.0);
    EXPECT_EQ(atspi_value_get_current_value(value, nullptr), 0.0);

    // Every object that has a component interface must report screen extents in which no
    // coordinate or size equals INT_MIN.
    walk(app_, [](AtspiAccessible* object) {
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component)
            return;
        // The extents rectangle is a new allocation freed with g_free, and the component reference
        // is released after each object.
        AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        if (r) {
            EXPECT_TRUE(r->x != INT_MIN && r->y != INT_MIN && r->width != INT_MIN && r->height != INT_MIN)
                << nameOf(object) << " reports " << r->x << "," << r->y << " " << r->width << "x"
                << r->height;
            g_free(r);
        }
        g_object_unref(component);
    });

    // The screen reader's click: the bar moves, the status is renamed, a button goes away.
    AtspiAccessible* step = findObject(app_, ATSPI_ROLE_PUSH_BUTTON, "Step");
    ASSERT_NE(step, nullptr);
    AtspiAction* action = atspi_accessible_get_action_iface(step);
    ASSERT_NE(action, nullptr);
    // Action 0 is the button's click. The probe then sets the bar to 1 × 25 = 25, renames status
    // to "Step 1" and hides "extra", which is heard as a children-changed remove.
    ASSERT_TRUE(atspi_action_do_action(action, 0, nullptr));
    EXPECT_TRUE(serveUntil([&] {
        return heardCount("object:property-change:accessible-name", "Step 1") > 0 &&
               heardCount("object:children-changed:remove") > 0 &&
               (heardCount("object:value-changed", "Download progress") > 0 ||
                heardCount("object:property-change:accessible-value", "Download progress") > 0);
    })) << heard_.size()
        << " events heard";
    EXPECT_EQ(atspi_value_get_current_value(value, nullptr), 25.0);
    // A second click shows "extra" again, which must be heard as a children-changed add.
    ASSERT_TRUE(atspi_action_do_action(action, 0, nullptr));
    EXPECT_TRUE(serveUntil([&] { return heardCount("object:children-changed:add") > 0; }));
    g_object_unref(action);
    g_object_unref(value);
    g_object_unref(bar);
    g_object_unref(step);
}

TEST_F(ScreenReaderTest, EveryTabIsHeardAsAFocusMove) {
    // xdotool waits for the window with this exact title, then gives it focus. The events this
    // causes are cleared below, so that only the Tabs are counted.
    ASSERT_EQ(kit_test::runWithDisplay("xdotool search --sync --name '^Probe window$' windowfocus --sync"),
              0);
    heard_.clear();
    // From the default button on: Extra, Quit, then round to the link. Each Tab is heard before the next
    // is pressed: moves made within one frame are told together, as the frame shows them.
    for (const char* name : {"Extra", "Quit", "a link"}) {
        ASSERT_EQ(kit_test::runWithDisplay("xdotool key Tab"), 0);
        // Exactly one focus gain must be heard for each name: one Tab too many or too few fails
        // the test.
        EXPECT_TRUE(serveUntil([&] { return heardCount("object:state-changed:focused", name, 1) == 1; }))
            << name << ": " << heard_.size() << " events heard";
    }
    // Three moves away from a control that held focus must give at least two focus-lost events
    // (detail1 0).
    EXPECT_GE(heardCount("object:state-changed:focused", "", 0), 2) << "the focus leaves what it left";
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// libatspi's allocations go through GLib, which has no frame pointers: only the slow unwinder sees that a
// leak lies in libatspi and lets the suppression in the sanitizer hooks apply.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif
