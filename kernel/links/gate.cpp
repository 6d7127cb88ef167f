#include "kernel/links/gate.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

std::mutex ClosedGatesLock;
std::vector<std::uint32_t> ClosedGates;

}  // namespace

// pending: outside-system links
void TGate::Close(std::uint32_t LinkId) {
  std::lock_guard lock(ClosedGatesLock);
  ClosedGates.push_back(LinkId);
}

std::vector<std::uint32_t> TakeClosedGates() {
  std::lock_guard lock(ClosedGatesLock);
  return std::exchange(ClosedGates, {});
}

}  // namespace qardoa::krn
