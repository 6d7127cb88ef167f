// Codes 172 to 178 and 189: the special alarm a panel raises from its keyboard, by a call
// or by an SMS zone summary, and the reports of the subscriber terminal application.
#include "kernel/interpreter/terminal_messages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "framework/text/utf8_chars.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/command_records.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/spec_data.h"
#include "kernel/vehicles/obj_rom_xml.h"

namespace qardoa::krn {

namespace {

constexpr std::size_t kSmsTextLimit = 64;
constexpr std::int32_t kSpecAlarmTag = 32;
constexpr std::int32_t kConfirmSpecAlarmCmd = 192;
constexpr const char* kSmsContinuation = " <- ";
constexpr const char* kSpecAlarmCaller = "pmSpecAlarmUpdated";

std::size_t SmsCharCount(const std::string& Text) { return Utf8CharCount(Text); }

std::uint8_t TerminalAerByte(const TKrnMsgHandlerRec& MHR, int N) {
  return static_cast<std::uint8_t>(AerCodeValue(MHR) >> (8 * N));
}

void SetTerminalAddInfo(TMHFrame& F, const std::string& Text) {
  F.SpareInfo = Text;
  F.MHR.AddInfo = &F.SpareInfo;
}

// EventId := the event of the text on the device, without a message id.
void LogTerminalText(TMHFrame& F, std::int32_t Code, std::uint32_t Class, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(mhr.OP_id, GetEvUserId(F), Code, -1, Class, mhr.cust_id, -1, Text);
  ++mhr.LoggedEventCount;
}

// The same with the message's id.
void LogTerminalTextWithMsgId(TMHFrame& F, std::int32_t Code, std::uint32_t Class, const std::string& Text) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventId = F.DM.xLogEvent(mhr.OP_id, GetEvUserId(F), Code, mhr.MsgId, Class, mhr.cust_id, -1, Text);
  ++mhr.LoggedEventCount;
}

void SetTerminalHwState(TMHFrame& F, std::int32_t Hw) { F.DM.xUpdateDeviceState(F.MHR.OP_id, -1, -1, Hw); }

std::string ReplaceEvery(std::string Text, const std::string& What, const std::string& With) {
  if (What.empty()) return Text;
  for (std::size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + With.size()))
    Text.replace(at, What.size(), With);
  return Text;
}

std::string SmsFullHead(const TRavixTimeStamp& T) {
  return "SMS: " + Format("%.02d.%.02d.%.04d %.02d:%.02d:%.02d", +T.day, +T.month, +T.year, +T.hour, +T.minute,
                          +T.second);
}

// The head with the year in two digits at most ("24" for 2024, "5" for 2005).
std::string SmsShortYearHead(const std::string& Head, const TRavixTimeStamp& T) {
  return ReplaceEvery(Head, std::to_string(T.year), std::to_string(T.year % 100));
}

void AppendSmsPart(std::string& Body, const std::string& Separator, const std::string& Lead, const std::string& Label,
                const std::string& LabelSep, const std::string& List) {
  if (List.empty()) return;
  if (!Body.empty()) Body += Separator;
  Body += Lead + Label + LabelSep + List;
}

struct TSmsLayout {
  std::size_t A;
  std::size_t B;
  std::size_t Limit;
  const char* Armed;
  const char* Disarmed;
  const char* Alarm;
  const char* LabelSep;
  const char* Lead;
};
constexpr std::array<TSmsLayout, 3> kSmsLayouts{{
    {32, 6, 66, "Взятые", "Снятые", "Тревога", ": ", " "},
    {30, 6, 64, "Вз", "Сн", "Тр", ": ", " "},
    {20, 0, 64, "В", "С", "Т", ":", ""},
}};

// The SMS time; the message's own time when the device sent an impossible one.
TDateTime SpecSmsTime(const TRavixTimeStamp& T, TDateTime Fallback) {
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(T.year, T.month, T.day, date) || !TryEncodeTime(T.hour, T.minute, T.second, 0, time))
    return Fallback;
  return date + time;
}

// The special alarm of the card: its pot and view, or pot 2 with the view of a new one.
struct TSpecAlarm {
  bool Exists = false;
  std::int32_t Pot = 2;
  std::int32_t View = 0x200408;
};
TSpecAlarm CardSpecAlarmOf(TMHFrame& F) {
  TSpecAlarm found;
  const std::uint32_t id = xGetAlarmIdByCustIDAndTag(F.DM, F.MHR.cust_id, -1, kSpecAlarmTag, false);
  TAlarmRec rec{};
  if (id != 0 && xGetAlarmRecByAlarmId(F.DM, id, rec)) {
    found.Exists = true;
    found.Pot = rec.id_Glass;
    found.View = rec.AlarmFact;
  }
  return found;
}

void UpdateSpecAlarmFromSms(TMHFrame& F, TDateTime Time, const std::string& Alarm) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::vector<std::string> texts = SpecSmsAlarmTexts(Time, Alarm);
  const TSpecAlarm alarm = CardSpecAlarmOf(F);
  mhr.EventCode = alarm.Exists ? 619 : 512;
  mhr.AlarmViewParam = alarm.View;
  mhr.EventClass = 0x44000;
  mhr.EventId = 0;
  std::uint32_t first = 0;
  for (const std::string& text : texts) {
    LogTerminalText(F, mhr.EventCode, 0x44000, text);
    if (first == 0) first = mhr.EventId;
  }
  mhr.EventId = first;
  xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.OP_id, mhr.cust_id, mhr.EventId, alarm.Pot, mhr.MsgId,
                                     mhr.EventCode, mhr.AlarmViewParam, kSpecAlarmCaller);
}

// The fob buttons 1 to 4 set in the low four bits of AER byte 1.
void FobButtons(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint8_t buttons = TerminalAerByte(mhr, 1) & 0x0F;
  for (const std::uint8_t bit : {1, 2, 4, 8}) {
    if (bit > buttons || (buttons & bit) == 0) continue;
    if (bit == 8) {
      mhr.EventCode = 582;
      mhr.EventClass = 0x42000;
      LogTerminalTextWithMsgId(F, 582, 0x42000, Format("Извещатель %d Кнопка 4", +mhr.SlaveNum));
      continue;
    }
    const std::uint32_t aer = bit == 1 ? 0x1001 : bit == 2 ? 0x1002 : 0x1003;
    mhr.EventId = 0;
    mhr.AER = reinterpret_cast<void*>(static_cast<std::uintptr_t>(aer));
    xExamineCustStatus3(mhr, F.DM, 0);
  }
}

// The panel asked for a confirmation of its keyboard alarm K: command 192 to the panel, or
// to its master when only the master is a panel of the extended family.
bool ConfirmSpecAlarm(TMHFrame& F, std::uint8_t K) {
  const TKrnMsgHandlerRec& mhr = F.MHR;
  TKrnEventHandlerRec cmd;
  KrnMHRToEHR(mhr, cmd);
  if (TkrnObjCh* cache = kc.load()) cmd.LUID = cache->Get_LUIDbyObjId(mhr.OP_id, true);
  cmd.cmdCode = kConfirmSpecAlarmCmd;
  cmd.PIN = K;
  if (!isVekraAEx(mhr.OPType, mhr.OPSubtype, true) && isVekraAEx(mhr.MasterType, mhr.MasterSubtype, true)) {
    cmd.SlaveId = mhr.OP_id;
    cmd.OP_id = mhr.Master_id;
    cmd.OPType = mhr.MasterType;
    cmd.OPSubtype = mhr.MasterSubtype;
  }
  return Cmd78_Builder(cmd);
}

}  // namespace

TSpecZoneLists SpecZoneLists(const TSpecData& Data) {
  std::array<std::string, 3> raw;
  for (std::int32_t zone = 1; zone <= 128; ++zone) {
    const std::uint8_t state = SpecZoneState(Data, zone);
    if (state < 1 || state > 3) continue;
    std::string& list = raw[state - 1];
    if (!list.empty()) list += ',';
    list += std::to_string(zone);
  }
  return {KrnCompactNumberList(raw[0]), KrnCompactNumberList(raw[1]), KrnCompactNumberList(raw[2])};
}

std::vector<std::string> SplitSmsBody(const std::string& Head, const std::string& Body, const std::string& Mark) {
  std::vector<std::string> texts{Head};
  const std::u32string body = Utf8ToChars(Body);
  const std::size_t head = SmsCharCount(Head);
  const std::size_t mark = SmsCharCount(Mark);
  const auto separator = [&](std::size_t At) { return body[At] == U',' || body[At] == U';'; };
  std::size_t pos = 0;
  bool first = true;
  while (pos < body.size()) {
    // Room for the piece: "..." takes the place of a final separator (2 more characters),
    // or follows a piece without one (3 more), and the text stays within the limit.
    const std::size_t used = head + (first ? 0 : mark);
    const std::size_t budget = used < kSmsTextLimit ? kSmsTextLimit - used : 0;
    std::size_t room = budget > 3 ? budget - 2 : 1;
    if (pos + room < body.size()) {
      std::size_t r = room;
      while (r > 0 && !separator(pos + r - 1)) --r;
      room = r > 0 ? r : (budget > 4 ? budget - 3 : 1);
    }
    std::u32string piece = body.substr(pos, room);
    pos += piece.size();
    if (pos < body.size()) {
      if (piece.back() == U',' || piece.back() == U';') piece.pop_back();
      piece += U"...";
    }
    if (first) {
      texts[0] = Head + CharsToUtf8(piece);
    } else {
      texts.push_back(Head + Mark + CharsToUtf8(piece));
    }
    first = false;
  }
  return texts;
}

std::vector<std::string> SpecSmsSummaryTexts(const TSpecData& Data, const TSpecZoneLists& Lists) {
  const TRavixTimeStamp& t = Data.DateTimeSMS;
  std::string head = SmsFullHead(t);
  const std::size_t total = Lists.Armed.size() + Lists.Disarmed.size() + Lists.Alarm.size();
  if (total == 0) return {head};
  for (std::size_t i = 0; i < kSmsLayouts.size(); ++i) {
    const TSmsLayout& l = kSmsLayouts[i];
    if (l.A + 2 * l.B + total + SmsCharCount(head) > l.Limit) continue;
    std::string body;
    if (!Lists.Alarm.empty()) body += std::string(" ") + l.Alarm + l.LabelSep + Lists.Alarm;
    AppendSmsPart(body, ";", l.Lead, l.Armed, l.LabelSep, Lists.Armed);
    AppendSmsPart(body, ";", l.Lead, l.Disarmed, l.LabelSep, Lists.Disarmed);
    if (i < 2) {
      body = " Зоны:" + body;
      head = SmsShortYearHead(head, t);
    } else {
      head = "SMS: " + Format("%.02d.%.02d %.02d:%.02d:%.02d", +t.day, +t.month, +t.hour, +t.minute, +t.second);
    }
    return {head + body};
  }
  head = SmsShortYearHead(head, t);
  std::string body;
  if (!Lists.Alarm.empty()) body += " Тр: " + Lists.Alarm;
  for (const auto& [label, list] : {std::pair<const char*, const std::string&>{"Вз: ", Lists.Armed},
                                    std::pair<const char*, const std::string&>{"Сн: ", Lists.Disarmed}}) {
    if (list.empty()) continue;
    body += (body.empty() ? " " : "; ") + std::string(label) + list;
  }
  return SplitSmsBody(head, body, kSmsContinuation);
}

std::vector<std::string> SpecSmsAlarmTexts(TDateTime Time, const std::string& Alarm) {
  const std::string head = "SMS: " + DateTimeToStr37(true, Time) + " ";
  for (const char* header : {"Зоны в тревоге: ", "В тревоге: ", "Тр:"}) {
    const std::string h = header;
    if (SmsCharCount(head) + SmsCharCount(h) + SmsCharCount(Alarm) <= kSmsTextLimit) return {head + h + Alarm};
  }
  return SplitSmsBody(head, "В тревоге: " + Alarm, kSmsContinuation);
}

// Code 172: AER points to the bytes of the SMS block as the channel received them.
TMHEnd pmSpecAlarmSmsReceived(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const PKrnConfigTreeNodeRec2 panel = FrameNode(F, mhr.OP_id);
  if (mhr.AER == nullptr || panel == nullptr) return TMHEnd::Finish;
  TSpecData data;
  if (!ReadSpecData(*static_cast<const std::string*>(mhr.AER), data)) {
    KrnLogError("xQardoMessageHandler: pmSpecAlarmSmsReceived",
                Format("Блок СМС спец.тревоги неверного размера, OP_Id=%d", +mhr.OP_id));
    return TMHEnd::Stop;
  }
  if (data.deviceid != panel->LUID) return TMHEnd::Finish;
  mhr.EventCode = 482;
  mhr.EventClass = 0x40000;
  const TDateTime time = SpecSmsTime(data.DateTimeSMS, mhr.MsgDT);
  const TSpecZoneLists lists = SpecZoneLists(data);
  for (const std::string& text : SpecSmsSummaryTexts(data, lists)) LogTerminalText(F, 482, 0x40000, text);
  if (!lists.Alarm.empty()) UpdateSpecAlarmFromSms(F, time, lists.Alarm);
  return TMHEnd::Finish;
}

// Code 173.
TMHEnd pmSpecAlarmUpdated(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (TerminalAerByte(mhr, 1) != kSpecAlarmTag) return TMHEnd::Finish;
  std::int32_t view = 0;
  std::string text;
  if (mhr.OKType == 3) {
    mhr.EventClass = 0x41000;
    mhr.EventCode = 312;
    text = "Звонок - тревожных зоны перевзяты";
    view = 0x20040A;
  } else if (mhr.OKType == 4) {
    mhr.EventClass = 0x42000;
    mhr.EventCode = 311;
    text = "Звонок - тревожные зоны сняты с охраны ХО";
    view = 0x20040B;
  } else {
    return TMHEnd::Finish;
  }
  LogTerminalText(F, mhr.EventCode, mhr.EventClass, text);
  std::uint32_t id = 0;
  TAlarmRec rec{};
  if (xGetSpecAlarmByType(F.DM, mhr.cust_id, -1, kSpecAlarmTag, id) && id != 0 && xGetAlarmRecByAlarmId(F.DM, id, rec))
    xSmartUpdateAlarmWithStatusTecCode(F.DM, mhr.OP_id, mhr.cust_id, mhr.EventId, rec.id_Glass, mhr.MsgId,
                                       mhr.EventCode, view, kSpecAlarmCaller);
  return TMHEnd::Finish;
}

// Code 174.
TMHEnd pmAbTermUserAction(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t code = 333;
  std::int32_t hw = 104;
  std::string info;
  switch (mhr.RelNum) {
    case 1: case 2: code = 335; hw = 323; break;
    case 3: code = 335; hw = 323; info = "Перезагрузка устройства"; break;
    case 4: code = 334; info = "После перезагрузки устройства"; break;
    case 5: code = 334; break;
    default: info = "Код сообщения: " + std::to_string(mhr.RelNum); break;
  }
  SetTerminalAddInfo(F, info);
  SetTerminalHwState(F, hw);
  F.Result = ReEnter(F, mhr, code);
  return TMHEnd::Finish;
}

// Code 175: PINCode holds the balance, byte 1 of RelNum the SIM.
TMHEnd pmAbTermBalance(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventCode = 143;
  SetTerminalHwState(F, 104);
  F.Result = ReEnter(F, mhr, 328);
  const std::int32_t sim = (mhr.RelNum >> 8) & 0xFF;
  const auto balance = static_cast<std::int32_t>(static_cast<std::uint32_t>(mhr.PINCode & 0xFFFFFFFF));
  const std::string xml = GetXmlObjRomBalance(F.DM, sim, balance, INT32_MAX, INT32_MAX, Now(), false);
  if (!xml.empty()) KrnQueueObjRomUpdate(mhr.OP_id, "", xml);
  return TMHEnd::Finish;
}

// Code 176: RelNum holds the level, the high and low thresholds and the flags.
TMHEnd pmAbTermBatteryState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  SetTerminalHwState(F, 104);
  const auto value = static_cast<std::uint32_t>(mhr.RelNum);
  const std::int32_t level = value & 0xFF;
  std::int32_t high = (value >> 8) & 0xFF;
  std::int32_t low = (value >> 16) & 0xFF;
  const std::uint8_t flags = (value >> 24) & 0xFF;
  if (flags & 0x01) {
    SetTerminalAddInfo(F, Format("%d%%", level));
    mhr.MsgCode = 194;
    if (level <= low) {
      mhr.PINCode = 4;
      F.Result = ReEnter(F, mhr, 194);
    } else if (level >= high) {
      mhr.PINCode = 0;
      F.Result = ReEnter(F, mhr, 194);
    }
  } else {
    high = 0;
    low = 0;
  }
  const std::string xml = GetXmlObjRomBattery(F.DM, level, low, high, Now());
  if (!xml.empty()) KrnQueueObjRomUpdate(mhr.OP_id, "", xml);
  return TMHEnd::Finish;
}

// Code 177.
TMHEnd pmAbTermTest(TMHFrame& F) {
  SetTerminalHwState(F, 104);
  F.Result = ReEnter(F, F.MHR, 40);
  return TMHEnd::Finish;
}

// Code 178: SpecMode 41 the terminal's link is lost, 42 restored.
TMHEnd pmAbTermLinkState(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TDM_44& dm = F.DM;
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, mhr.OP_id);
  if (node == nullptr) return TMHEnd::Finish;
  if (mhr.SpecMode == 41) {
    mhr.EventClass = 0x44000;
    mhr.EventCode = 301;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    // The user closed the application: the lost link is no fault.
    if (node->state_hw == 323) return TMHEnd::Finish;
    bool show = true;
    TTrelxConTableRec row{};
    TkrnObjCh* cache = kc.load();
    if (cache != nullptr && cache->GetRowFromTrelxConTable(mhr.OP_id, row, dm.thrname))
      show = row.ComDevId == -1 || row.ComDevId == mhr.ComDevId;
    if (show) {
      SetTerminalHwState(F, 105);
      xMPO_SmartUpdateAlarmWithStatusTecCode(dm, mhr.OP_id, mhr.EventId, 2, mhr.EventCode, "pmDevConStateLight",
                                             false, "");
    }
  } else if (mhr.SpecMode == 42) {
    mhr.EventClass = 0x41000;
    mhr.EventCode = 300;
    xLogMHREvent(F, mhr, F.EvText, dm, false, 0);
    dm.xUpdateDeviceState(mhr.OP_id, xMPO_GetAlarmIdByIdObj(dm, mhr.OP_id, 1) != 0 ? 7 : 2, -1, 104);
    if (const std::uint32_t lost = xMPO_GetAlarmIdByIdObj(dm, mhr.OP_id, 2)) xMPO_RemoveAlarm(dm, lost, false);
  }
  return TMHEnd::Finish;
}

// Code 189: a keyboard alarm code of a panel (byte 1 of AER; byte 0 = 2 asks for a
// confirmation), or the buttons of a radio key fob.
TMHEnd pmSpecAlarm(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (mhr.OPType == 157 && (mhr.OPSubtype == 709 || mhr.OPSubtype == 710)) {
    FobButtons(F);
    return TMHEnd::Finish;
  }
  const std::uint8_t k = TerminalAerByte(mhr, 1);
  const bool confirm = TerminalAerByte(mhr, 0) == 2;
  if (k == 0) {
    mhr.EventCode = 582;
  } else if ((k >= 1 && k <= 6) || k == 16 || k == 32) {
    mhr.EventCode = 0;
    if (k == kSpecAlarmTag && (mhr.OKType == 3 || mhr.OKType == 4)) {
      F.Result = ReEnter(F, mhr, 173);
      return TMHEnd::Stop;
    }
  } else {
    mhr.EventCode = 520;
    F.EvText = Format("Код тревоги с клавиатуры %d не поддерживается", +k);
  }
  F.Result = 2;
  if (confirm) F.Result = ConfirmSpecAlarm(F, k) ? 2 : -1;
  if (mhr.EventCode == 582 || mhr.EventCode == 520 || mhr.EventCode == 121) {
    mhr.EventClass = 0x42000;
    LogTerminalTextWithMsgId(F, mhr.EventCode, 0x42000, F.EvText);
    return TMHEnd::Finish;
  }
  xExamineCustStatus3(mhr, F.DM, 0);
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
