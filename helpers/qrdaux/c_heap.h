// Blocks of the C heap that leave the library: every block handed out comes from
// allocate and goes back through release.
#pragma once

#include <cstdint>
#include <string_view>

namespace qardoa::helpers {

class CHeap {
 public:
  static const CHeap& Instance();

  // Not zeroed; null when the heap cannot supply Size bytes (or Size is negative).
  void* allocate(std::int64_t Size) const;
  void release(void* Block) const;
  // Bytes must not be empty.
  void copy(std::string_view Bytes, void* Destination) const;
  void copyBytes(const void* Source, void* Destination, std::int64_t Count) const;

 private:
  CHeap() = default;
};

}  // namespace qardoa::helpers
