#include "kernel/globals/big_buffer.h"

#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {
namespace {

std::unique_ptr<TSyncMREW> gBigBufLock;
std::unique_ptr<std::uint8_t[]> gBigBuf;
std::int32_t gBigBufSize = 0;

}  // namespace

TSyncMREW* BigBufLock() { return gBigBufLock.get(); }

void CreateBigBufLock() {
  if (!gBigBufLock) gBigBufLock = std::make_unique<TSyncMREW>("BigBufTMREWS");
}

std::uint8_t* BigBuf() { return gBigBuf.get(); }

std::int32_t BigBufSize() { return gBigBufSize; }

bool InitBigBuf(std::int32_t Size) {
  if (Size <= 0 || gBigBufSize >= Size) return false;
  const std::int64_t rounded = static_cast<std::int64_t>(Size) / 16 * 16 + 16;
  const std::int64_t newSize = rounded + rounded / 256;
  try {
    if (newSize > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
    gBigBuf.reset();
    gBigBuf = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(newSize));
    gBigBufSize = static_cast<std::int32_t>(newSize);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("InitBigBuf(CurMemBlock=" + std::to_string(gBigBufSize) + ")",
                "(NewMemBlock=" + std::to_string(newSize) + ") \"" + e.what() + "\"");
    gBigBuf.reset();
    gBigBufSize = 0;
    return false;
  }
}

void FreeBigBuf() {
  if (!gBigBufLock) return;
  gBigBufLock->BeginWrite();
  gBigBuf.reset();
  gBigBufSize = 0;
  gBigBufLock->EndWrite();
  gBigBufLock.reset();
}

}  // namespace qardoa::krn
