// Codes 132 to 136 and 146: the answers that complete the operator's service requests
// waiting as awaited events 1280 of their device, and the versions kept in the device's
// configuration.
#include "kernel/interpreter/version_messages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "framework/kernelsvc/xml_utils.h"
#include "framework/text/conversions.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/device_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/object_unit_types.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/device_channels.h"
#include "kernel/interpreter/message_handlers.h"
#include "kernel/interpreter/support_routines.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/device_report_texts.h"
#include "kernel/types/device_texts.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kOperatorAnswerEvent = 1280;
constexpr std::int32_t kWriteParamCommand = 49;
constexpr std::size_t kPacketTextAt = 12;

std::uint8_t PinByte(const TKrnMsgHandlerRec& MHR, int N) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(MHR.PINCode) >> (8 * N));
}
std::uint8_t AerByte(const TKrnMsgHandlerRec& MHR, int N) {
  return static_cast<std::uint8_t>(AerCodeValue(MHR) >> (8 * N));
}

std::int32_t AnswerObject(const TKrnMsgHandlerRec& MHR) {
  if (MHR.OP_id > 0) return MHR.OP_id;
  return MHR.UT_id > 0 ? MHR.UT_id : MHR.OK_id;
}

// The event row is written later by the request thread; EventId stays unset.
void QueueEvent(TMHFrame& F, std::int32_t ObjId) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  KrnQueueLogEvent(ObjId, GetEvUserId(F), mhr.EventCode, mhr.MsgId, static_cast<std::int32_t>(mhr.EventClass),
                   mhr.cust_id, -1, F.EvText, 0, 0);
  ++mhr.LoggedEventCount;
}

// Drops the object's awaited operator request; true (with its command) when one waited.
bool CompleteRequest(std::int32_t ObjId, std::int32_t& CmdCode) {
  CmdCode = 0;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  return cocked != nullptr && cocked->FindAndDropCE_ByDevIdAndAEC(ObjId, kOperatorAnswerEvent, true, CmdCode);
}

void CompleteAndTell(std::int32_t ObjId, bool Good, const std::string& Notice) {
  std::int32_t cmd = 0;
  if (CompleteRequest(ObjId, cmd)) SendDeviceCmdResultToClients(ObjId, Good, Notice, "");
}

std::string ConfigElement(const std::string& Key, const std::string& Value) {
  return Format("<%s>%s</%s>", Key, kxml::XmlEscape(Value), Key);
}

std::string StoredVersion(const TMHFrame& F, std::int32_t ObjId, bool& HasNode) {
  const PKrnConfigTreeNodeRec2 node = FrameNode(F, ObjId);
  HasNode = node != nullptr;
  return node ? node->ObjInfo.GetHWVersion() : std::string();
}

// A changed version goes into the device's configuration; an equal one changes nothing.
void QueueVersionIfChanged(const TMHFrame& F, std::int32_t ObjId, const std::string& Version) {
  bool hasNode = false;
  const std::string stored = StoredVersion(F, ObjId, hasNode);
  if (hasNode && stored != Version) KrnQueueUpdateObjConfig(ObjId, 1, ConfigElement("VERSION", Version), "");
}

std::string ModelShortAndFull(std::int32_t Model, std::int32_t Variant, std::string& Full) {
  const std::string shortName = KrnDevModelToStr(Model, Variant, Full, 0);
  if (Full.empty()) Full = shortName;
  return shortName;
}

std::string SourceKindName(std::uint8_t Kind) {
  switch (Kind) {
    case 20: return "Плата приёмника 1";
    case 22: return "Плата приёмника 2";
    case 23: return "Плата приёмника 3";
    case 24: return "Плата приёмника 4";
    case 33: return "Модуль связи";
    case 34: return "Радиомодуль";
    default: return "Ист#" + std::to_string(Kind);
  }
}

TMHEnd TrelxModuleVersion(TMHFrame& F, std::uint8_t Version) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TkrnObjCh* cache = kc.load();
  mhr.OP_id = cache ? cache->Get_ChildByLa(mhr.UT_id, mhr.RelNum, "xQardoMessageHandler") : 0;
  F.EvText = TrelxModuleVersionText(Version);
  const PKrnConfigTreeNodeRec2 module = FrameNode(F, mhr.OP_id);
  if (module == nullptr) return TMHEnd::Finish;
  const TkrnNetnodePacketHandlerRec packet = UTVersionPacket(mhr.ComDevId, mhr.OP_id, module->LUID, F.EvText);
  if (TKrnNetnodeMessageHandler* netnode = KrnNetnodeMsgHandler.load()) netnode->AddNetnodeMsg(packet);
  return TMHEnd::Finish;
}

// Code 133 of a radio module of the range 700 to 722.
void RadioModuleVersion(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint32_t mac = PinByte(mhr, 2) | (PinByte(mhr, 3) << 8) | (PinByte(mhr, 4) << 16);
  const std::int32_t model = PinByte(mhr, 5) * 256 + PinByte(mhr, 6);
  const std::uint8_t hw = PinByte(mhr, 7);
  KrnQueueUpdateObjConfig(mhr.OP_id, 1, Format("<DEVCODE>%d</DEVCODE>", model * 65536 + hw), "");
  std::string full;
  const std::string shortName = ModelShortAndFull(model >> 4, model & 0xF, full);
  const std::string ver = Format("%s V%x", full, hw);
  const std::string moduleType = device_report_texts::KrnModuleTypeToStr(PinByte(mhr, 0));
  const auto text = [&](const std::string& Name) {
    return Format("\"%s\",ЛА %d,МАС %.6x, %s,Версия ПО %x", moduleType, PinByte(mhr, 1), mac, Name, hw);
  };
  if (mhr.LoggedEventCount <= 0) {
    F.EvText = text(full);
    QueueEvent(F, mhr.OP_id);
  }
  F.EvText = text(shortName);
  CompleteAndTell(mhr.OP_id, true, Format("Получен идентификатор модуля %s ", F.EvText));
  bool hasNode = false;
  if (StoredVersion(F, mhr.OP_id, hasNode) == ver || !hasNode) return;
  if (!xUpdateDeviceParam(F.DM, mhr.OP_id, "VERSION", ver)) return;
  if (TkrnObjCh* cache = kc.load()) {
    const SyncWriteGuard guard(cache->Store().Lock());
    if (const PKrnConfigTreeNodeRec2 node = cache->iGet_ObjectById(mhr.OP_id)) node->ObjInfo.SetHWVersion(ver);
  }
}

void PanelVersion(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint8_t b0 = PinByte(mhr, 0), b1 = PinByte(mhr, 1), b2 = PinByte(mhr, 2);
  std::string prefix;
  std::string ver;
  std::string full;
  const std::string shortName = ModelShortAndFull(b0 * 16 + (b1 >> 4), b1 & 0xF, full);
  if (IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, true)) {
    prefix = "1.";
    ver = Format("%s V1.%x", full, b2);
  } else {
    ver = Format("%x%x.%x.%x", b0, b1 >> 4, b1 & 0xF, b2);
  }
  if (IsDevSubtypeWithZones(mhr.OPType, mhr.OPSubtype))
    F.EvText = "Версия ПО " + ver;
  else
    F.EvText = Format("%s Версия ПО %s%.2x", shortName, prefix, b2);
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  F.EvText = "\r\n" + F.EvText;
  CompleteAndTell(answer, true, Format("Получена версия ППКн %s ", F.EvText));
  QueueVersionIfChanged(F, mhr.OP_id, ver);
}

std::string SlaveRegistrationReason(std::uint8_t Code) {
  switch (Code) {
    case 1: return "подчиненный не отвечает";
    case 2: return "не совпадает конфигурация подчиненного";
    case 3: return "нет ответа на SIMPIN";
    case 4: return "не совпадают ключи KV";
    case 5: return "нет ответа на RST";
    case 6: return "нет ответа на SIMLA";
    default: return "код " + std::to_string(Code);
  }
}

std::string RegistrationModeText(std::uint8_t Mode) {
  switch (Mode) {
    case 1: return "Р1";
    case 2: return "Р2 с расш.адр. из т.к.";
    case 130: return "Р2 с расш.адр. из устр.";
    default: return std::to_string(Mode);
  }
}

// Code 135.
void Registration(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint8_t code = AerByte(mhr, 0);
  std::string notice;
  if (IsDevSubtype700to722(mhr.OPType, mhr.OPSubtype, false, false)) {
    mhr.AER = reinterpret_cast<void*>(static_cast<std::uintptr_t>(code));
    const std::string type = KrnSlaveTypeToStr(mhr.SlaveType);
    if (code != 0) {
      mhr.EventClass = 0x42000;
      mhr.EventCode = 165;
      notice = SlaveRegistrationReason(code);
      F.EvText = Format("Устр#%d(Тип=%s) %s", mhr.SlaveNum, type, notice);
    } else {
      mhr.EventClass = 0x41000;
      mhr.EventCode = 164;
      F.EvText = Format("Устр#%d,Тип=%s", mhr.SlaveNum, type);
      notice = "Устройство зарегистрировано(" + F.EvText + ")";
    }
  } else if (code == 0 || code == 0x6D) {
    mhr.EventClass = 0x41000;
    mhr.EventCode = 164;
    F.EvText = code == 0 ? std::string() : RegistrationModeText(AerByte(mhr, 1));
    notice = "Устройство зарегистрировано";
  } else {
    mhr.EventClass = 0x42000;
    mhr.EventCode = 165;
    F.EvText = Format("Код ошибки %d", code);
    notice = "Ошибка регистрации устройства. " + F.EvText;
  }
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  // A registration in a named mode (0x6D) is a success as well.
  CompleteAndTell(answer, mhr.EventCode == 164, notice);
}

// Code 136 on a radio system's module: a confirmed write, or the module list.
void ModuleConfiguration(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  const std::uint32_t v = AerCodeValue(mhr);
  const std::uint8_t p = v & 0xFF;
  const std::int32_t sub = mhr.OPSubtype;
  if ((v & 0xF0000000) == 0xF0000000) {
    mhr.EventCode = 62;
    F.EvText = sub == 718 ? "Запись конфигурации модуля" : "Запись параметра #" + std::to_string(p);
    QueueEvent(F, mhr.OP_id);
    CompleteAndTell(mhr.OP_id, true,
                    sub == 718 ? std::string("Успешно выполнена запись конфигурации модуля")
                               : Format("Успешно выполнена запись параметра #%d", p));
    return;
  }
  if (p != (sub == 700 ? 6 : 2)) return;
  std::array<std::uint8_t, 8> pin{};
  for (int i = 0; i < 8; ++i) pin[static_cast<std::size_t>(i)] = PinByte(mhr, i);
  const std::span<const std::uint8_t> bytes =
      sub == 700 ? std::span<const std::uint8_t>(pin) : std::span<const std::uint8_t>(mhr.buf256);
  TkrnObjCh* cache = kc.load();
  std::string list = cache ? cache->GetModuleConfText(mhr.OP_id, bytes, 3) : std::string();
  if (list.empty())
    list = sub == 700 ? "Нет ответчиков" : sub == 706 ? "Ошибка чтения параметра" : "Ошибка чтения конфигурации модуля";
  mhr.EventCode = 163;
  F.EvText = sub == 718 ? std::string() : "#" + std::to_string(p);
  QueueEvent(F, mhr.OP_id);
  CompleteAndTell(mhr.OP_id, true, Format("Получена конфигурация модуля: \"%s\"", list));
}

// Code 136 of a sensor.
void SensorParameter(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  std::int32_t value = AerByte(mhr, 0);
  std::string name = "X3";
  std::int32_t number = 0;
  switch (AerByte(mhr, 1)) {
    case 62: name = "Уровень чувствительности"; number = 1; break;
    case 63: name = "Уровень сигнала"; number = 2; value *= 10; break;
    default: break;
  }
  mhr.EventCode = 163;
  F.EvText = name + " = " + std::to_string(value);
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  std::int32_t cmd = 0;
  if (CompleteRequest(answer, cmd))
    SendDeviceParamStuffToClients(answer, number, std::to_string(value), cmd == kWriteParamCommand, name, false);
}

// Code 136 of any other device.
void DeviceParameter(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  if (isVekraA(mhr.OPType, mhr.OPSubtype)) return;
  const std::uint8_t n = AerByte(mhr, 0), value = AerByte(mhr, 1), whole = AerByte(mhr, 2);
  const std::string wholeMark = whole >= 1 ? "(для всей платы)" : "";
  mhr.EventCode = 163;
  F.EvText = Format("#%d=%d", n, value) + wholeMark;
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  std::int32_t cmd = 0;
  if (!CompleteRequest(answer, cmd)) return;
  std::string name = F.DM.GetParLabelByNumAndObjId(mhr.UT_id, n);
  if (name.empty()) name = std::to_string(n);
  SendDeviceParamStuffToClients(answer, n, std::to_string(value), cmd == kWriteParamCommand, name + wholeMark, false);
}

void ParameterAnswer(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  if (mhr.OPType == 157 && (mhr.OPSubtype == 700 || mhr.OPSubtype == 706 || mhr.OPSubtype == 718))
    ModuleConfiguration(F);
  else if (mhr.QardoType == 18 || mhr.QardoType == 30 || mhr.QardoType == 31)
    SensorParameter(F);
  else
    DeviceParameter(F);
}

}  // namespace

std::string TrelxModuleVersionText(std::uint8_t Version) {
  return Format("Trelx-XX-XX V%d.%dx", Version / 100, Version);
}

TkrnNetnodePacketHandlerRec UTVersionPacket(std::int32_t ComDevId, std::int32_t ModuleId, std::int32_t ModuleLuid,
                                            const std::string& Version) {
  TkrnNetnodePacketHandlerRec packet{};
  packet.ComDevId = ComDevId;
  packet.DevId = ModuleId;
  // The length goes in one byte, as the text's plus one.
  const auto length = static_cast<std::size_t>(StrToBufCodepage(packet.data + kPacketTextAt, 254, Version));
  packet.data[0] = 0x12;
  const auto luid = static_cast<std::uint32_t>(ModuleLuid);
  for (int i = 0; i < 3; ++i) packet.data[1 + i] = static_cast<std::uint8_t>(luid >> (8 * i));
  packet.data[5] = 0xFF;
  packet.data[7] = 0x31;
  packet.data[8] = 7;
  packet.data[11] = static_cast<std::uint8_t>(length + 1);
  packet.DataLen = static_cast<std::int32_t>(13 + length);
  return packet;
}

// Code 132.
TMHEnd pmGotUTVersion(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 166;
  const std::uint8_t kind = mhr.Mask & 0xFF;
  const std::uint8_t version = (mhr.Mask >> 8) & 0xFF;
  if (kind == 34) return TrelxModuleVersion(F, version);
  std::string notice;
  if (kind == 48) {
    const std::uint8_t b2 = PinByte(mhr, 2);
    F.EvText = Format("Устройство %.2x%x.%x Вер.ПО %d С.Н.%d", b2, b2 >> 4, PinByte(mhr, 3) & 0xF, PinByte(mhr, 1),
                      version);
    notice = "Получена версия " + F.EvText;
  } else {
    const std::string name = SourceKindName(kind);
    F.EvText = Format("%s Вер.%d С.Н.%d", name, version, PinByte(mhr, 0) + 256 * PinByte(mhr, 1));
    notice = Format("Получена версия ПО %s. %s ", name, F.EvText);
  }
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  CompleteAndTell(answer, true, notice);
  return TMHEnd::Finish;
}

// Code 133.
TMHEnd pmPPK_Version_Received(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  if (mhr.EventCode != 141) mhr.EventCode = 166;
  if (IsDevSubtype700to722Ex(mhr.OPType, mhr.OPSubtype, false))
    RadioModuleVersion(F);
  else
    PanelVersion(F);
  return TMHEnd::Finish;
}

// Code 134.
TMHEnd pmPPK_Version_Received_2(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  mhr.EventClass = 0x40000;
  mhr.EventCode = 166;
  const std::uint8_t b1 = PinByte(mhr, 1);
  const std::string ver = Format("%x%x.%x.%x", PinByte(mhr, 0), b1 >> 4, b1 & 0xF, PinByte(mhr, 2));
  F.EvText = ver;
  const std::int32_t answer = AnswerObject(mhr);
  QueueEvent(F, answer);
  CompleteAndTell(answer, true, Format("Получена версия прошивки ППКн %s ", F.EvText));
  QueueVersionIfChanged(F, mhr.OP_id, ver);
  return TMHEnd::Finish;
}

// Codes 135 and 136.
TMHEnd pmPPK_Registration_Received(TMHFrame& F) {
  if (F.Code == 136)
    ParameterAnswer(F);
  else
    Registration(F);
  return TMHEnd::Finish;
}

// Code 146: the answer to "Запросить тип УО".
TMHEnd pmYO_Type_Received(TMHFrame& F) {
  TKrnMsgHandlerRec& mhr = F.MHR;
  TCockedEventHandler* cocked = KrnCockedEvents.load();
  const std::int32_t dropped = cocked ? cocked->DropCockedByAECODECustId2(mhr.cust_id, kOperatorAnswerEvent, 0) : -1;
  mhr.EventClass = 0x42000;
  mhr.EventCode = 153;
  mhr.MHResult |= 0x30000;
  std::string name;
  const auto typeCode = static_cast<std::int32_t>(AerCodeValue(mhr));
  const bool ok = KrnObjDevTypeCheck(mhr.UTSubtype, typeCode, mhr.OPSubtype, name);
  F.EvText = Format("{%.2d}%s", typeCode, name);
  xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  if ((mhr.IsOperatorCmdAnswer && mhr.QueryCmdCode == 44) || dropped >= 1)
    SendActionResultToClients(mhr.cust_id, -1, -1, true, F.EvText, "", -1, 0, 0);
  xExamineCustStatus3(mhr, F.DM, 0);
  if (!ok) {
    mhr.EventClass = 0x42000;
    mhr.EventCode = 159;
    xLogMHREvent(F, mhr, F.EvText, F.DM, false, 0);
  }
  return TMHEnd::Finish;
}

}  // namespace qardoa::krn
