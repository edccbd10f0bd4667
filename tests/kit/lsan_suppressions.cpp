// Fontconfig keeps its pattern caches (made for Pango and GTK) until the process ends and never frees
// them; they are not the kit's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
