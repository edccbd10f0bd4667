// Suppressions that sanitized builds read through the runtimes' hooks; every program and test links
// this one file. Only what lies outside our code is suppressed.

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and pattern caches (made for Pango and GTK) until FcFini, which a
// process that still has fonts in use cannot call. glibc's newlocale leaks its copy of LOCPATH on every
// call (seen with a plain C program too). libatspi, which only the screen-reader tests call, drops a copy
// of a name that reaches it while it waits for a reply (a 1-byte empty name, seen in every run); what its
// calls return stays checked, since it is made after the wait.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n"
           "leak:dbind_send_and_allow_reentry\n";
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
