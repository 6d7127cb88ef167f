// The kernel's one big shared buffer, for the answers too large for a thread's own
// buffers. Its users take the lock "BigBufTMREWS" around every use, the write lock around
// InitBigBuf; the routines here take it only to release the block.
#pragma once

#include <cstdint>

#include "framework/base/sync.h"

namespace qardoa::krn {

// The buffer's lock; null before CreateBigBufLock and once FreeBigBuf has run.
TSyncMREW* BigBufLock();
// Makes the lock when there is none (the auxiliary modules' start does).
void CreateBigBufLock();
// The block (zero-filled when it grows) and its size in bytes, 0 when there is none.
std::uint8_t* BigBuf();
std::int32_t BigBufSize();

// Grows the block to hold Size bytes with some head room; false when it was big enough,
// Size was not above 0, or memory ran short (logged; the kernel goes on without a block).
bool InitBigBuf(std::int32_t Size);
// Releases the block under the write lock, then the lock itself.
void FreeBigBuf();

}  // namespace qardoa::krn
