// The trace of the object-index lock: an entry line before a lookup takes the lock and an
// exit line after it lets go, into the named log "ObjIdxSynchro". Off unless a build or a
// test turns it on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace qardoa::krn {

extern std::atomic<bool> KrnObjIdxTrace;

// Declared before the lock guard of a lookup, so that it outlives the guard.
class TObjIdxTrace {
 public:
  // "<ThreadName>:<Op> ---> <KeyName>=<Key>"; without KeyName the line ends after the arrow.
  TObjIdxTrace(std::string_view ThreadName, std::string_view Op, std::string_view KeyName,
               std::int32_t Key) noexcept;
  TObjIdxTrace(std::string_view ThreadName, std::string_view Op) noexcept
      : TObjIdxTrace(ThreadName, Op, {}, 0) {}
  ~TObjIdxTrace();
  TObjIdxTrace(const TObjIdxTrace&) = delete;
  TObjIdxTrace& operator=(const TObjIdxTrace&) = delete;

 private:
  void Write(std::string_view Arrow) const noexcept;

  bool fOn;
  std::string_view fThreadName;
  std::string_view fOp;
  std::string_view fKeyName;
  std::int32_t fKey;
};

}  // namespace qardoa::krn
