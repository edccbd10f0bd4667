/*
 * Turns a skin image string into an ImageSpec. Text without '=' is taken whole as the file name,
 * and anything else is read as an attribute list with each known name setting one field.
 */
#include "ui/kit/image_string.h"

#include "base/log/log.h"
#include "ui/kit/attribute_values.h"

namespace ui::kit {

std::optional<ImageSpec> parseImageString(const std::string& text) {
    ImageSpec spec;
    // "bg.png" gives file "bg.png" with every other field at its default.
    if (text.find('=') == std::string::npos) {
        spec.file = text;
    } else {
        for (const auto& [name, value] : parseAttributeList(text)) {
            // "file" and "res" set the same field, so the last one in the list wins.
            if (name == "file" || name == "res") {
                spec.file = value;
            } else if (name == "source") {
                spec.source = parseRect(value);
            } else if (name == "corner") {
                spec.corner = parseRect(value);
            } else if (name == "dest") {
                spec.dest = parseRect(value);
            } else if (name == "fade") {
                // An unparsable value falls back to 255, and out-of-range values are clamped:
                // "300" gives 255 and "-5" gives 0.
                spec.fade = std::clamp(parseInt(value, 255), 0, 255);
            } else if (name == "hole") {
                spec.hole = parseBool(value);
            } else if (name == "xtiled") {
                spec.xtiled = parseBool(value);
            } else if (name == "ytiled") {
                spec.ytiled = parseBool(value);
            } else if (name == "scale") {
                spec.dpiScaled = parseBool(value);
            } else if (name != "restype" && name != "mask") {
                LOGP("unknown image attribute %s in '%s'", name.c_str(), text.c_str());
            }
        }
    }
    if (spec.file.empty())
        return std::nullopt;
    // The empty check above makes front() valid here. An absolute path overrides scale='true'.
    if (spec.file.front() == '/')
        spec.dpiScaled = false;
    return spec;
}

}  // namespace ui::kit
