/*
 * Parses layout XML with pugixml and builds a Window's control tree from it. parseLayout checks
 * that the root is <Window> and applies its attributes to the window. It sends
 * Font/Default/Image/Style children to Builder::readWindowEntry and builds the first other element
 * as the root control, logging and reporting any later ones. Builder applies class defaults and
 * then the element's own attributes, recursing into containers down to kMaxLayoutDepth. Entries
 * are handled in document order, so a Default or Font written after the root control does not
 * affect it.
 */
#include "ui/kit/layout_parser.h"

#include <pugixml.hpp>

#include <cctype>
#include <map>

#include "base/log/log.h"
#include "ui/kit/attribute_values.h"
#include "ui/kit/container.h"
#include "ui/kit/control_factory.h"
#include "ui/kit/file_bytes.h"
#include "ui/kit/image_string.h"
#include "ui/kit/skin_state.h"
#include "ui/kit/window.h"

namespace ui::kit {
namespace {

// ASCII lowering, so Default names and control class names match regardless of case.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "file:line:column" of a byte offset.
std::string locate(std::string_view xml, const std::string& location, ptrdiff_t offset) {
    int line = 1;
    int column = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(xml.size()); ++i) {
        if (xml[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return location + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Attributes that hold an image string end in "image" (bkimage, normalimage, selectedhotimage, …).
bool isImageAttribute(std::string_view name) {
    // A case-sensitive suffix test: "bkimage" and "image" match, but "BkImage" does not.
    return name.size() >= 5 && name.substr(name.size() - 5) == "image";
}

// Holds xml_ and location_ by view and reference, so the caller's strings must outlive the
// Builder. defaults_ and nextFontId_ build up over one layout.
class Builder {
  public:
    Builder(std::string_view xml, const std::string& location, Window& window)
        : xml_(xml), location_(location), window_(window) {}

    // Tells a problem at a node to the skin's problem hook, when there is one.
    void report(const pugi::xml_node& node, const std::string& problem) const {
        // pugixml gives the offset of the element's name; the place shown is its '<'.
        if (const auto& hook = skinHooks().reportProblem)
            hook(locate(xml_, location_, std::max<ptrdiff_t>(0, node.offset_debug() - 1)), problem);
    }

    // With a problem hook installed, an image attribute whose file cannot be read is a problem now,
    // not a blank at paint time.
    void checkImage(const pugi::xml_node& node, std::string_view name, std::string_view value) const {
        // Does nothing without a problem hook. Existence is tested by reading the whole file, and
        // for skin files only the plain name is tried, never the "enlarge200/" copy.
        if (!skinHooks().reportProblem || !isImageAttribute(name))
            return;
        auto spec = parseImageString(std::string(value));
        if (!spec || spec->file.empty())
            return;
        bool found = spec->file.front() == '/' ? readFileBytes(spec->file).has_value()
                                               : readSkinBytes(spec->file).has_value();
        if (!found) {
            report(node,
                   "missing image " + spec->file + " (" + std::string(name) + " of <" + node.name() + ">)");
        }
    }

    void readWindowEntry(const pugi::xml_node& node) {
        std::string_view name = node.name();
        if (name == "Font") {
            readFont(node);
        } else if (name == "Default") {
            // Stored under the lowered class name, so a later Default for the same class replaces
            // the earlier one.
            defaults_[lowered(node.attribute("name").value())] = node.attribute("value").value();
        } else if (name == "Image" || name == "Style") {
            // Preloads and named styles: images load on first use here.
        }
    }

    std::unique_ptr<Control> build(const pugi::xml_node& node, int depth) {
        // The root control is built at depth 1, so 64 nested levels are built and anything deeper
        // returns null.
        if (depth > kMaxLayoutDepth) {
            LOGP("%s: nesting deeper than %d skipped at <%s>", location_.c_str(), kMaxLayoutDepth,
                 node.name());
            return nullptr;
        }
        auto control = createControl(node.name());
        if (!control) {
            LOGP("%s: unknown control class <%s> skipped", location_.c_str(), node.name());
            report(node, std::string("unknown control class <") + node.name() + ">");
            return nullptr;
        }
        // Defaults go first, so an attribute written on the element is set after the default for
        // the same name.
        applyDefaults(*control, node);
        for (const auto& attribute : node.attributes())
            apply(*control, node, attribute.name(), attribute.value());
        if (auto* container = dynamic_cast<Container*>(control.get())) {
            for (const auto& child : node.children()) {
                if (child.type() != pugi::node_element)
                    continue;
                // A child that was skipped comes back as null and is passed to add as is.
                container->add(build(child, depth + 1));
            }
            // Attributes were applied before any child existed, so the current index is selected
            // again now that the children are present.
            if (auto* tab = dynamic_cast<TabLayout*>(container))
                tab->selectItem(tab->currentIndex());
        } else if (node.first_child().type() == pugi::node_element) {
            LOGP("%s: children of <%s> ignored (not a container)", location_.c_str(), node.name());
        }
        return control;
    }

  private:
    void readFont(const pugi::xml_node& node) {
        FontSpec font;
        font.face = node.attribute("name").value();
        // A missing or unparsable size gives 12, clamped to 1..512.
        font.pixelSize = std::clamp(parseInt(node.attribute("size").value(), 12), 1, 512);
        font.bold = parseBool(node.attribute("bold").value());
        font.underline = parseBool(node.attribute("underline").value());
        font.italic = parseBool(node.attribute("italic").value());
        // Ids without a value continue from the previous one: id 3, then none, gives 4; id 0, then
        // none, gives 1.
        int id = parseInt(node.attribute("id").value(), nextFontId_);
        nextFontId_ = id + 1;
        window_.addFont(id, font);
        // A font marked default is also registered as the window's own default font, in addition
        // to its id.
        if (parseBool(node.attribute("default").value()))
            window_.setOwnDefaultFont(font);
    }

    void applyDefaults(Control& control, const pugi::xml_node& node) {
        auto found = defaults_.find(lowered(control.className()));
        if (found == defaults_.end())
            return;
        // The stored value is parsed as an attribute list, and each pair goes through apply, so
        // problems are reported at this element.
        for (const auto& [name, value] : parseAttributeList(found->second))
            apply(control, node, name, value);
    }

    void apply(Control& control, const pugi::xml_node& node, std::string_view name, std::string_view value) {
        // A rejected attribute is logged and reported, and it gets no image check.
        if (!control.setAttribute(name, value)) {
            LOGP("%s: unknown attribute %.*s of <%s> ignored", location_.c_str(),
                 static_cast<int>(name.size()), name.data(), control.className().c_str());
            report(node, "unknown attribute " + std::string(name) + " of <" + control.className() + ">");
            return;
        }
        checkImage(node, name, value);
    }

    std::string_view xml_;
    const std::string& location_;
    Window& window_;
    std::map<std::string, std::string> defaults_;
    int nextFontId_ = 0;
};

}  // namespace

// Empty names give nullopt, names starting with '/' come from disk, and everything else is read
// through the skin.
std::optional<std::vector<std::uint8_t>> readLayoutFile(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    if (name.front() != '/')
        return readSkinBytes(name);
    return readFileBytes(name);
}

std::optional<LayoutError> parseLayout(std::string_view xml, const std::string& location, Window& window) {
    pugi::xml_document document;
    // encoding_auto lets pugixml detect the encoding from a BOM or the XML declaration.
    pugi::xml_parse_result result =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result)
        return LayoutError{locate(xml, location, result.offset), result.description()};
    pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Window") {
        return LayoutError{location, std::string("root element is <") + root.name() + ">, not <Window>"};
    }
    Builder builder(xml, location, window);
    for (const auto& attribute : root.attributes()) {
        // Accepted window attributes are image-checked like control attributes.
        if (!window.setWindowAttribute(attribute.name(), attribute.value())) {
            LOGP("%s: unknown window attribute %s ignored", location.c_str(), attribute.name());
            builder.report(root, std::string("unknown attribute ") + attribute.name() + " of <Window>");
        } else {
            builder.checkImage(root, attribute.name(), attribute.value());
        }
    }
    std::unique_ptr<Control> tree;
    // Entries and the root control are handled in one pass in document order.
    for (const auto& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view name = child.name();
        if (name == "Font" || name == "Default" || name == "Image" || name == "Style") {
            builder.readWindowEntry(child);
        } else if (!tree) {
            tree = builder.build(child, 1);
        } else {
            LOGP("%s: second root control <%s> ignored", location.c_str(), child.name());
            builder.report(child, std::string("second root control <") + child.name() + "> ignored");
        }
    }
    // Without a root control, the error is returned and the window is not given a root. Otherwise
    // ownership of the tree moves to the window.
    if (!tree)
        return LayoutError{location, "no root control"};
    window.setRoot(std::move(tree));
    return std::nullopt;
}

}  // namespace ui::kit
