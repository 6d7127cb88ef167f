// A library that a broken qrdaux depends on: it defines FreePtr, which the loader must
// not take for the export of qrdaux itself.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) void FreePtr(void* APtr) { std::free(APtr); }
