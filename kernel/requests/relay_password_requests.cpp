#include "kernel/requests/relay_password_requests.h"

#include <array>
#include <cstring>
#include <string>

#include "framework/kernelsvc/pwd_rules.h"
#include "framework/text/code_page.h"
#include "kernel/globals/global_params.h"
#include "kernel/requests/password_checker.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/corra_buffer_reader.h"
#include "kernel/transport/corra_stream_writer.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kRelayFailureSize = 17;

void ResetStream(TKrnMemoryStream& Stream) {
  Stream.Bytes.clear();
  Stream.Position = 0;
}

// The 17-byte failure answer the common exit sends.
void AnswerRelayFailure(TRequestContext& Ctx, std::uint32_t RequestId, std::int32_t Status, std::uint8_t Kind,
                        std::uint32_t TargetLink, std::uint16_t TargetApp, std::uint16_t Second) {
  TCorraNetMessage& answer = Ctx.Handler.LRHR;
  std::memset(answer.buffer, 0, sizeof answer.buffer);
  answer.kod = crrRelayToLink;
  answer.len = kRelayFailureSize;
  std::uint8_t* at = answer.buffer;
  std::memcpy(at, &RequestId, 4);
  std::memcpy(at + 4, &Status, 4);
  at[8] = Kind;
  std::memcpy(at + 9, &TargetLink, 4);
  std::memcpy(at + 13, &TargetApp, 2);
  std::memcpy(at + 15, &Second, 2);
  Ctx.AnswerPending = true;
}

void WriteRule(TCorraStreamWriter& W, const TPwdRule& Rule) {
  W.WriteString(Rule.fTitle, "", false);
  W.WriteString(Rule.fText, "", false);
  W.WriteInteger(Rule.fStatus, "");
  W.WriteInteger(static_cast<std::int32_t>(Rule.fFragments.size()), "");
  for (const TPwdRuleFragment& f : Rule.fFragments) {
    W.WriteInteger(f.fStpos, "");
    W.WriteInteger(f.fEnpos, "");
    W.WriteInteger(f.fStatus, "");
    W.WriteString(f.fHint, "", false);
  }
}

}  // namespace

void ServeRelayToLink(TRequestContext& Ctx) {
  // A malformed body raises the reader's overrun: the dispatcher's guard logs it and
  // nothing is sent.
  TCorraBufferReader reader(Ctx.Body, Ctx.Len > 0 ? static_cast<std::uint32_t>(Ctx.Len) : 0);
  const std::uint32_t requestId = reader.ReadCardinal("");
  const std::uint32_t targetLink = reader.ReadCardinal("");
  const auto targetApp = static_cast<std::uint16_t>(reader.ReadSmallInt(""));
  const auto second = static_cast<std::uint16_t>(reader.ReadSmallInt(""));
  const std::uint8_t kind = reader.ReadByte("");
  if (kind >= 2) {
    AnswerRelayFailure(Ctx, requestId, kRelayBadKind, kind, targetLink, targetApp, second);
    return;
  }
  reader.Skip(reader.ReadCardinal(""));

  TKrnMemoryStream& tms = Ctx.Handler.tms;
  ResetStream(tms);
  TCorraStreamWriter writer(&tms, {});
  writer.WriteCardinal(requestId, "");
  writer.WriteInteger(0, "");
  writer.WriteByte(1, "");
  writer.WriteCardinal(Ctx.li.id, "");
  writer.WriteSmallInt(Ctx.li.appType, "");
  // The link keeps a 32-bit address: the high half is zero.
  writer.WriteInt64(Ctx.li.ip & 0xFFFFFFFFLL, "");
  writer.WriteInteger(Ctx.li.port, "");
  writer.WriteInteger(0, "");
  writer.WriteMemory(reader.Cursor(), static_cast<std::int32_t>(reader.Remaining()), "", true);

  std::int32_t appType = targetApp == kRelayAnyApp ? -1 : targetApp;
  const bool sent = SendMSDataToClientByLinkIdNative(tms, crrRelayToLink, targetLink, appType, false);
  ResetStream(tms);
  if (!sent) AnswerRelayFailure(Ctx, requestId, kRelayNotSent, kind, targetLink, targetApp, second);
}

void ServeCheckPassword(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 8)) return;
  std::uint32_t length = 0;
  std::memcpy(&length, Ctx.Body, 4);
  // The length field is the client's word: it must leave room for itself and the id.
  if (length > static_cast<std::uint32_t>(Ctx.Len - 8)) {
    BodyHolds(Ctx, static_cast<std::int32_t>(std::min<std::uint64_t>(length + 8ULL, INT32_MAX)));
    return;
  }
  const std::string password = DecodeBytes(Ctx.Body + 4, length, KernelCodePage());
  std::int32_t requestId = 0;
  std::memcpy(&requestId, Ctx.Body + 4 + length, 4);

  TPwdRules rules;
  const bool passed = TPasswordChecker::CheckPassword(password, rules, parStrictPasswords.load());

  TKrnMemoryStream& tms = Ctx.Handler.tms;
  ResetStream(tms);
  TCorraStreamWriter writer(&tms, {});
  writer.WriteInteger(requestId, "");
  writer.WriteInteger(passed ? 1 : 0, "");
  WriteRule(writer, rules.fErrmsg);
  writer.WriteInteger(static_cast<std::int32_t>(rules.fItems.size()), "");
  for (const TPwdRule& rule : rules.fItems) WriteRule(writer, rule);
  SendMSDataToClientByLinkNative(tms, crrCheckPassword, Ctx.Handler.LRHR.link, false);
  ResetStream(tms);
}

void ServeMakePassword(TRequestContext& Ctx) {
  if (!BodyHolds(Ctx, 4)) return;
  std::int32_t requestId = 0;
  std::memcpy(&requestId, Ctx.Body, 4);
  const std::string bytes = EncodeText(TPasswordChecker::MakePassword(), KernelCodePage());
  std::string answer(8 + bytes.size(), '\0');
  const auto size = static_cast<std::int32_t>(bytes.size());
  std::memcpy(answer.data(), &requestId, 4);
  std::memcpy(answer.data() + 4, &size, 4);
  std::memcpy(answer.data() + 8, bytes.data(), bytes.size());
  SendBufferDataToClientByLink(answer.data(), static_cast<std::int32_t>(answer.size()), crrMakePassword,
                               Ctx.Handler.LRHR.link);
}

std::span<const TRequestCaseRow> RelayPasswordCases() {
  static constexpr std::array<TRequestCaseRow, 3> kCases{{
      {crrRelayToLink, &ServeRelayToLink},
      {crrCheckPassword, &ServeCheckPassword},
      {crrMakePassword, &ServeMakePassword},
  }};
  return kCases;
}

}  // namespace qardoa::krn
