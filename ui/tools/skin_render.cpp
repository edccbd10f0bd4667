// skin-render: paints the window layouts of a skin to PNG files as the program shows them (its own skin
// start-up: texts, colours, fonts and font names), and judges the skin on the way.
//
//   skin-render [options] [<skin folder>] <output folder>
//
// Without a skin folder the built-in archive is rendered; with one, that folder alone (nothing falls back
// to the archive, so a missing file shows). Every XML file but the language bundles is a layout.
// Options, applied in order to each layout that has the named control:
//   --layout <name>        render only this layout (repeatable)
//   --scale <factor>       1.0, 1.5 or 2.0 (repeatable; default all three)
//   --select <tab>=<page>  select a page of a TabLayout
//   --show <name>, --hide <name>   show or hide every control of that name
//   --text <name>=<text>   set the text of every control of that name ("@key" texts resolve)
// Output: <output>/<layout path with '/' as '_'>@<factor>.png. Every problem (a layout that does not
// load, an unknown class or attribute, a missing image, a named control found in no layout) is printed
// with its file and line; the exit code is then 1 (2 for a wrong command line).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ui/image/qv_image_control.h"
#include "ui/kit/container.h"
#include "ui/kit/image_store.h"
#include "ui/kit/layout_error.h"
#include "ui/kit/offscreen.h"
#include "ui/kit/skin_context.h"
#include "ui/kit/window.h"
#include "ui/resources/display_scale.h"
#include "ui/resources/skin_resources.h"
#include "ui/resources/skin_startup.h"

namespace fs = std::filesystem;
using namespace ui::kit;

namespace {

struct StateChange {
    enum class Kind { Select, Show, Hide, Text } kind;
    std::string name;
    std::string value;
};

struct Options {
    std::vector<std::string> layouts;
    std::vector<float> scales;
    std::vector<StateChange> changes;
    std::string skinFolder;
    std::string outputFolder;
};

// Problems are printed once each, however many scales show them again.
class Problems {
  public:
    void add(const std::string& text) {
        if (seen_.insert(text).second)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    size_t count() const { return seen_.size(); }

  private:
    std::set<std::string> seen_;
};

bool splitPair(const std::string& text, std::string& name, std::string& value) {
    size_t at = text.find('=');
    if (at == std::string::npos || at == 0)
        return false;
    name = text.substr(0, at);
    value = text.substr(at + 1);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        std::string name, rest;
        if (arg == "--layout") {
            options.layouts.push_back(value);
        } else if (arg == "--scale") {
            char* end = nullptr;
            float factor = std::strtof(value.c_str(), &end);
            if (*end != '\0' || (factor != 1.0f && factor != 1.5f && factor != 2.0f))
                return false;
            options.scales.push_back(factor);
        } else if (arg == "--select" && splitPair(value, name, rest)) {
            options.changes.push_back({StateChange::Kind::Select, name, rest});
        } else if (arg == "--show") {
            options.changes.push_back({StateChange::Kind::Show, value, ""});
        } else if (arg == "--hide") {
            options.changes.push_back({StateChange::Kind::Hide, value, ""});
        } else if (arg == "--text" && splitPair(value, name, rest)) {
            options.changes.push_back({StateChange::Kind::Text, name, rest});
        } else {
            return false;
        }
    }
    if (positional.empty() || positional.size() > 2)
        return false;
    options.outputFolder = positional.back();
    if (positional.size() == 2)
        options.skinFolder = positional.front();
    if (options.scales.empty())
        options.scales = {1.0f, 1.5f, 2.0f};
    return true;
}

bool isLanguageBundle(const std::vector<std::uint8_t>& bytes) {
    std::string head(bytes.begin(), bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 512)));
    return head.find("<StringBundle") != std::string::npos;
}

// Every XML file of the skin that is not a language bundle, sorted.
std::vector<std::string> findLayouts(const Options& options) {
    std::vector<std::string> names;
    if (options.skinFolder.empty()) {
        for (const auto& [name, bytes] : ui::resources::skinResources().files().table()) {
            if (name.ends_with(".xml") && !isLanguageBundle(bytes))
                names.push_back(name);
        }
    } else {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(options.skinFolder, ec)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".xml")
                continue;
            std::string name = fs::relative(entry.path(), options.skinFolder).generic_string();
            auto bytes = ui::resources::readSkinFile(name);
            if (!bytes || !isLanguageBundle(*bytes))
                names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void setScale(float factor) {
    ui::resources::DisplayScale scale = ui::resources::displayScaleForFactor(factor);
    setDpiScale(scale.factor, scale.fontOffset);
    ui::resources::registerSkinFonts();
    clearSkinImages();
}

// Applies the state changes that name controls of this window; marks the names it found.
void applyChanges(Window& window, const std::vector<StateChange>& changes, std::set<std::string>& found) {
    for (const auto& change : changes) {
        std::vector<Control*> controls = window.findAllControls(change.name);
        if (controls.empty())
            continue;
        for (Control* control : controls) {
            switch (change.kind) {
                case StateChange::Kind::Select:
                    if (auto* tab = dynamic_cast<TabLayout*>(control);
                        tab && tab->selectItem(std::atoi(change.value.c_str()))) {
                        found.insert(change.name);
                    }
                    break;
                case StateChange::Kind::Show:
                case StateChange::Kind::Hide:
                    control->setVisible(change.kind == StateChange::Kind::Show);
                    found.insert(change.name);
                    break;
                case StateChange::Kind::Text:
                    control->setText(change.value);
                    found.insert(change.name);
                    break;
            }
        }
    }
}

std::string outputName(const std::string& layout, float factor) {
    std::string name = layout.substr(0, layout.size() - (layout.ends_with(".xml") ? 4 : 0));
    std::replace(name.begin(), name.end(), '/', '_');
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "@%.1f.png", factor);
    return name + suffix;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--layout name] [--scale 1.0|1.5|2.0] [--select tab=page] [--show name]"
                     " [--hide name] [--text name=text] [<skin folder>] <output folder>\n",
                     argv[0]);
        return 2;
    }
    Problems problems;
    if (!options.skinFolder.empty()) {
        std::error_code ec;
        if (!fs::is_directory(options.skinFolder, ec)) {
            problems.add("skin folder not found: " + options.skinFolder);
            return 1;
        }
        if (!options.skinFolder.ends_with('/'))
            options.skinFolder += '/';
    }
    ui::resources::initSkinResourcesFrom(options.skinFolder);
    SkinHooks hooks = skinHooks();
    hooks.reportProblem = [&problems](const std::string& where, const std::string& problem) {
        problems.add(where + ": " + problem);
    };
    setSkinHooks(std::move(hooks));
    registerQVImageControlFactory();

    std::vector<std::string> layouts = options.layouts.empty() ? findLayouts(options) : options.layouts;
    if (layouts.empty())
        problems.add("no layouts in " +
                     (options.skinFolder.empty() ? "the built-in skin" : options.skinFolder));
    std::error_code ec;
    fs::create_directories(options.outputFolder, ec);
    std::set<std::string> found;
    for (float factor : options.scales) {
        setScale(factor);
        for (const auto& layout : layouts) {
            Window window;
            if (auto error = window.loadLayout(layout)) {
                problems.add(describeLayoutError(*error));
                continue;
            }
            applyChanges(window, options.changes, found);
            fs::path target = fs::path(options.outputFolder) / outputName(layout, factor);
            if (!renderWindowToPng(window, target.string())) {
                problems.add("cannot write " + target.string());
                continue;
            }
            std::printf("%s\n", target.c_str());
        }
    }
    for (const auto& change : options.changes) {
        if (!found.contains(change.name))
            problems.add("no control \"" + change.name + "\" to change in the rendered layouts");
    }
    std::printf("%zu layouts, %zu problems\n", layouts.size(), problems.count());
    return problems.count() == 0 ? 0 : 1;
}
