// Readers of a request body at fixed offsets, checked against its length.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "framework/text/code_page.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/types/corra_codes.h"
#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// The 32-bit little-endian integer at Offset; the caller checked the length.
inline std::int32_t BodyInt32(const TRequestContext& Ctx, std::int32_t Offset) {
  std::int32_t value = 0;
  std::memcpy(&value, Ctx.Body + Offset, 4);
  return value;
}

// Count bytes of Windows-1251 text at Offset as UTF-8; the caller checked the length.
inline std::string BodyText(const TRequestContext& Ctx, std::int32_t Offset, std::int32_t Count) {
  if (Count <= 0) return {};
  return DecodeBytes(Ctx.Body + Offset, static_cast<std::size_t>(Count), CodePage::Cp1251);
}

// The body from Offset to its end as text.
inline std::string BodyTail(const TRequestContext& Ctx, std::int32_t Offset) {
  return Offset >= Ctx.Len ? std::string() : BodyText(Ctx, Offset, Ctx.Len - Offset);
}

// The body as bytes.
inline std::span<const std::uint8_t> BodyBytes(const TRequestContext& Ctx) {
  return {Ctx.Body, Ctx.Len > 0 ? static_cast<std::size_t>(Ctx.Len) : 0};
}

// Logs the refusal of a malformed body with its reason.
inline void RefuseBody(const TRequestContext& Ctx, const std::string& Error) {
  KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod),
              Ctx.Handler.NameThr() + ": " + Error + ", запрос отклонён");
}

// The link the answers of a request go to.
inline std::uint64_t RequesterLink(const TRequestContext& Ctx) { return Ctx.Handler.LRHR.link; }

// The object node bound to the card; -1 without one.
inline std::int32_t CardObjectId(const TRequestContext& Ctx, std::int32_t CustId) {
  TkrnObjCh* objects = kc.load();
  const PKrnConfigTreeNodeRec2 node =
      objects == nullptr ? nullptr : objects->Get_ObjectByCustId(CustId, Ctx.Handler.NameThr());
  return node == nullptr ? -1 : node->id;
}

}  // namespace qardoa::krn
