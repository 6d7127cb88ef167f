#include "kernel/hardware/ravix_binding.h"

#include <cstring>
#include <exception>
#include <string_view>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/core/worker_thread_base.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/hardware_logs.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/hardware/request_queue.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_records.h"
#include "kernel/types/kv_send.h"

namespace qardoa::krn {

std::atomic<TGTforGlobal*> KrnRavixPacketSender{nullptr};

namespace {

constexpr std::int32_t kEventDebugInfo = 587;
constexpr std::int32_t kEventLinkRestored = 300;
constexpr std::int32_t kEventLinkLost = 301;
constexpr std::int32_t kEventHwSetup = 637;
constexpr std::int32_t kClassInfo = 0x41000;
constexpr std::int32_t kClassFailure = 0x44000;
constexpr std::int32_t kPotServers = 13;
constexpr std::int32_t kStateLinkUp = 104;
constexpr std::int32_t kStateNoLink = 105;
constexpr std::int32_t kStateReceiving = 106;
constexpr std::int32_t kStateNotReceiving = 107;
constexpr std::int32_t kRequestEventWithAlarm = 1;
constexpr std::int32_t kRequestUpdateCockAlarm = 5;
constexpr std::int32_t kRequestDropAlarm = 7;
constexpr std::int32_t kRequestConnServVersion = 17;
constexpr std::int32_t kLinkEvent = 1;
constexpr std::int32_t kRestoreSettleMs = 500;
constexpr double kSecond = 1.0 / 86400.0;

std::string Num(std::int64_t Value) { return std::to_string(Value); }
std::string Num(std::uint64_t Value) { return std::to_string(Value); }

bool IsConnectionServer(const TKrnConfigTreeNodeRec2& Node) {
  return Node.objType == 156 && Node.ObjSubtype == 34;
}

// Reception is the server's own when it is a connection server or stands under this
// computer.
bool OwnServer(TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node) {
  if (IsConnectionServer(Node)) return true;
  const PKrnConfigTreeNodeRec2 computer = Cache.Get_ForerunnerByType(Node.id, 152, {});
  return computer != nullptr && computer->id == KrnCompId.load();
}

// Switches reception of one node's port and queues its event; the new state, or -1 when
// the library refused.
std::int32_t SwitchReception(TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node, bool Enable) {
  const std::uint64_t port = Node.ObjInfo.ravixport;
  if (Enable) {
    KrnQueueLogEvent(Node.id, KrnAppObjId, kEventDebugInfo, -1, kClassInfo, -1, -1,
                     "Включаем прием событий", 0, 0);
    return RavixCalls().enable_messages(port, OwnServer(Cache, Node) ? 1 : 0) == 0 ? kStateReceiving : -1;
  }
  KrnQueueLogEvent(Node.id, KrnAppObjId, kEventDebugInfo, -1, kClassFailure, -1, -1,
                   "Выключаем прием событий", 0, 0);
  return RavixCalls().disable_messages(port) == 0 ? kStateNotReceiving : -1;
}

struct TPortNotice {
  std::uint64_t Port;
  std::int32_t Event;
  std::int32_t Arg;
  std::string Location;
  std::int32_t ErrType;
  std::int32_t ErrCode;

  std::string Tail(std::int32_t Id) const {
    return Num(Port) + " DevId: " + Num(std::int64_t{Id}) + " event " + Num(std::int64_t{Event}) +
           "  arg: " + Num(std::int64_t{Arg});
  }
};

void PushReload(std::int32_t Id) {
  if (TKrnUpdateHandler* applier = KrnUpdateHandler.load())
    applier->PushMSG(-1, 1, "<id>" + Num(std::int64_t{Id}) + "</id>", 0, 0);
}

void OnLinkLost(TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node, const TPortNotice& N,
                const std::string& Ip) {
  const std::int32_t id = Node.id;
  Cache.Set_ObjectStates(id, kStateNoLink, -1, kStateNoLink);
  const std::string descr = Cache.GetComDevDescr(id);
  KrnQueueQueryByCode(CreateXMLforSmartUpdateAlarm(id, KrnAppObjId, kEventLinkLost, -1, kClassFailure,
                                                   -1, -1, kPotServers, 0,
                                                   "Потеря соединения с " + descr),
                      kRequestEventWithAlarm, 0);
  KrnLogInfo("Потеря соединения с " + descr + ": " + N.Tail(id) + " IP: " + Ip);
  KrnLogInfo(Format("\"%s\"(DevId=%d)location=\"%s\" errtype=%d errcode=%d",
                    Cache.Get_LabelByObjId(id), id, N.Location, N.ErrType, N.ErrCode));
  KrnQueueQueryByCode("<DevId>" + Num(std::int64_t{id}) + "</DevId><Bool>0</Bool>",
                      kRequestUpdateCockAlarm, 0);
}

// Brings a node whose link came back in step again: a reload after a long loss, the
// Mixor registration after a short one, the communication server's flag.
void Resynchronise(TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node, std::uint64_t Port,
                   TDateTime Now, TDateTime LostAt, bool WasLost) {
  const std::int32_t id = Node.id;
  const bool type159 = Node.objType == 159;
  if ((type159 && (Node.ObjInfo.BsConnectType == 21 || Node.ObjSubtype == 14)) ||
      Cache.Get_FirstChildByType(id, 172, 9, {}) != nullptr) {
    if (Now > LostAt + 10 * kSecond) {
      if (WasLost) PushReload(id);
    } else if (TMixorMsgHandler* mixor = MixorMsgHandler.load()) {
      mixor->DoRegister(Port);
      mixor->ChangeFlag(Port, 0, 1);
    }
    return;
  }
  if (type159 && (Node.ObjSubtype == 9 || Node.ObjSubtype == 12 || Node.ObjSubtype == 13)) {
    if (Now > LostAt + 5 * kSecond) PushReload(id);
    return;
  }
  const PKrnConfigTreeNodeRec2 child = Cache.Get_FirstChildByType(id, 172, -1, {});
  if (child == nullptr) return;
  const std::int32_t childId = child->id;
  const std::int16_t childSubtype = child->ObjSubtype;
  if (childSubtype == 7 || childSubtype == 13) {
    if (const std::optional<TKrnServiceInfoRec> service = Cache.Get_SeviceByDevId(childId)) {
      const std::uint32_t kvPort = service->KvPort;
      const std::int32_t result = KrnSetFlagKV(kvPort, nullptr, 1);
      HW_WriteLogs(childId, kEventHwSetup, 0,
                   Format(">>> Флаг сервиса >>1 (%d) res=%d", static_cast<std::int64_t>(kvPort), result));
    }
  } else if (childSubtype == 11 && Now > LostAt + 10 * kSecond) {
    PushReload(id);
  }
}

void OnLinkRestored(TkrnObjCh& Cache, const TKrnConfigTreeNodeRec2& Node, const TPortNotice& N,
                    const std::string& Ip, TDateTime Now, TDateTime LostAt, bool WasLost) {
  const std::int32_t id = Node.id;
  const std::string idText = Num(std::int64_t{id});
  Cache.Set_ObjectStates(id, kStateLinkUp, -1, kStateLinkUp);
  KrnQueueLogEvent(id, KrnAppObjId, kEventLinkRestored, -1, kClassInfo, -1, -1,
                   Cache.GetComDevDescr(id) + " " + Ip, 0, 0);
  KrnQueueQueryByCode("<OBJ_ID>" + idText + "</OBJ_ID><GlassId>13</GlassId><AlarmId>0</AlarmId><CustId>-1</CustId>",
                      kRequestDropAlarm, 0);
  KrnQueueQueryByCode("<DevId>" + idText + "</DevId><Bool>1</Bool>", kRequestUpdateCockAlarm, 0);
  Resynchronise(Cache, Node, N.Port, Now, LostAt, WasLost);
  std::string version = "<OBJID>" + idText + "</OBJID>";
  if (IsConnectionServer(Node)) version += "<DOLOADTABLES>1</DOLOADTABLES>";
  KrnQueueQueryByCode(version, kRequestConnServVersion, 0);
  KrnLogInfo("Восстановление аварии связи с сервером БС: " + N.Tail(id) + " IP: " + Ip);
}

void LogIgnoredNotice(const TPortNotice& N) {
  std::string text;
  if (N.Event == kLinkEvent && N.Arg == 0)
    text = "Авария связи с сервером БС";
  else if (N.Event == kLinkEvent && N.Arg == 1)
    text = "Восстановление аварии связи с сервером БС";
  else
    text = Format("ev=%d,arg=%d", N.Event, N.Arg);
  const std::string loc = Format("<location=\"%s\" ErrType=%d ErrCode=%d>", N.Location, N.ErrType, N.ErrCode);
  KrnLogInfo("IGNORED! Port=" + Num(N.Port) + " {" + text + "} " + loc);
}

}  // namespace

TRavixCalls RavixLibraryCalls() {
  TRavixCalls calls;
  calls.get_version = [] { return ravix_get_version(); };
  calls.log_enable = [](std::int32_t On) { return ravix_log_enable(On); };
  calls.query_device_id = [](std::uint64_t Port, char* Buffer, std::int32_t Capacity) {
    return ravix_query_device_id(Port, Buffer, Capacity);
  };
  calls.get_port_version = [](std::uint64_t Port, ravix_port_version_t* Version) {
    return ravix_get_port_version(Port, Version);
  };
  calls.enable_messages = [](std::uint64_t Port, std::int32_t Own) { return ravix_enable_messages(Port, Own); };
  calls.disable_messages = [](std::uint64_t Port) { return ravix_disable_messages(Port); };
  calls.set_notification = [](ravix_notification_t Callback) { ravix_set_notification(Callback); };
  calls.create_port = [](const ravix_port_params_t* Params) { return ravix_create_port(Params); };
  calls.delete_port = [](std::uint64_t Port) { ravix_delete_port(Port); };
  calls.set_id = [](std::uint64_t Port, std::int32_t Id) { ravix_set_id(Port, Id); };
  calls.get_port_status = [](std::uint64_t Port) { return ravix_get_port_status(Port); };
  calls.messages_enabled = [](std::uint64_t Port, std::int32_t* Value) {
    return ravix_messages_enabled(Port, Value);
  };
  calls.flag = [](std::uint64_t Port, const ravix_addr_t* Address, std::uint8_t* Flag) {
    return ravix_flag(Port, Address, Flag);
  };
  calls.get_message_count = [] { return ravix_get_message_count(); };
  calls.get_message_ex = [](std::uint64_t* Port, ravix_addr_t* Address, std::uint8_t* Buffer,
                            std::int32_t* Length, ravix_stamp_t* Stamp, std::uint32_t* Ip) {
    return ravix_get_message_ex(Port, Address, Buffer, Length, Stamp, Ip);
  };
  return calls;
}

ravix_addr_t ToRavix(const addr_t& Chain) {
  ravix_addr_t out{};
  const auto nodes = Chain.UsedNodes();
  out.count = static_cast<std::uint16_t>(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) out.node[i] = nodes[i];
  return out;
}

TRavixCalls& RavixCalls() {
  static TRavixCalls calls = RavixLibraryCalls();
  return calls;
}

bool init_ravix(bool LogSwitch) {
  try {
    RavixInited = true;
    RavixStarted = true;
    ravix_enable_log(LogSwitch);
    return RavixInited;
  } catch (const std::exception& E) {
    KrnLogError("init_ravix", E.what());
    RavixInited = false;
    return false;
  }
}

std::int32_t ravix_enable_log(bool On) {
  try {
    const std::int32_t previous = RavixCalls().log_enable(On ? 1 : 0);
    KrnLogInfo(std::string("Протоколирование работы Ravix ") + (On ? "включено!" : "выключено!") +
               "(пред.зн. = " + Num(std::int64_t{previous}) + ")");
    return previous;
  } catch (const std::exception& E) {
    KrnLogError("ravix_enable_log", E.what());
    return 0;
  }
}

std::string RavixVersionToStr(std::int32_t Version) {
  return Format("%d.%d", Version / 256, Version & 255);
}

bool CheckRavixVersion(std::string& Text) {
  Text = "Запрос версии...";
  std::int32_t version = 0;
  try {
    version = RavixCalls().get_version();
  } catch (...) {
    version = 0;
  }
  if (version >= kRavixMinVersion) {
    Text = "ravix v." + RavixVersionToStr(version);
    return true;
  }
  Text = Format("Текущая версия %s. Требуется версия не ниже %s!", "ravix.so v." + RavixVersionToStr(version),
                "v." + RavixVersionToStr(kRavixMinVersion));
  return false;
}

std::string GetRavixDeviceInfo(std::uint64_t Port) {
  std::string result;
  try {
    try {
      char buffer[256] = {};
      if (RavixCalls().query_device_id(Port, buffer, sizeof buffer) == 0)
        result = BufToStrCodepage(reinterpret_cast<const std::uint8_t*>(buffer),
                                  static_cast<std::int32_t>(strnlen(buffer, sizeof buffer)));
    } catch (...) {
    }
    ravix_port_version_t v{};
    if (result.empty() && RavixCalls().get_port_version(Port, &v) == 0) {
      const std::string date = Format("%.02d/%.02d/%.04d %.02d:%.02d:%.02d", v.built.day, v.built.month,
                                      v.built.year, v.built.hour, v.built.minute, v.built.second);
      result = Format("Тип %.06d Версия %.03d.%.03d.%.03d Сборка %.03d Дата выпуска %s", v.software_type,
                      v.major, v.minor, v.revision, v.build, date);
    }
  } catch (const std::exception& E) {
    KrnLogError("GetRavixDeviceInfo", E.what());
  }
  return result;
}

void SetEnableRAVIXmessages(bool Enable) {
  RAVIXEnableMSGKrn = Enable;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  std::int32_t reached = 0;
  try {
    for (const std::int32_t id : cache->Get_AllravixServerList(true, {})) {
      TKrnConfigTreeNodeRec2 node;
      if (!cache->Get_ObjectById2(id, &node, {})) continue;
      reached = id;
      if (node.ObjInfo.ravixport == 0 || !KrnObjIsActive(node.isActive)) continue;
      const std::int32_t state = SwitchReception(*cache, node, Enable);
      const bool settled = node.State == 101 || node.State == kStateLinkUp ||
                           node.State == kStateReceiving || node.State == kStateNotReceiving;
      if (state != -1 && settled) cache->Set_ObjectStates(id, state, 0, state);
    }
  } catch (const std::exception& E) {
    KrnLogError("SetEnableRAVIXmessages: " +
                    (reached > 0 ? "(ID = " + Num(std::int64_t{reached}) + ") " : std::string()),
                E.what());
  }
}

void SetEnableRAVIXmessagesById(std::int32_t ObjId, bool Enable) {
  try {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 node;
    if (cache == nullptr || !cache->Get_ObjectById2(ObjId, &node, {})) return;
    if (node.ObjInfo.ravixport == 0 || !KrnObjIsActive(node.isActive)) return;
    const std::int32_t state = SwitchReception(*cache, node, Enable);
    if (state != -1) cache->Set_ObjectStates(ObjId, state, 0, state);
  } catch (const std::exception& E) {
    KrnLogError("SetEnableRAVIXmessagesById", E.what());
  }
}

bool KrnQueueRavixPacket2(TKrnCmdQueueHandlerRec* Command) {
  try {
    TGTforGlobal* sender = KrnRavixPacketSender.load();
    if (sender == nullptr) {
      KrnLogError("KrnQueueRavixPacket2: ", "Нет нужного потока");
      return false;
    }
    void* msg = Command;
    return sender->PutGTMsgOntoBuffer(msg);
  } catch (const std::exception& E) {
    KrnLogError("KrnQueueRavixPacket2", E.what());
    return false;
  }
}

void HandleRAVIX_EVENT_PORTmessage2(std::uint64_t Port, std::int32_t Event, std::int32_t Arg,
                                    const char* Location, std::int32_t ErrType,
                                    std::int32_t ErrCode) {
  try {
    const TPortNotice notice{Port, Event, Arg, Location ? Location : "", ErrType, ErrCode};
    if (Event == kLinkEvent && Arg == 1) KrnSleep(kRestoreSettleMs);
    if (!KrnIsWorking) return LogIgnoredNotice(notice);
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    for (const std::int32_t id : cache->Get_BssServerList(static_cast<std::int64_t>(Port), {})) {
      if (id <= 0) continue;
      TKrnConfigTreeNodeRec2 node;
      if (!cache->Get_ObjectById2(id, &node, {})) {
        KrnLogInfo("Не найдено устройство по порту -> " + notice.Tail(id));
        break;
      }
      const TDateTime now = KrnNow();
      const bool wasLost = node.State == kStateNoLink;
      TDateTime lostAt = now;
      if (wasLost) lostAt = node.statechanged;
      const std::string ip = IPaddress2Str(node.ObjInfo.IPaddress);
      if (Event != kLinkEvent) continue;
      KrnLogInfo("Нотификация -> port: " + notice.Tail(id) + " IP: " + ip);
      if (Arg == 0) OnLinkLost(*cache, node, notice, ip);
      if (Arg == 1) OnLinkRestored(*cache, node, notice, ip, now, lostAt, wasLost);
    }
  } catch (const std::exception& E) {
    KrnLogError("HandleRAVIX_EVENT_PORTmessage2", E.what());
  }
}

std::int32_t GetKrnAppObjId() { return KrnAppObjId; }

void RavixPortNotification(std::uint64_t Port, std::int32_t Event, std::int32_t Arg,
                           const char* Location, std::int32_t ErrType, std::int32_t ErrCode) {
  HandleRAVIX_EVENT_PORTmessage2(Port, Event, Arg, Location, ErrType, ErrCode);
}

}  // namespace qardoa::krn
