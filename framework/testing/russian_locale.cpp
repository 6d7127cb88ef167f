// The kernel runs under a Russian locale, so its code page is Windows-1251; every test of
// this binary runs so, whatever the calling shell's LANG. Set before main, before the
// first use fixes the code page for the process.
#include <cstdlib>

namespace {

const bool kRussianLocale = [] {
  setenv("LANG", "ru_RU.UTF-8", 1);
  return true;
}();

}  // namespace
