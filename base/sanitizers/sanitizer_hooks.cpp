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
// GLib and the TLS stack under it are not built for the thread sanitizer: their hand-overs (the proxy
// lookup and the TLS handshake run on GLib's thread pool) use locks the sanitizer cannot see, so the
// memory they pass looks raced.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libsoup-3.0.so.0\n"
           "race:libgnutls.so.30\n"
           "race:libgmp.so.10\n"
           "race:libtasn1.so.6\n"
           "race:libgiognutls.so\n"
           "mutex:libgiognutls.so\n";
}
#endif
