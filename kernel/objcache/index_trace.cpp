#include "kernel/objcache/index_trace.h"

#include <string>

#include "kernel/globals/dated_logs.h"

namespace qardoa::krn {

std::atomic<bool> KrnObjIdxTrace{false};

TObjIdxTrace::TObjIdxTrace(std::string_view ThreadName, std::string_view Op,
                           std::string_view KeyName, std::int32_t Key) noexcept
    : fOn(KrnObjIdxTrace.load(std::memory_order_relaxed)),
      fThreadName(ThreadName),
      fOp(Op),
      fKeyName(KeyName),
      fKey(Key) {
  if (fOn) Write("--->");
}

TObjIdxTrace::~TObjIdxTrace() {
  if (fOn) Write("<---");
}

void TObjIdxTrace::Write(std::string_view Arrow) const noexcept {
  try {
    std::string line;
    line.append(fThreadName).append(":").append(fOp).append(" ").append(Arrow).append(" ");
    if (!fKeyName.empty()) line.append(fKeyName).append("=").append(std::to_string(fKey));
    WriteToNamedLog("ObjIdxSynchro", line, true, 0);
  } catch (...) {  // a trace line that cannot be written is dropped
  }
}

}  // namespace qardoa::krn
