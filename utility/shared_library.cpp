#include "utility/shared_library.h"

#include <dlfcn.h>

#include "base/log/log.h"

namespace utility {
namespace {

void logLoaderError(const char* soname) {
    const char* reason = dlerror();
    LOGT("utility::SharedLibrary", "could not load %s: %s", soname, reason ? reason : "unknown error");
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname)
    : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_)
        logLoaderError(soname);
}

void* SharedLibrary::symbol(const char* name) {
    if (!handle_)
        return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address)
        logLoaderError(soname_);
    return address;
}

}  // namespace utility
