// The Firebird client leaks its character-set converters at exit. The repository's suppressions
// for such third-party findings apply also when this binary runs without the test environment
// (by hand, or under a runner that does not pass LSAN_OPTIONS); an LSAN_OPTIONS given at run
// time still takes precedence. Full unwinding at allocation keeps the client library's frames in
// the stacks of allocations made inside the C library, so that the suppressions match them.
extern "C" const char* __lsan_default_options() {
  return "suppressions=" QARDOA_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
}
