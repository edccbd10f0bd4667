/*
 * Builds a message-box button from a ButtonSpec. It takes the spec's label and action, fixed
 * layout attributes, and skin images whose look depends on whether the spec is primary.
 */
#include "ui/boxes/selection_ui.h"

#include <string>

namespace msg {
namespace {

std::string stateImage(const char* look, const char* state) {
    // Builds the image attribute for one state. For example, look "sure" and state "hover" give
    // file='common9\btn_sure_hover.png' with 6-unit corners.
    return std::string("file='common9\\btn_") + look + "_" + state + ".png' corner='6,6,6,6'";
}

}  // namespace

CSelectionUI::CSelectionUI(const ButtonSpec& spec, std::string className)
    : ui::kit::Button(std::move(className)), action_(spec.action) {
    setText(spec.label);
    const char* look = spec.primary ? "sure" : "cancel";
    // Attributes are layout units, so the kit scales them with the display.
    setAttribute("height", "32");
    setAttribute("minwidth", "108");
    setAttribute("autocalcwidth", "true");
    setAttribute("valign", "vcenter");
    setAttribute("textpadding", "20,0,20,0");
    setAttribute("padding", "10,0,10,0");
    setAttribute("font", "1");
    setAttribute("textcolor", spec.primary ? "#FF000000" : "#FFFFFFFF");
    setNormalImage(stateImage(look, "normal"));
    setHotImage(stateImage(look, "hover"));
    setPushedImage(stateImage(look, "pushed"));
}

}  // namespace msg
