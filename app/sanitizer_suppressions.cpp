// Leak checks of sanitizer builds: fontconfig keeps the configuration the skin loads for the life of the
// process and never frees it while fonts may still be in use.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
