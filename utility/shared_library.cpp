#include "utility/shared_library.h"

#include <gmodule.h>

#include "base/log/log.h"

namespace utility {
namespace {

void logLoaderError(const char* path) {
    LOGT("utility::SharedLibrary", "could not load %s: %s", path, g_module_error());
}

}  // namespace

// Through GModule, whose lock every GLib user takes before the loader's: libsoup's constructor opens a
// GModule while the loader runs it, and a plain dlopen beside another thread's GModule load deadlocked.
SharedLibrary::SharedLibrary(const char* path)
    : path_(path), module_(g_module_open(path, G_MODULE_BIND_LOCAL)) {
    if (module_)
        g_module_make_resident(module_);
    else
        logLoaderError(path);
}

void* SharedLibrary::symbol(const char* name) {
    gpointer address = nullptr;
    if (!module_)
        return nullptr;
    if (!g_module_symbol(module_, name, &address) || !address) {
        logLoaderError(path_);
        return nullptr;
    }
    return address;
}

}  // namespace utility
