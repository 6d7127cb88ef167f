#include "helpers/qrdaux/c_heap.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/exceptions.h"

namespace qardoa::helpers {

const CHeap& CHeap::Instance() {
  static const CHeap instance;
  return instance;
}

void* CHeap::allocate(std::int64_t Size) const {
  if (Size < 0) return nullptr;
  return std::malloc(Size > 0 ? static_cast<std::size_t>(Size) : 1);
}

void CHeap::release(void* Block) const { std::free(Block); }

void CHeap::copy(std::string_view Bytes, void* Destination) const {
  if (Bytes.empty()) throw Exception("nothing to copy");
  std::memcpy(Destination, Bytes.data(), Bytes.size());
}

void CHeap::copyBytes(const void* Source, void* Destination, std::int64_t Count) const {
  if (Count > 0) std::memcpy(Destination, Source, static_cast<std::size_t>(Count));
}

}  // namespace qardoa::helpers
