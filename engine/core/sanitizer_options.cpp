// Defaults for the sanitizer build: every report stops the process with a stack trace, so a test that
// triggers one fails. The environment (ASAN_OPTIONS, UBSAN_OPTIONS) can still override them.
#ifdef SPANFOLK_SANITIZE
extern "C" {
__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1";
}
// fontconfig keeps parts of the configuration it parses at its first use unreachable (its own leak).
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}
}
#endif
