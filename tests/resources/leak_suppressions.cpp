// Fontconfig keeps its configuration and caches until FcFini, which a process that still has fonts in
// use cannot call; LeakSanitizer reads this hook when the tests run sanitized.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
