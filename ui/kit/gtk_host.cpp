// The screen side of a kit Window over GTK 3.
// Implements: undecorated top-level with an RGBA visual (per-pixel alpha), painting through the kit's
// painter, mouse input, keys (Tab, Shift+Tab, Enter, Space, Escape), caption drag, tool-tips, hand
// cursor, owner (transient) windows, centring on the owner or the screen, show/hide/minimise/maximise,
// native GtkEntry over each Edit, an accessible per shown control (gtk_accessible.h).
// Scale: the kit's DPI factor already counts the desktop's, so GDK's own factor is undone here: the
// window is sized, painted, hit and invalidated in device pixels, converted at this edge only.
// Lacks: resizing by the size box.

#include <gtk/gtk.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "base/log/log.h"
#include "ui/kit/bitmap_pixels.h"
#include "ui/kit/edit.h"
#include "ui/kit/gtk_accessible.h"
#include "ui/kit/gtk_display.h"
#include "ui/kit/native_window.h"
#include "ui/kit/painter_backend.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {

// Per-window GTK state behind NativeWindow, shared through the data pointer of every signal
// handler connected here, so it must stay alive until those handlers are disconnected in the
// destructor.
struct NativeWindow::Impl {
    Window& window;
    // The window's pixels, painted here and put on screen in one piece (see onDraw).
    std::unique_ptr<Bitmap::Pixels> frame;
    // Holds an extra reference taken in create, so the widget stays valid until the destructor's
    // unref, after gtk_widget_destroy.
    GtkWidget* toplevel = nullptr;
    // Absolute-position container holding the drawing area at the origin and one entry for each
    // shown Edit.
    GtkWidget* fixed = nullptr;
    GtkWidget* area = nullptr;
    // Borrowed from the owner's NativeWindow; it is used for centring and is not released here.
    GtkWidget* ownerToplevel = nullptr;
    // Entries are made lazily by syncEdit and keyed by their Edit; forgetEdit and the destructor
    // are the only places that remove them.
    std::map<Edit*, GtkWidget*> entries;
    // The cursor state last applied, so the GDK cursor is replaced only when it flips.
    bool handCursor = false;
    // Id of the pending idle layout, or 0 when none is pending; it keeps repeated scheduleLayout
    // calls down to one run.
    guint layoutSource = 0;
    // The client size last told to the window.
    Size allocated;

    explicit Impl(Window& w) : window(w) {}
    // GDK's factor between its (logical) units and device pixels.
    int gdkScale() const { return std::max(1, gtk_widget_get_scale_factor(toplevel)); }
    // Device pixels to GDK units, rounded out so that a rectangle is always covered.
    int toGdk(int device) const { return device / gdkScale(); }
    // Example at scale 2: 801 device pixels gives 401, while toGdk gives 400.
    int toGdkCeil(int device) const { return (device + gdkScale() - 1) / gdkScale(); }
};

namespace {

using Impl = NativeWindow::Impl;

void paintTree(Impl* impl, cairo_t* cr) {
    // Clears to fully transparent with SOURCE, so pixels the kit leaves unpainted keep alpha 0.
    // The operator is restored before the kit paints with cairo's default.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    Painter::Backend backend{cr};
    Painter painter(backend);
    impl->window.paint(painter);
}

// The window's image surface at its device size, made again when the size changes.
cairo_surface_t* frameSurface(Impl* impl) {
    // The size is in device pixels. A mismatch in either dimension replaces the Pixels, and
    // unique_ptr frees the old one.
    const Size size = impl->window.size();
    if (!impl->frame || cairo_image_surface_get_width(impl->frame->surface) != size.width ||
        cairo_image_surface_get_height(impl->frame->surface) != size.height) {
        impl->frame = std::make_unique<Bitmap::Pixels>(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
    }
    return impl->frame->surface;
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // One pass at device pixels: GDK's own scale is undone, the kit's factor is already in the tree.
    double unscale = 1.0 / impl->gdkScale();
    // After this scale, user space is device pixels, so the clip extents read below are device
    // pixels too.
    cairo_scale(cr, unscale, unscale);
    // When GDK already draws into an image surface, the tree is painted straight into it, with no
    // intermediate copy.
    if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE) {
        paintTree(impl, cr);
    } else {
        // On X the skin's images would each be sent to the server and composed there; composed here,
        // the damaged part of the window goes once (the first frame shows a few milliseconds sooner).
        cairo_surface_t* frame = frameSurface(impl);
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_t* image = cairo_create(frame);
        // The clip is rounded outward so partly covered pixels are repainted. Example: x from 10.5
        // to 20.2 becomes x=10 with width 11.
        cairo_rectangle(image, std::floor(x1), std::floor(y1), std::ceil(x2) - std::floor(x1),
                        std::ceil(y2) - std::floor(y1));
        cairo_clip(image);
        paintTree(impl, image);
        cairo_destroy(image);
        // SOURCE copies the frame's alpha as it is instead of blending it over the previous
        // contents.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, frame, 0, 0);
        cairo_paint(cr);
    }
    // Reported only after both paint paths, so the window always learns of the finished frame
    // before the readers are told.
    impl->window.framePainted();
    // Whatever a reader should hear about was drawn: focus, texts, states and values all repaint.
    tellAccessibleChanges(impl->area);
    return TRUE;
}

// GDK event coordinates are logical units; they are multiplied up and truncated. Example at scale
// 2: x=10.7 gives 21.
Point pointOf(Impl* impl, double x, double y) {
    int scale = impl->gdkScale();
    return {static_cast<int>(x * scale), static_cast<int>(y * scale)};
}

// Only enabled controls that ask for it get the hand; otherwise a null cursor falls back to the
// window's default.
void updateCursor(Impl* impl, Point p) {
    Control* hit = impl->window.controlAt(p);
    bool hand = hit && hit->isEnabled() && hit->wantsHandCursor();
    if (hand == impl->handCursor)
        return;
    // The new state is recorded even when the GdkWindow does not exist yet.
    impl->handCursor = hand;
    GdkWindow* gdkWindow = gtk_widget_get_window(impl->area);
    if (!gdkWindow)
        return;
    GdkCursor* cursor =
        hand ? gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow), "pointer") : nullptr;
    gdk_window_set_cursor(gdkWindow, cursor);
    if (cursor)
        g_object_unref(cursor);
}

gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    Point p = pointOf(impl, event->x, event->y);
    updateCursor(impl, p);
    impl->window.mouseMove(p);
    return TRUE;
}

MouseButton buttonOf(guint button) {
    // GDK numbers buttons 1, 2 and 3 for left, middle and right; any other number, such as 8, is
    // treated as Left.
    return button == 3 ? MouseButton::Right : button == 2 ? MouseButton::Middle : MouseButton::Left;
}

// A left press in the caption, on no control or on one that allows dragging, is handed to the
// window manager as a move and never reaches the Window. Every other press becomes mouseDown.
gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // GTK reports a double click as press, press, double-press; the second press already stands for it.
    if (event->type != GDK_BUTTON_PRESS)
        return TRUE;
    Point p = pointOf(impl, event->x, event->y);
    // Takes keyboard focus back from any entry, so that the Window receives keys after a click on
    // the drawing area.
    gtk_widget_grab_focus(widget);
    if (event->button == 1 && impl->window.isInCaption(p)) {
        Control* hit = impl->window.controlAt(p);
        if (!hit || !hit->blocksCaptionDrag()) {
            gtk_window_begin_move_drag(GTK_WINDOW(impl->toplevel), static_cast<gint>(event->button),
                                       static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                       event->time);
            return TRUE;
        }
    }
    impl->window.mouseDown(p, buttonOf(event->button));
    return TRUE;
}

gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->window.mouseUp(pointOf(impl, event->x, event->y), buttonOf(event->button));
    return TRUE;
}

// Keys outside this set give nullopt and are left to GTK. Shift+Tab usually arrives as
// ISO_Left_Tab, but a Tab with Shift held is also taken as BackTab.
std::optional<Key> keyOf(const GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            return event->state & GDK_SHIFT_MASK ? Key::BackTab : Key::Tab;
        case GDK_KEY_ISO_Left_Tab:
            return Key::BackTab;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return Key::Enter;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            return Key::Space;
        case GDK_KEY_Escape:
            return Key::Escape;
        default:
            return std::nullopt;
    }
}

// Returns TRUE only when the Window handled the key, so unhandled keys keep GTK's default
// processing.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    std::optional<Key> key = keyOf(event);
    return key && static_cast<Impl*>(data)->window.keyDown(*key);
}

// In an entry only the keys that leave it or answer the window are taken; typing stays with the entry.
gboolean onEntryKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    std::optional<Key> key = keyOf(event);
    // Space is declined so that it types into the entry. Tab, Enter and Escape go to the Window,
    // and the entry keeps any key the Window declines.
    if (!key || *key == Key::Space)
        return FALSE;
    return static_cast<Impl*>(data)->window.keyDown(*key);
}

// Only ordinary crossings count. Crossings caused by grabs, such as a pressed button or a move
// drag, are not reported as the mouse leaving. FALSE lets other handlers see the event.
gboolean onLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    if (event->mode == GDK_CROSSING_NORMAL)
        static_cast<Impl*>(data)->window.mouseLeave();
    return FALSE;
}

// Keyboard-triggered tooltips are declined, as are points over no control and controls with empty
// text.
gboolean onQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data) {
    if (keyboard)
        return FALSE;
    auto* impl = static_cast<Impl*>(data);
    Control* hit = impl->window.controlAt(pointOf(impl, x, y));
    if (!hit)
        return FALSE;
    std::string text = hit->displayToolTip();
    if (text.empty())
        return FALSE;
    gtk_tooltip_set_text(tooltip, text.c_str());
    const Rect& r = hit->rect();
    // The tip area is the control's rectangle in GDK units, so GTK hides the tip once the pointer
    // leaves the control. Example at scale 2: left 21 gives 10, and width 5 gives 3.
    GdkRectangle area{impl->toGdk(r.left), impl->toGdk(r.top), impl->toGdkCeil(r.width()),
                      impl->toGdkCeil(r.height())};
    gtk_tooltip_set_tip_area(tooltip, &area);
    return TRUE;
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    // TRUE stops GTK's default destroy, so whether the window closes is up to
    // Window::requestClose.
    static_cast<Impl*>(data)->window.requestClose();
    return TRUE;
}

Edit* editOf(GtkWidget* entry) {
    // The link is set in createEntry. A missing link would give null, which every caller
    // dereferences or compares directly.
    return static_cast<Edit*>(g_object_get_data(G_OBJECT(entry), "mr-edit"));
}

void onEntryChanged(GtkEditable* editable, gpointer) {
    // Every change, whether typed or from gtk_entry_set_text, is pushed into the Edit.
    editOf(GTK_WIDGET(editable))->takeTypedText(gtk_entry_get_text(GTK_ENTRY(editable)));
}

gboolean onEntryFocusIn(GtkWidget* entry, GdkEvent*, gpointer data) {
    // Keeps the kit's focus in step with GTK's. FALSE lets GTK's own focus handling, such as the
    // caret and the :focus style, go on.
    static_cast<Impl*>(data)->window.setFocus(editOf(entry));
    return FALSE;
}

gboolean onEntryFocusOut(GtkWidget* entry, GdkEvent*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // Clears the kit's focus only if this Edit still holds it, so focus already moved to another
    // control is not undone.
    if (impl->window.focusedControl() == editOf(entry))
        impl->window.setFocus(nullptr);
    return FALSE;
}

// The entry's font is given in GDK units, so that it shows at the kit's device-pixel size. Focused, it
// shows the kit's focus ring (dark outside, white inside) within its own box; the text keeps clear of it.
std::string entryCss(const Edit& edit, int gdkScale) {
    TextStyle style = edit.textStyle();
    Color c = style.color;
    Color bk = edit.nativeBkColor();
    // The focus-ring width in GDK units is at least 1. Example: if scaled(2) gave 4 at GDK scale
    // 2, band is 2, padding is 4px and the ring is dark for 2px and white up to 4px.
    const int band = std::max(1, std::max(2, scaled(2)) / gdkScale);
    char css[768];
    std::snprintf(css, sizeof css,
                  "entry { background: rgba(%u,%u,%u,%.3f); border: none; box-shadow: none; outline: none;"
                  " padding: 0 %dpx; margin: 0; min-height: 0; color: rgba(%u,%u,%u,%.3f);"
                  " font-family: \"%s\"; font-size: %dpx; font-weight: %s; }"
                  " entry:focus { box-shadow: inset 0 0 0 %dpx #101010, inset 0 0 0 %dpx #FFFFFF; }",
                  (bk >> 16) & 0xFF, (bk >> 8) & 0xFF, bk & 0xFF, ((bk >> 24) & 0xFF) / 255.0, 2 * band,
                  (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, ((c >> 24) & 0xFF) / 255.0,
                  style.font.face.c_str(), std::max(1, style.font.pixelSize / gdkScale),
                  style.font.bold ? "bold" : "normal", band, 2 * band);
    return css;
}

GtkWidget* createEntry(Impl* impl, Edit* edit) {
    GtkWidget* entry = gtk_entry_new();
    g_object_set_data(G_OBJECT(entry), "mr-edit", edit);
    gtk_entry_set_has_frame(GTK_ENTRY(entry), FALSE);
    GtkCssProvider* provider = gtk_css_provider_new();
    // The CSS is built for the scale current at creation; onScaleChanged does not rebuild it.
    gtk_css_provider_load_from_data(provider, entryCss(*edit, impl->gdkScale()).c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context keeps its own reference to the provider, so this one is dropped here.
    g_object_unref(provider);
    // The initial text is set before "changed" is connected, so filling the entry does not call
    // back into the Edit.
    gtk_entry_set_text(GTK_ENTRY(entry), edit->text().c_str());
    g_signal_connect(entry, "changed", G_CALLBACK(onEntryChanged), impl);
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(onEntryFocusIn), impl);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(onEntryFocusOut), impl);
    g_signal_connect(entry, "key-press-event", G_CALLBACK(onEntryKeyPress), impl);
    // The entry is placed at the origin; syncEdit gives it its position and size.
    gtk_fixed_put(GTK_FIXED(impl->fixed), entry, 0, 0);
    return entry;
}

void disconnect(GtkWidget* widget, Impl* impl) {
    // Removes every handler on the widget whose data is the Impl. This is done before destroying
    // widgets so that signals raised during teardown do not reach the Window.
    g_signal_handlers_disconnect_by_data(widget, impl);
}

void onScaleChanged(GObject*, GParamSpec*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // The device size is unchanged, but resize recomputes the GDK size request for the new factor.
    // Example: 800 device pixels goes from 800 to 400 when the factor goes from 1 to 2.
    impl->window.resize(impl->window.size());
    gtk_widget_queue_draw(impl->area);
}

void onAreaAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const int scale = impl->gdkScale();
    // The allocation is in GDK units and is converted to device pixels; only a size different from
    // the last one reaches Window::onSize.
    const Size size{allocation->width * scale, allocation->height * scale};
    if (size == impl->allocated)
        return;
    impl->allocated = size;
    impl->window.onSize(size);
}

gboolean runLayout(gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    // The id is cleared first, so a layout that schedules another one gets a new source.
    // G_SOURCE_REMOVE makes each source run once.
    impl->layoutSource = 0;
    impl->window.layoutIfNeeded();
    return G_SOURCE_REMOVE;
}

}  // namespace

// Returns null when GTK cannot start. The window is undecorated and not resizable, and is
// transient and off the taskbar when it has an owner.
std::unique_ptr<NativeWindow> NativeWindow::create(Window& window, NativeWindow* owner) {
    if (!ensureGtk())
        return nullptr;
    auto impl = std::make_unique<Impl>(window);
    impl->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Sinks GTK's floating reference and takes one, which the destructor balances with
    // g_object_unref.
    g_object_ref_sink(impl->toplevel);
    GtkWindow* gtkWindow = GTK_WINDOW(impl->toplevel);
    gtk_window_set_decorated(gtkWindow, FALSE);
    gtk_window_set_resizable(gtkWindow, FALSE);
    // Stops GTK from painting a theme background under onDraw, which would cover the transparent
    // pixels.
    gtk_widget_set_app_paintable(impl->toplevel, TRUE);
    GdkScreen* screen = gtk_widget_get_screen(impl->toplevel);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        gtk_widget_set_visual(impl->toplevel, visual);
    } else {
        LOGP("no RGBA visual; window corners are opaque");
    }
    if (owner) {
        impl->ownerToplevel = owner->impl_->toplevel;
        gtk_window_set_transient_for(gtkWindow, GTK_WINDOW(impl->ownerToplevel));
        gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
    }
    impl->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(impl->toplevel), impl->fixed);
    impl->area = newAccessibleArea(window);
    gtk_widget_set_can_focus(impl->area, TRUE);
    gtk_widget_add_events(impl->area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                          GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK |
                                          GDK_ENTER_NOTIFY_MASK | GDK_KEY_PRESS_MASK);
    gtk_widget_set_has_tooltip(impl->area, TRUE);
    // The area goes into the container first and entries are put there later, all at positions set
    // in GDK units.
    gtk_fixed_put(GTK_FIXED(impl->fixed), impl->area, 0, 0);
    // Keys reach the drawing area (and so the Window) until an entry takes the focus.
    gtk_widget_grab_focus(impl->area);
    Impl* raw = impl.get();
    g_signal_connect(impl->area, "draw", G_CALLBACK(onDraw), raw);
    g_signal_connect(impl->area, "motion-notify-event", G_CALLBACK(onMotion), raw);
    g_signal_connect(impl->area, "button-press-event", G_CALLBACK(onButtonPress), raw);
    g_signal_connect(impl->area, "button-release-event", G_CALLBACK(onButtonRelease), raw);
    g_signal_connect(impl->area, "leave-notify-event", G_CALLBACK(onLeave), raw);
    g_signal_connect(impl->area, "query-tooltip", G_CALLBACK(onQueryTooltip), raw);
    g_signal_connect(impl->area, "key-press-event", G_CALLBACK(onKeyPress), raw);
    g_signal_connect(impl->area, "size-allocate", G_CALLBACK(onAreaAllocated), raw);
    g_signal_connect(impl->toplevel, "delete-event", G_CALLBACK(onDelete), raw);
    g_signal_connect(impl->toplevel, "notify::scale-factor", G_CALLBACK(onScaleChanged), raw);
    gtk_widget_show(impl->fixed);
    gtk_widget_show(impl->area);
    std::unique_ptr<NativeWindow> native(new NativeWindow(std::move(impl)));
    // Sets the initial size request from the Window's device size through the same conversion used
    // by later resizes.
    native->resize(window.size());
    return native;
}

NativeWindow::NativeWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

NativeWindow::~NativeWindow() {
    // The idle source holds the Impl pointer, so it is removed before the Impl goes.
    if (impl_->layoutSource)
        g_source_remove(impl_->layoutSource);
    for (auto& [edit, entry] : impl_->entries)
        disconnect(entry, impl_.get());
    disconnect(impl_->area, impl_.get());
    disconnect(impl_->toplevel, impl_.get());
    // Handlers are already disconnected, so focus and size signals raised by destroy do not call
    // into the Window.
    gtk_widget_destroy(impl_->toplevel);
    g_object_unref(impl_->toplevel);
}

void NativeWindow::show(bool activate) {
    // When not activating, the window is mapped without taking focus, and present is skipped.
    gtk_window_set_focus_on_map(GTK_WINDOW(impl_->toplevel), activate);
    gtk_widget_show(impl_->toplevel);
    if (activate)
        gtk_window_present(GTK_WINDOW(impl_->toplevel));
}

void NativeWindow::hide() {
    gtk_widget_hide(impl_->toplevel);
}

bool NativeWindow::isShown() const {
    return gtk_widget_get_visible(impl_->toplevel);
}

void NativeWindow::centre() {
    Size device = impl_->window.size();
    // The kit's device size is converted to GDK units, because positions and sizes here are in GDK
    // units.
    Size size{impl_->toGdkCeil(device.width), impl_->toGdkCeil(device.height)};
    GdkRectangle area{0, 0, 0, 0};
    if (impl_->ownerToplevel) {
        gtk_window_get_position(GTK_WINDOW(impl_->ownerToplevel), &area.x, &area.y);
        gtk_window_get_size(GTK_WINDOW(impl_->ownerToplevel), &area.width, &area.height);
    } else {
        GdkDisplay* display = gtk_widget_get_display(impl_->toplevel);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // The primary monitor is preferred, then monitor 0; with neither, the window is not moved.
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return;
        gdk_monitor_get_workarea(monitor, &area);
    }
    // Centres on the owner or the work area. Example: work area 0,0 at 1920x1040 and a 400x300
    // window gives 760,370.
    gtk_window_move(GTK_WINDOW(impl_->toplevel), area.x + (area.width - size.width) / 2,
                    area.y + (area.height - size.height) / 2);
}

void NativeWindow::minimize() {
    gtk_window_iconify(GTK_WINDOW(impl_->toplevel));
}

void NativeWindow::maximize(bool on) {
    if (on) {
        gtk_window_maximize(GTK_WINDOW(impl_->toplevel));
    } else {
        gtk_window_unmaximize(GTK_WINDOW(impl_->toplevel));
    }
}

void NativeWindow::raise() {
    gtk_window_present(GTK_WINDOW(impl_->toplevel));
}

void NativeWindow::setEnabled(bool enabled) {
    // Sensitivity set on the top level also applies to its children, so the area and the entries
    // follow it.
    gtk_widget_set_sensitive(impl_->toplevel, enabled);
}

void NativeWindow::setTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(impl_->toplevel), title.c_str());
}

void NativeWindow::resize(Size size) {
    int width = impl_->toGdkCeil(size.width);
    int height = impl_->toGdkCeil(size.height);
    // The window is not resizable, so the area's size request is what sets its client size;
    // gtk_window_resize asks for the same size at once.
    gtk_widget_set_size_request(impl_->area, width, height);
    gtk_window_resize(GTK_WINDOW(impl_->toplevel), width, height);
}

void NativeWindow::invalidate(const Rect& rect) {
    if (rect.isEmpty())
        return;
    int left = impl_->toGdk(rect.left);
    int top = impl_->toGdk(rect.top);
    // Left and top are rounded down and right and bottom up, so every partly touched GDK pixel is
    // redrawn. Example at scale 2: device 3 to 8 gives x 1 with width 3.
    gtk_widget_queue_draw_area(impl_->area, left, top, impl_->toGdkCeil(rect.right) - left,
                               impl_->toGdkCeil(rect.bottom) - top);
}

void NativeWindow::scheduleLayout() {
    // Before GDK's frame is painted, so that a frame never shows a stale layout.
    if (!impl_->layoutSource)
        impl_->layoutSource = g_idle_add_full(GTK_PRIORITY_RESIZE, runLayout, impl_.get(), nullptr);
}

void NativeWindow::focusControl(Control* control) {
    auto* edit = dynamic_cast<Edit*>(control);
    // An Edit with an entry gets GTK focus on that entry. Any other control, or an Edit not yet
    // given an entry, puts focus on the drawing area.
    auto found = edit ? impl_->entries.find(edit) : impl_->entries.end();
    gtk_widget_grab_focus(found != impl_->entries.end() ? found->second : impl_->area);
}

void NativeWindow::forgetControl(Control* control) {
    forgetAccessibleControl(impl_->area, control);
}

void NativeWindow::syncEdit(Edit* edit) {
    // The entry covers the Edit minus its text padding. An empty result counts as hidden.
    Rect r = edit->rect().deflated(edit->textPadding());
    bool shown = edit->isShownInWindow() && !r.isEmpty();
    auto found = impl_->entries.find(edit);
    // Made when first shown: a hidden edit need not cost its entry's style at the first frame.
    if (found == impl_->entries.end() && !shown)
        return;
    GtkWidget* entry =
        found != impl_->entries.end() ? found->second : impl_->entries[edit] = createEntry(impl_.get(), edit);
    if (shown) {
        int left = impl_->toGdk(r.left);
        int top = impl_->toGdk(r.top);
        gtk_fixed_move(GTK_FIXED(impl_->fixed), entry, left, top);
        // Each edge is rounded down to GDK units, so width and height are the differences of the
        // rounded edges.
        gtk_widget_set_size_request(entry, impl_->toGdk(r.right) - left, impl_->toGdk(r.bottom) - top);
    }
    // Hidden edits that already have an entry still receive the state updates below.
    gtk_widget_set_visible(entry, shown);
    gtk_widget_set_sensitive(entry, edit->isEnabled());
    gtk_editable_set_editable(GTK_EDITABLE(entry), !edit->isReadOnly());
    gtk_entry_set_visibility(GTK_ENTRY(entry), !edit->isPassword());
    gtk_entry_set_max_length(GTK_ENTRY(entry), edit->maxChars());
    if (!edit->placeholder().empty()) {
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), edit->placeholder().c_str());
    }
    // The entry's text is only rewritten when it differs from the Edit's text, so an entry already
    // in step is not reset.
    if (edit->text() != gtk_entry_get_text(GTK_ENTRY(entry))) {
        gtk_entry_set_text(GTK_ENTRY(entry), edit->text().c_str());
    }
}

GtkWidget* NativeWindow::toplevel() const {
    return impl_->toplevel;
}

void NativeWindow::forgetEdit(Edit* edit) {
    auto found = impl_->entries.find(edit);
    if (found == impl_->entries.end())
        return;
    // Disconnecting before destroy keeps focus-out during destruction from reaching the Window. An
    // Edit with no entry is ignored.
    disconnect(found->second, impl_.get());
    gtk_widget_destroy(found->second);
    impl_->entries.erase(found);
}

}  // namespace ui::kit
