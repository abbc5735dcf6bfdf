// Built into the simulator of the sanitizer build only: the leak checker's suppressions travel with the
// program, so that a run by hand ends with the program's own exit code, as under ctest.
// fontconfig, pango, cairo and glib keep caches for the life of the process and never free them; a leak of
// our own code has our frames on its stack and still shows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libharfbuzz.so\n";
}

// The list of suppressions used is noise to a run by hand.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
