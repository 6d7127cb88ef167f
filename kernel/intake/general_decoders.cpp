// The decoders of general messages (protocol byte neither 0xC8 nor 0xC9) and of the RT
// device family, and the fallback that writes an undecodable message as an event.
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "framework/base/format.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/commands/cocked_events.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/arming_operations.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_intake_flags.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/hardware/hardware_switches.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/message_bytes.h"
#include "kernel/intake/rt_message_table.h"
#include "kernel/interpreter/message_handler.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn {

namespace {

constexpr std::string_view kDecoderThr = "TKrnDEVMessageHandler";

std::string HexSpaced(const TMsgBytes& d) { return BufToHexStrSep(d.Bytes(), ' '); }

TkrnObjCh* CacheOrNull() { return kc.load(); }

PKrnConfigTreeNodeRec2 DecoderNode(std::int32_t Id) {
  TkrnObjCh* cache = CacheOrNull();
  return cache != nullptr && Id > 0 ? cache->Get_ObjectById(Id, kDecoderThr) : nullptr;
}

}  // namespace

std::int32_t TKrnDEVMessageHandler::Interpret(TKrnMsgHandlerRec& MHR) {
  return xQardoMessageHandler(MHR, DM(), 0, 0, nullptr);
}

std::int32_t TKrnDEVMessageHandler::InterpretOrLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                   std::int64_t length) {
  const std::int32_t result = Interpret(MHR);
  if (result == -1)
    UnknownMsgToLog(MHR, data, length, nullptr);
  else
    CountNormalMessage.fetch_add(1, std::memory_order_relaxed);
  return result;
}

std::int32_t TKrnDEVMessageHandler::xGeneralMessageParser(std::int32_t devId, TKrnMsgHandlerRec& MHR,
                                                          std::int64_t length, const std::uint8_t* data,
                                                          const addr_t& chainAddress) {
  const TMsgBytes d(data, length);
  const auto started = std::chrono::steady_clock::now();
  try {
    if (DevTraceOn.load(std::memory_order_relaxed))
      WriteExtMHlTimedLog("++++++++++++++++++++++++++xGeneralMessageParser (" + HexSpaced(d) + ")", false);
    MHR.MHResult = 0x1001;
    if (MHR.MsgDT == 0) MHR.MsgDT = KrnNow();
    MHR.MsgId = parUseCmdMsgGen.load()
                    ? static_cast<std::int32_t>(DM().xGetIntValueTemplateFunc(
                          "SELECT GEN_ID(CMD_MSG_GEN,1) FROM RDB$DATABASE", "GetCmdMsgGen", "xGeneralMessageParser"))
                    : -1;
    if (const PKrnConfigTreeNodeRec2 node = DecoderNode(devId); node != nullptr) {
      switch (node->objType) {
        case 155:
          try {
            MHR.OK_id = devId;
            MHR.OKSubtype = node->ObjSubtype;
            GeneralCommunicator(devId, MHR, data, length);
          } catch (const std::exception& e) {
            KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocP_OK", e.what());
          }
          break;
        case 157:
          try {
            MHR.cust_id = node->cust_id;
            xM7MsgParser_Auto2(MHR, data, static_cast<std::int64_t>(d.size()), false);
          } catch (const std::exception& e) {
            KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocP_OP", e.what());
          }
          break;
        case 159:
          try {
            GeneralController(devId, MHR, data, length);
          } catch (const std::exception& e) {
            KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocP_CM", e.what());
          }
          break;
        case 164:
          try {
            GeneralBaseStation(MHR, data, length, chainAddress);
          } catch (const std::exception& e) {
            KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocBSServer", e.what());
          }
          break;
        default:
          break;
      }
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    GeneralDeviceLog(MHR, data, length, ms.count());
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser", e.what());
  }
  WriteExtMHlTimedLog("--------------------------xGeneralMessageParser", false);
  return MHR.MHResult;
}

void TKrnDEVMessageHandler::GeneralCommunicator(std::int32_t devId, TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                std::int64_t length) {
  const TMsgBytes d(data, length);
  const auto size = static_cast<std::int64_t>(d.size());
  TkrnObjCh* cache = CacheOrNull();
  const PKrnConfigTreeNodeRec2 program = cache != nullptr ? cache->Get_FirstChildByType(devId, 170, -1, kDecoderThr) : nullptr;
  if (program == nullptr) return;
  MHR.QardoType = program->ObjInfo.QardoType;
  MHR.PC_id = -1;
  switch (MHR.QardoType) {
    case 5:
    case 8:
    case 14:
      xRTMsgParser(MHR, data, size);
      return;
    case 11:
    case 12:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      xM7MsgParser_Auto2(MHR, data, size, false);
      return;
    default:
      if (MHR.QardoType >= 1 && MHR.QardoType <= 24) return;
      break;
  }
  xM7MsgParser_Auto2(MHR, data, size, false);
  if (d[0] != 0x40) return;
  // The communicator's report of its channel.
  MHR.OP_id = -1;
  MHR.cust_id = -1;
  switch (d[1]) {
    case 1:
      MHR.MsgCode = 50;
      MHR.EventCode = 589;
      break;
    case 4:
      MHR.MsgCode = 45;
      MHR.EventCode = 585;
      break;
    default:
      MHR.MsgCode = 46;
      MHR.EventCode = 586;
      break;
  }
  MHR.EventClass = 0x42000;
  KrnQueueLogEvent(MHR.OK_id, KrnAppObjId.load(), MHR.EventCode, MHR.MsgId, static_cast<std::int32_t>(MHR.EventClass),
                   -1, -1, "", 0, 0);
  ++MHR.LoggedEventCount;
  DM().xUpdateDeviceState(MHR.OK_id, 109, -1, 109);
  if (const PKrnConfigTreeNodeRec2 node = DecoderNode(MHR.OK_id); node != nullptr) node->ObjInfo.LastSentCmdResult = 0;
}

void TKrnDEVMessageHandler::GeneralController(std::int32_t devId, TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                              std::int64_t length) {
  const PKrnConfigTreeNodeRec2 node = DecoderNode(devId);
  if (node == nullptr) return;
  const TMsgBytes d(data, length);
  if (IsControllerSubtype(node->objType, node->ObjSubtype)) {
    MHR.ComDevId = node->id;
    MHR.ComDevType = node->objType;
    MHR.ComDevSubtype = node->ObjSubtype;
    xM7MsgParser_Auto2(MHR, data, static_cast<std::int64_t>(d.size()), false);
    return;
  }
  if (!IsTrackerSubtype8to14(node->objType, node->ObjSubtype)) return;
  MHR.ComDevId = node->id;
  MHR.ComDevType = node->objType;
  MHR.ComDevSubtype = node->ObjSubtype;
  DPH2.MHR = MHR;
  if ((node->ObjSubtype != 10 && node->ObjSubtype != 14) || !HwSwitches().InitMixor.load()) return;
  if (MixorMsgHandler.load() == nullptr) InitMixorMsgHandler2();
  if (TMixorMsgHandler* mixor = MixorMsgHandler.load(); mixor != nullptr) mixor->AddMsgFromRavix(DPH2);
}

void TKrnDEVMessageHandler::GeneralBaseStation(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                                               const addr_t& chainAddress) {
  const TMsgBytes d(data, length);
  if (d[0] == 0x20) {
    try {
      const auto nodes = chainAddress.UsedNodes();
      TkrnObjCh* cache = CacheOrNull();
      const PKrnConfigTreeNodeRec2 station =
          nodes.size() >= 2 && cache != nullptr ? cache->Get_ChildByLa2(MHR.ComDevId, nodes[1], kDecoderThr) : nullptr;
      if (station == nullptr) {
        UnknownMsgToLog(MHR, data, length, nullptr);
        return;
      }
      BaseStationLink(MHR, station->id, d[1], "", "xGeneralMessageParser->$20");
    } catch (const std::exception& e) {
      KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocBSServer - $20", e.what());
    }
  } else if (d[0] == 0x50) {
    try {
      TkrnObjCh* cache = CacheOrNull();
      std::int32_t station = -1;
      const std::int32_t rc =
          cache != nullptr ? cache->Get_BSidByBSSidAndChainAddress(MHR.ComDevId, chainAddress, station, kDecoderThr) : -1;
      if (rc != 0) {
        UnknownMsgToLog(MHR, data, length, nullptr);
        return;
      }
      MHR.Master_id = station;
      BaseStationLink(MHR, station, d[1], KrnRavixResultToStr(d[1]), "xGeneralMessageParser->$50");
    } catch (const std::exception& e) {
      KrnLogError("TKrnDEVMessageHandler.xGeneralMessageParser: ocBSServer - $50", e.what());
    }
  }
}

void TKrnDEVMessageHandler::BaseStationLink(TKrnMsgHandlerRec& MHR, std::int32_t Station, std::uint8_t State,
                                            const std::string& LostText, const char* AlarmText) {
  TCockedEventHandler* awaited = KrnCockedEvents.load();
  if (State != 0) {
    MHR.EventClass = 0x42000;
    MHR.EventCode = 301;
    MHR.EventId = DM().xLogEvent(Station, KrnAppObjId.load(), 301, -1, MHR.EventClass, -1, -1, LostText);
    ++MHR.LoggedEventCount;
    xSmartUpdateAlarmWithStatusTecCode(DM(), Station, -1, MHR.EventId, 13, -1, 301, 4, AlarmText);
    if (awaited != nullptr) awaited->CheckHWFailWarning(DM(), Station, false);
    return;
  }
  MHR.EventClass = 0x41000;
  MHR.EventCode = 300;
  KrnQueueLogEvent(Station, KrnAppObjId.load(), 300, MHR.MsgId, static_cast<std::int32_t>(MHR.EventClass), -1, -1,
                   "", 0, 0);
  ++MHR.LoggedEventCount;
  xDropAlarm(DM(), -1, Station, 0, 13, true, 0, true);
  if (awaited != nullptr) awaited->CheckHWFailWarning(DM(), Station, true);
}

void TKrnDEVMessageHandler::GeneralDeviceLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                                             std::int64_t ElapsedMs) {
  const TMsgBytes d(data, length);
  const bool devLog = KrnLogDev.load(std::memory_order_relaxed);
  std::string name;
  const auto deviceName = [&]() -> const std::string& {
    if (name.empty()) {
      std::int32_t id = -1;
      for (const std::int32_t candidate : {MHR.OP_id, MHR.UT_id, MHR.OK_id, MHR.ComDevId}) {
        if (candidate > 0) {
          id = candidate;
          break;
        }
      }
      TkrnObjCh* cache = CacheOrNull();
      name = KrnAddrToStr(addr_t(MHR.ChainAddress)) +
             (id > 0 && cache != nullptr ? cache->Get_LabelByObjId(id) : std::string("неизвестное устройство"));
    }
    return name;
  };
  const auto payload = d.Bytes();
  try {
    if (devLog && (MHR.MsgId > 0 || (MHR.MHResult & (1 << 24)) != 0 || (MHR.MHResult & (1 << 28)) != 0))
      WriteDevLog(deviceName() + "--> : " + HexSpaced(d) + "\r\n", static_cast<std::uint32_t>(MHR.IP_Addr));
  } catch (const std::exception& e) {
    KrnLogError("xGeneralMessageParser -->", e.what());
  }
  SendDebugInfoToClients2(payload.data(), static_cast<std::int32_t>(payload.size()), deviceName(), false,
                          ClientNoticesSuppressed.load(std::memory_order_relaxed));
  if (devLog) {
    std::string padded = deviceName();
    while (padded.size() < 30) padded += ' ';
    WriteDevLog(padded + " msg: " + HexSpaced(d) +
                    Format(" (%.02d:%.02d:%.02d:%.03d)", ElapsedMs / 3600000, ElapsedMs / 60000 % 60,
                           ElapsedMs / 1000 % 60, ElapsedMs % 1000),
                static_cast<std::uint32_t>(MHR.IP_Addr));
  }
}

std::int32_t TKrnDEVMessageHandler::xRTMsgParser(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                 std::int64_t length) {
  const TMsgBytes d(data, length);
  const auto size = static_cast<std::int64_t>(d.size());
  try {
    if (d[0] == 2 || d[0] == 0x40) {
      xM7MsgParser_Auto2(MHR, data, size, false);
    } else if (d[0] == 0x46) {
      MHR.MsgCode = 51;
      InterpretOrLog(MHR, data, size);
    } else {
      MHR.PINCode = 0;
      MHR.Mask = d[1];
      MHR.UT_num = d[2];
      MHR.RelNum = d[3] | (d[4] << 8);
      GetUtInfo(MHR, data, size);
      FillNonPrepareMHR(MHR, data, size);
      if (IsRtLevel2Subtype(MHR.OPSubtype)) xRTMMsgParser_Level2(MHR, data, size);
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.xRTMsgParser", e.what());
  }
  return MHR.MHResult;
}

std::int32_t TKrnDEVMessageHandler::xRTMMsgParser_Level2(TKrnMsgHandlerRec& MHR, const std::uint8_t* data,
                                                         std::int64_t length) {
  const TMsgBytes d(data, length);
  const auto size = static_cast<std::int64_t>(d.size());
  std::int32_t last = -1;
  try {
    const TRtLevel2Decision decision = DecideRtLevel2(MHR, d[0], d[1]);
    if (decision.Refill) last = FillNonPrepareMHR(MHR, data, size);
    if (!decision.KeepMask) MHR.Mask = 0;
    if (!decision.Interpreted) return MHR.MHResult;
    MHR.MsgCode = decision.MsgCode;
    if (decision.EventClass != 0) MHR.EventClass = decision.EventClass;
    if (decision.EventCode != 0) MHR.EventCode = decision.EventCode;
    if (decision.CmdCode != 0) MHR.cmdCode = decision.CmdCode;
    if (decision.KeyCheck) {
      MHR.PINCode = d[1];
      std::string access;
      bool duress = false;
      xIsZoneAccessGranted2(DM(), MHR, access, duress, 0);
    }
    last = InterpretOrLog(MHR, data, size);
    return MHR.MHResult;
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.xRTMMsgParser_Level2", e.what());
    return last;
  }
}

void TKrnDEVMessageHandler::UnknownMsgToLog(TKrnMsgHandlerRec& MHR, const std::uint8_t* data, std::int64_t length,
                                            const std::string* extraText) {
  try {
    const TMsgBytes d(data, length);
    std::string text = HexSpaced(d);
    if (extraText != nullptr) text += "(" + *extraText + ")";
    if (MHR.MsgCode != 0) text += "; pm=" + std::to_string(MHR.MsgCode);
    MHR.EventClass = 0x42000;
    if (MHR.MHExResult == -2) {
      MHR.EventCode = 736;
      if (MHR.RelNum != 0) text = Format("{н=%d:з=%d}", (MHR.RelNum >> 8) & 0xFF, MHR.RelNum & 0xFF) + text;
    } else if (MHR.MHExResult == -4) {
      if (MHR.EventCode == 0) MHR.EventCode = 736;
      if (MHR.AddInfo != nullptr && !MHR.AddInfo->empty())
        text = *MHR.AddInfo;
      else if (MHR.zoneNum <= 0)
        text = "Зоны-источника нет в конфигурации";
      else
        text = Format("Зона %d - нет в конфигурации", std::int32_t(MHR.zoneNum));
    } else {
      MHR.EventCode = 520;
    }
    std::int32_t object = -1;
    for (const std::int32_t candidate : {MHR.ShleifId, MHR.OP_id, MHR.UT_id, MHR.OK_id, MHR.ComDevId}) {
      if (candidate > 0) {
        object = candidate;
        break;
      }
    }
    text = KrnAddrToStr(addr_t(MHR.ChainAddress)) + text;
    if (!(MHR.MHExResult == -4 && MHR.LoggedEventCount > 0)) {
      MHR.EventId = DM().xLogEvent(object, UserIdOrKernel(MHR.ComDevId), MHR.EventCode, MHR.MsgId, MHR.EventClass,
                                   MHR.cust_id, -1, text);
      ++MHR.LoggedEventCount;
    }
    CountUnknowMessage.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::exception& e) {
    KrnLogError("TKrnDEVMessageHandler.UnknownMsgToLog", e.what());
  }
}

}  // namespace qardoa::krn
