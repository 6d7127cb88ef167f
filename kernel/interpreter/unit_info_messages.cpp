// Codes 328, 329 and 332: SIM balances and limits, modem and SIM identifiers, and the
// network's balance text.
#include "kernel/interpreter/unit_info_messages.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/regex.h"
#include "framework/text/text_case.h"
#include "framework/text/utf8_chars.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/plain_text.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/code_predicates.h"
#include "kernel/vehicles/obj_rom_xml.h"

namespace qardoa::krn {

namespace {
// The helpers live in a namespace of their own: the batched build puts several handler
// files into one unit.
namespace unit_info {

constexpr std::int32_t kNoValue = 0x7FFFFFFF;
constexpr std::int32_t kSimBalancePot = 14;
constexpr std::int32_t kBalanceEvent = 143;
constexpr std::int32_t kLowBalanceEvent = 180;
constexpr std::int32_t kModemInfoFound = 0x1001;
constexpr std::int32_t kModemInfoMissing = 0x4000000;

std::string BalanceText(std::int32_t Balance) {
  return Balance == kNoValue ? ": Баланс не получен" : ": Баланс " + std::to_string(Balance) + "р.";
}

bool Group412(const TKrnMsgHandlerRec& MHR) { return IsDevSubtypeGroup412(MHR.OPType, MHR.OPSubtype, true); }

void StoreRomValues(TMHFrame& F, std::int32_t Sim, std::int32_t Balance, std::int32_t Limit, std::int32_t Control) {
  const std::string xml = GetXmlObjRomBalance(F.DM, Sim, Balance, Limit, Control, F.MHR.MsgDT, false);
  if (!xml.empty()) KrnQueueObjRomUpdate(F.MHR.OP_id, "", xml);
}

void ShowOnTerminalPanel(const TKrnMsgHandlerRec& MHR, const std::string& Text) {
  TkrnCustsCh* custs = kcusts.load();
  DoUpdateRARMTermInfo("№" + (custs ? custs->Get_CustNumStrById(MHR.cust_id) : std::string()), Text, MHR.OP_id, 0,
                       false, kNoLink32);
}

void LogEventOnDevice(TMHFrame& F, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(mhr.OP_id, GetEvUserId(F), mhr.EventCode, -1, mhr.EventClass, mhr.cust_id, -1, Text);
  ++mhr.LoggedEventCount;
}

TMHEnd SimBalance(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const auto sim = static_cast<std::uint8_t>(mhr.RelNum & 0xFF);
  const bool control = SimLimitControl(sim, static_cast<std::uint8_t>((mhr.RelNum >> 8) & 0xFF));
  const auto pin = static_cast<std::uint64_t>(mhr.PINCode);
  const auto balance = static_cast<std::int32_t>(static_cast<std::uint32_t>(pin & 0xFFFFFFFFu));
  const auto limit = static_cast<std::int32_t>(static_cast<std::uint32_t>(pin >> 32));
  StoreRomValues(F, sim, balance, limit, control ? 1 : 0);
  const TSimBalanceEvent e = SimBalanceEvent(sim, control, balance, limit);
  mhr.EventClass = e.EventClass;
  if (e.EventCode != 0) mhr.EventCode = e.EventCode;
  if (!e.Normal && !e.Low) {
    F.EvText = e.EventText;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
  } else {
    LogEventOnDevice(F, e.EventText);
    if (e.Normal) {
      if (const std::uint32_t alarm = xGetAlarmIdByOpIDAndTag(dm, mhr.OP_id, kSimBalancePot, sim, false))
        xRemoveAlarm(dm, alarm, false, 0, 0, false);
    } else {
      xSmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.cust_id, mhr.EventId, kSimBalancePot, -1,
                                         kLowBalanceEvent, (sim << 16) | 0x404, "xQardoMessageHandler");
    }
  }
  if (Group412(mhr)) ShowOnTerminalPanel(mhr, e.PanelText);
  return TMHEnd::Finish;
}

// The identifiers, each an optional part after INFO; a part with something else than digits
// matches without a value.
const TRegex& ModemInfoPattern() {
  static const TRegex pattern(
      R"(INFO(?:\s*IMEI +(?:(?<IMEI>\d+)|(?:.*)))?(?:\s*ICCID1 +(?:(?<ICCID1>\d+)|(?:.*)))?)"
      R"((?:\s*ICCID2 +(?:(?<ICCID2>\d+)|(?:\*)))?)");
  return pattern;
}

TMHEnd ModemSimIds(TMHFrame& F) {
  const std::string info = F.MHR.AddInfo ? *F.MHR.AddInfo : std::string();
  const auto groups = ModemInfoPattern().SearchGroups(UpperCaseText(TrimBlanks(info)));
  if (!groups) {
    F.Result = kModemInfoMissing;
    return TMHEnd::Finish;
  }
  const struct {
    const char* tag;
    std::size_t minLength;
    const char* caption;
  } values[] = {{"IMEI", 15, ""}, {"ICCIDSIM1", 18, "SIM1: ICCID"}, {"ICCIDSIM2", 18, "SIM2: ICCID"}};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t group = i + 1;
    if (group >= groups->size() || !(*groups)[group]) continue;
    // A value that cannot be read leaves the others to be read.
    try {
      CheckDeviceInfoValue(F, values[i].tag, *(*groups)[group], values[i].minLength, values[i].caption);
    } catch (const std::exception&) {
    }
  }
  F.Result = kModemInfoFound;
  return TMHEnd::Finish;
}

TMHEnd UnitInfo(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t value = 0;
  if (!mhr.AddInfo || !FindBalanceInText(*mhr.AddInfo, value)) return TMHEnd::Finish;
  mhr.EventCode = kBalanceEvent;
  mhr.EventClass = 0x40000;
  const std::string tail = std::to_string(value) + "р.";
  std::string head = "Активная SIM: Баланс ";
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  const std::int32_t sim = node ? NodeLoad(node->ObjInfo.LayoutA.ActiveSIM_Number) : 0;
  if (sim == 1 || sim == 2) {
    head = Format("%s: Баланс ", KrnSimNumToStr(sim));
    StoreRomValues(F, sim, value, 0, 0);
  }
  mhr.EventId =
      F.DM.xLogEvent(mhr.OP_id, GetEvUserId(F), kBalanceEvent, -1, 0x40000, mhr.cust_id, -1, head + tail);
  if (Group412(mhr)) ShowOnTerminalPanel(mhr, head + tail);
  return TMHEnd::Finish;
}

}  // namespace unit_info
}  // namespace

TSimBalanceEvent SimBalanceEvent(std::uint8_t Sim, bool Control, std::int32_t Balance, std::int32_t Limit) {
  using namespace unit_info;
  TSimBalanceEvent e;
  const std::string name = Sim == 1 || Sim == 2 ? KrnSimNumToStr(Sim) : std::string();
  const bool missing = Balance == kNoValue || Limit == kNoValue;
  if (!Control || missing) {
    e.EventClass = Control ? 0x42400 : 0x40400;
    e.EventText = name + BalanceText(Balance);
    if (Limit != kNoValue)
      e.EventText += " Лимит " + std::to_string(Limit) + "р.";
    else if (Control)
      e.EventText += ": Лимит не получен";
    e.PanelText = e.EventText;
    return e;
  }
  e.PanelText = name;
  if (Balance >= Limit) {
    e.Normal = true;
    e.EventCode = kBalanceEvent;
    e.EventClass = 0x40000;
    e.EventText = name + " Баланс в норме.";
  } else {
    e.Low = true;
    e.EventCode = kLowBalanceEvent;
    e.EventClass = 0x44000;
    e.EventText = name + " Баланс ниже критического. Пополнить баланс.";
  }
  return e;
}

bool SimLimitControl(std::uint8_t Sim, std::uint8_t ControlByte) noexcept {
  if (Sim < 1 || Sim > 8) return false;
  return ((ControlByte >> (Sim - 1)) & 1) != 0;
}

bool FindBalanceInText(const std::string& Text, std::int32_t& Value) {
  // Positions count characters: the texts are Russian.
  if (Utf8ToChars(Text).size() < 7) return false;
  const std::string u = UpperCaseText(TrimBlanks(Text));
  static const TRegex kDigits(R"(\d{1,6})");
  const auto found = kDigits.Search(u);
  if (!found) return false;
  const std::string& number = (*found)[0];
  const std::size_t at = u.find(number);
  if (Utf8ToChars(std::string_view(u).substr(0, at)).size() + 1 < 6) return false;
  // The marks are single bytes; the last byte of a letter before the number is none of them.
  const char before = u[at - 1];
  if (before != ' ' && before != '-' && before != ':') return false;
  const std::string_view head = std::string_view(u).substr(0, at);
  const bool minus = before == '-' || head.find("MINUS") != std::string_view::npos ||
                     head.find("МИНУС") != std::string_view::npos;
  const std::int32_t v = std::stoi(number);
  Value = minus ? -v : v;
  return true;
}

TMHEnd pmSimBalance(TMHFrame& F) { return unit_info::SimBalance(F); }
TMHEnd pmModemSimIds(TMHFrame& F) { return unit_info::ModemSimIds(F); }
TMHEnd pmUnitInfo(TMHFrame& F) { return unit_info::UnitInfo(F); }

}  // namespace qardoa::krn
