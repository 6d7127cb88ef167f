// One queued request of a client link's handler: the 22-byte item its producers (the
// receive path, the event-feed timer, the controller-load channel) put onto the handler's
// ring and the handler frees after serving it.
//
//   0  i16  request code
//   2  i32  body length
//   6  8    the body itself when it is 4 bytes or shorter, else the address of a block
//           of exactly the body length that the item owns
//  14  u64  link handle
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qardoa::krn {

#pragma pack(push, 1)
struct TRequestItem {
  std::int16_t kod = 0;
  std::int32_t len = 0;
  std::uint8_t body[8] = {};
  std::uint64_t link = 0;
};
#pragma pack(pop)
static_assert(sizeof(TRequestItem) == 22);
static_assert(offsetof(TRequestItem, len) == 2);
static_assert(offsetof(TRequestItem, body) == 6);
static_assert(offsetof(TRequestItem, link) == 14);

inline constexpr std::int32_t kInlineRequestBody = 4;

// An item of Code and Body for Link; the body is copied (inline up to 4 bytes).
TRequestItem* NewRequestItem(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link);
// An item from a received message (6-byte header and body): a declared length above what
// arrived is cut to it; a message shorter than the header gives none. A body over 64,001
// bytes is taken over from Received, which is left empty; a shorter one is copied.
TRequestItem* NewRequestItem(std::vector<std::uint8_t>& Received, std::uint64_t Link);
// The item's body: its len bytes.
std::span<const std::uint8_t> RequestItemBody(const TRequestItem& Item) noexcept;
// Takes the body block out of the item (none for an inline body); the item keeps len.
std::vector<std::uint8_t> TakeRequestItemBody(TRequestItem& Item);
// Frees the item and the block it owns; none is allowed.
void FreeRequestItem(TRequestItem* Item) noexcept;

}  // namespace qardoa::krn
