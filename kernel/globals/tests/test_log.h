// The program's one log facade for this test binary, writing into a private folder.
#pragma once

#include <string>

#include "framework/base/date_time.h"
#include "framework/system/app_log.h"
#include "framework/testing/test_files.h"

namespace qardoa::krn::testing {

inline const std::string& TestLogFolder() {
  static test::TempFolder folder("qrd-krnlog");
  static const bool inited = [] {
    if (!TLog::Current()) TLog::Create("", Now());
    TLog::Current()->Init(folder.Path());
    return true;
  }();
  (void)inited;
  return folder.Path();
}

}  // namespace qardoa::krn::testing
