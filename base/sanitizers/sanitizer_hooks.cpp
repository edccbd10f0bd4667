// Suppressions that sanitized builds read through the runtimes' hooks; every program and test links
// this one file. Only what lies outside our code is suppressed.

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and pattern caches (made for Pango and GTK) until FcFini, which a
// process that still has fonts in use cannot call. glibc's newlocale leaks its copy of LOCPATH on every
// call (seen with a plain C program too).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// From tsan.supp (see CMakeLists.txt).
extern "C" const char* __tsan_default_suppressions() {
    return
#include "tsan_suppressions.inc"
        ;
}
#endif
