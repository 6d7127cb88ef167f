#include "kernel/requests/request_item.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

namespace {

constexpr std::size_t kItemHeaderSize = 6;

std::vector<std::uint8_t>* BodyBlock(const TRequestItem& Item) noexcept {
  std::vector<std::uint8_t>* block = nullptr;
  std::memcpy(&block, Item.body, sizeof block);
  return block;
}

void SetBodyBlock(TRequestItem& Item, std::vector<std::uint8_t>* Block) noexcept {
  std::memcpy(Item.body, &Block, sizeof Block);
}

TRequestItem* NewItemOwning(std::int16_t Code, std::vector<std::uint8_t> Body, std::uint64_t Link) {
  auto item = std::make_unique<TRequestItem>();
  item->kod = Code;
  item->len = static_cast<std::int32_t>(Body.size());
  item->link = Link;
  if (Body.size() <= static_cast<std::size_t>(kInlineRequestBody)) {
    if (!Body.empty()) std::memcpy(item->body, Body.data(), Body.size());
  } else {
    SetBodyBlock(*item, std::make_unique<std::vector<std::uint8_t>>(std::move(Body)).release());
  }
  return item.release();
}

}  // namespace

TRequestItem* NewRequestItem(std::int16_t Code, std::span<const std::uint8_t> Body, std::uint64_t Link) {
  return NewItemOwning(Code, std::vector<std::uint8_t>(Body.begin(), Body.end()), Link);
}

TRequestItem* NewRequestItem(std::vector<std::uint8_t>& Received, std::uint64_t Link) {
  if (Received.size() < kItemHeaderSize) return nullptr;
  std::int16_t code = 0;
  std::int32_t declared = 0;
  std::memcpy(&code, Received.data(), 2);
  std::memcpy(&declared, Received.data() + 2, 4);
  const std::size_t arrived = Received.size() - kItemHeaderSize;
  const std::size_t length = declared < 0 ? 0 : std::min(static_cast<std::size_t>(declared), arrived);
  if (Received.size() > kCorraMsgBufferSize) {
    // The received block becomes the body: moved to its start and cut to its length.
    std::vector<std::uint8_t> body = std::move(Received);
    Received.clear();
    body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(kItemHeaderSize));
    body.resize(length);
    return NewItemOwning(code, std::move(body), Link);
  }
  std::vector<std::uint8_t> body(Received.begin() + kItemHeaderSize,
                                 Received.begin() + static_cast<std::ptrdiff_t>(kItemHeaderSize + length));
  Received.clear();
  return NewItemOwning(code, std::move(body), Link);
}

std::span<const std::uint8_t> RequestItemBody(const TRequestItem& Item) noexcept {
  if (Item.len <= 0) return {};
  if (Item.len <= kInlineRequestBody) return {Item.body, static_cast<std::size_t>(Item.len)};
  const std::vector<std::uint8_t>* block = BodyBlock(Item);
  if (block == nullptr) return {};
  return {block->data(), std::min(block->size(), static_cast<std::size_t>(Item.len))};
}

std::vector<std::uint8_t> TakeRequestItemBody(TRequestItem& Item) {
  if (Item.len <= kInlineRequestBody) return {};
  std::unique_ptr<std::vector<std::uint8_t>> block(BodyBlock(Item));
  SetBodyBlock(Item, nullptr);
  return block ? std::move(*block) : std::vector<std::uint8_t>{};
}

void FreeRequestItem(TRequestItem* Item) noexcept {
  const std::unique_ptr<TRequestItem> item(Item);
  if (item && item->len > kInlineRequestBody) std::unique_ptr<std::vector<std::uint8_t>>(BodyBlock(*item)).reset();
}

}  // namespace qardoa::krn
