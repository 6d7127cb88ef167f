// A library that the incomplete stand-in depends on: its GetAttachments must not be taken
// for the stand-in's own.
#include "dbupdate/include/qrddbupdate_abi.h"

extern "C" bool GetAttachments(const qrd_char16*, const qrd_char16*, const qrd_char16*,
                               const qrd_char16*, const qrd_char16*, const qrd_char16*, bool,
                               qrd_text_list*) {
  return true;
}
