// The Firebird client leaks its character-set converters at exit. The repository's suppressions
// for such third-party findings apply also when this binary runs without the test environment
// (by hand, or under a runner that does not pass LSAN_OPTIONS); an LSAN_OPTIONS given at run
// time still takes precedence. Full unwinding at allocation keeps the client library's frames in
// the stacks of allocations made inside the C library, so that the suppressions match them.
//
// The sanitizer asks while it starts, before the C library's intercepted routines may run:
// plain loops over static buffers, getenv and raw system calls (the intercepted wrappers
// are not bound yet), in code the sanitizers leave alone (their shadow memory does not
// exist yet).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#define QARDOA_BEFORE_SANITIZERS __attribute__((no_sanitize("address", "undefined")))

namespace {

char gOptions[8192];

QARDOA_BEFORE_SANITIZERS std::size_t Append(std::size_t At, const char* Text, std::size_t Count = static_cast<std::size_t>(-1)) {
  for (std::size_t i = 0; i < Count && Text[i] != '\0' && At + 1 < sizeof gOptions; ++i) {
    gOptions[At++] = Text[i];
  }
  gOptions[At] = '\0';
  return At;
}

// The checkout's root as CMakeCache.txt of the build folder records it (the program lies in
// <build>/bin); appended at At, or nothing when not found.
QARDOA_BEFORE_SANITIZERS std::size_t AppendSourceRootFromCache(std::size_t At) {
  static char path[4096];
  ssize_t n = syscall(SYS_readlink, "/proc/self/exe", path, sizeof path - 32);
  if (n <= 0) return At;
  for (int up = 0; up < 2; ++up) {
    while (n > 0 && path[n - 1] != '/') --n;
    if (n > 0) --n;
  }
  if (n <= 0) return At;
  const char cache[] = "/CMakeCache.txt";
  for (std::size_t i = 0; i < sizeof cache; ++i) path[n + static_cast<ssize_t>(i)] = cache[i];
  const int fd = static_cast<int>(syscall(SYS_open, path, O_RDONLY | O_CLOEXEC));
  if (fd < 0) return At;
  static char text[1 << 16];
  const ssize_t got = syscall(SYS_read, fd, text, sizeof text - 1);
  syscall(SYS_close, fd);
  if (got <= 0) return At;
  const char key[] = "\nCMAKE_HOME_DIRECTORY:INTERNAL=";
  const std::size_t keyLen = sizeof key - 1;
  for (ssize_t i = 0; i + static_cast<ssize_t>(keyLen) <= got; ++i) {
    std::size_t k = 0;
    while (k < keyLen && text[i + static_cast<ssize_t>(k)] == key[k]) ++k;
    if (k < keyLen) continue;
    std::size_t len = 0;
    const char* value = text + i + keyLen;
    while (value + len < text + got && value[len] != '\n' && value[len] != '\r') ++len;
    return Append(At, value, len);
  }
  return At;
}

}  // namespace

extern "C" QARDOA_BEFORE_SANITIZERS const char* __lsan_default_options() {
  std::size_t at = Append(0, "suppressions=");
  const std::size_t rootAt = at;
  const char* env = getenv("QARDOA_SOURCE_DIR");
  at = env != nullptr && *env != '\0' ? Append(at, env) : AppendSourceRootFromCache(at);
  if (at == rootAt) return "fast_unwind_on_malloc=0";
  at = Append(at, "/cmake/sanitizer/lsan.supp:fast_unwind_on_malloc=0");
  return gOptions;
}
