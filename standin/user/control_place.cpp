/*
 * Finds where a named control lands in a skin layout. It loads the layout into a throwaway kit
 * Window, makes the control and its parents visible, and runs the kit's own layout pass. The skin
 * is set up once per process before any layout loads, and each call builds and discards its own
 * window.
 */
#include "standin/user/control_place.h"

#include <mutex>

#include "ui/image/qv_image_control.h"
#include "ui/kit/container.h"
#include "ui/kit/window.h"
#include "ui/resources/skin_startup.h"

namespace standin {
namespace {

using ui::kit::Container;
using ui::kit::Control;
using ui::kit::TabLayout;

void startSkinOnce() {
    static std::once_flag once;
    // call_once keeps concurrent first calls from setting up the skin twice.
    std::call_once(once, [] {
        ui::resources::initSkinResourcesFrom("");
        registerQVImageControlFactory();
    });
}

bool hasAncestorNamed(const Control* control, const std::string& name) {
    // Starts at the control itself, so a control that is itself named `within` matches.
    for (const Control* at = control; at; at = at->parent()) {
        if (at->name() == name)
            return true;
    }
    return false;
}

// Shows the control and every ancestor, selecting the tab pages on the way.
void bringForward(Control* control) {
    for (Control* at = control; at; at = at->parent()) {
        at->setVisible(true);
        Container* parent = at->parent();
        // The page holding the control is also selected in its tab parent, not only made visible.
        if (auto* tab = dynamic_cast<TabLayout*>(parent))
            tab->selectItem(tab->indexOf(at));
    }
}

// Loads the layout at scale 1.0 and gives the window the shape's size.
bool loadShape(ui::kit::Window& window, const WindowShape& shape) {
    startSkinOnce();
    // A nonzero result from loadLayout is taken as failure.
    if (window.loadLayout(shape.layout))
        return false;
    if (shape.width > 0 && shape.height > 0)
        window.resize({shape.width, shape.height});
    return true;
}

}  // namespace

std::optional<ControlPlace> controlPlace(const WindowShape& shape, const std::string& name,
                                         const std::string& within) {
    ui::kit::Window window;
    if (!loadShape(window, shape))
        return std::nullopt;
    for (Control* control : window.findAllControls(name)) {
        if (!within.empty() && !hasAncestorNamed(control, within))
            continue;
        bringForward(control);
        // Layout runs after the ancestors are shown, so the rect reflects the now-visible pages;
        // only the first control passing the `within` test is measured.
        window.layoutIfNeeded();
        const ui::kit::Rect& r = control->rect();
        return ControlPlace{r.left, r.top, r.right, r.bottom, window.size().width, window.size().height};
    }
    return std::nullopt;
}

std::optional<ControlPlace> windowSize(const WindowShape& shape) {
    ui::kit::Window window;
    if (!loadShape(window, shape))
        return std::nullopt;
    return ControlPlace{0, 0, 0, 0, window.size().width, window.size().height};
}

}  // namespace standin
