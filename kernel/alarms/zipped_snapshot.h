// The compressed copy of a table that workstations take as a whole: valid only for the table
// version it was made from. Its own lock is taken inside the table's lock, never around it.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace qardoa::krn {

class TZippedSnapshot {
 public:
  // False, with nothing copied, when none is held or the table has changed since.
  bool Get(std::int32_t TableVersion, std::vector<std::uint8_t>& Buf, std::int32_t& Size,
           std::int32_t& RawSize) {
    const std::lock_guard lock(fLock);
    if (!fHeld || fVersion != TableVersion) return false;
    Buf = fZipped;
    Size = static_cast<std::int32_t>(fZipped.size());
    RawSize = fRawSize;
    return true;
  }
  // An empty buffer drops the snapshot and answers false.
  bool Set(std::span<const std::uint8_t> Buf, std::int32_t RawSize, std::int32_t TableVersion) {
    const std::lock_guard lock(fLock);
    if (Buf.empty()) {
      fZipped.clear();
      fZipped.shrink_to_fit();
      fHeld = false;
      return false;
    }
    fZipped.assign(Buf.begin(), Buf.end());
    fRawSize = RawSize;
    fVersion = TableVersion;
    fHeld = true;
    return true;
  }
  std::int64_t Bytes() {
    const std::lock_guard lock(fLock);
    return static_cast<std::int64_t>(fZipped.size());
  }

 private:
  std::mutex fLock;
  std::vector<std::uint8_t> fZipped;
  std::int32_t fRawSize = 0;
  std::int32_t fVersion = 0;
  bool fHeld = false;
};

}  // namespace qardoa::krn
