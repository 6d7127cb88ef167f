#include "kernel/hardware/device_command_by_id.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/commands/command_builder.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/device_text_card.h"
#include "kernel/globals/command_menus.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/device_versions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/hardware/connection_server_ops.h"
#include "kernel/hardware/controller_services.h"
#include "kernel/hardware/device_log_dates.h"
#include "kernel/hardware/server_conn_params.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/command_codes.h"
#include "kernel/types/corra_codes.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/kernel_routines.h"
#include "kernel/types/transport_results.h"

namespace qardoa::krn {

namespace {

constexpr char kThr[] = "krn_Hw";
constexpr std::uint64_t kAllTerminals = 0xFFFFFFFFu;
constexpr std::uint32_t kOperatorClass = 0x40100000;
constexpr std::int32_t kTextAt = 28;
constexpr std::int32_t kMaxBody = 64001;
constexpr std::int16_t kDevLogDatesCode = 1149;
constexpr std::uint32_t kOverConnServer = 0x10000000;
constexpr std::uint32_t kLabelled = 0x200000;
constexpr char kNotDone[] = "Не удалось выполнить команду";
constexpr char kNoChannel[] = "Отсутствует канал для выполнения команды";

// One request and the values worked out for it.
struct TCommand {
  TDM_44& DM;
  TkrnObjCh& Cache;
  std::uint64_t Link;
  std::int32_t User;
  const std::string& UserName;
  std::int32_t Length;
  std::int32_t DevId = 0;
  std::int32_t CmdCode = 0;
  std::int32_t EventCode = 0;
  std::int32_t P1 = 0;
  std::int32_t P2 = 0;
  std::int32_t P3 = -1;
  bool HasText = false;
  std::string Text;  // the request text
  std::int32_t CustId = -1;
  std::string EvText;
  std::string Params;
  bool HasLabel = false;
  std::string Label;
  bool Send = true;
  std::uint32_t Flags = 0;
};

std::int32_t FieldAt(const std::uint8_t* Buffer, std::int32_t Length, std::int32_t At, std::int32_t Missing) {
  if (Length < At + 4) return Missing;
  std::int32_t v = 0;
  std::memcpy(&v, Buffer + At, 4);
  return v;
}

void ReadRequest(const std::uint8_t* Buffer, TCommand& C) {
  C.DevId = FieldAt(Buffer, C.Length, 0, 0);
  C.CmdCode = FieldAt(Buffer, C.Length, 4, 0);
  C.EventCode = FieldAt(Buffer, C.Length, 8, 0);
  C.P1 = FieldAt(Buffer, C.Length, 12, 0);
  C.P2 = FieldAt(Buffer, C.Length, 16, 0);
  C.P3 = FieldAt(Buffer, C.Length, 20, -1);
  const std::int32_t textLen = FieldAt(Buffer, C.Length, 24, 0);
  // The text is read only when its stated length fits the body behind the head.
  if (C.Length >= kTextAt && textLen > 0 && textLen <= C.Length - kTextAt) {
    C.HasText = true;
    C.Text = BufToStrCodepage(Buffer + kTextAt, textLen);
  }
}

bool NodeOf(TCommand& C, std::int32_t Id, TKrnConfigTreeNodeRec2& Node) {
  return Id > 0 && C.Cache.Get_ObjectById2(Id, &Node, kThr) && Node.id == Id;
}

std::int32_t ForerunnerId(TCommand& C, std::int32_t Type) {
  const PKrnConfigTreeNodeRec2 n = C.Cache.Get_ForerunnerByType(C.DevId, Type, kThr);
  return n != nullptr ? n->id : -1;
}

void Notice(const std::string& Source, const std::string& Text, std::int32_t ObjId, std::int32_t LineMark) {
  DoUpdateRARMTermInfo(Source, Text, ObjId, LineMark, false, kAllTerminals);
}

void Notice(TCommand& C, const std::string& Text, std::int32_t LineMark) {
  Notice(CommandSource(C.DevId), Text, C.DevId, LineMark);
}

void WriteEvent(TCommand& C, std::int32_t CustId) {
  C.DM.xLogEvent(C.DevId, C.User, C.EventCode, -1, kOperatorClass, CustId, -1, C.EvText);
}

std::int32_t CardOrNone(const TKrnConfigTreeNodeRec2& Node) { return Node.cust_id > 0 ? Node.cust_id : -1; }

// Command 8 with P1 127: the module's version asked over its connection server.
void ModuleVersion(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  C.Send = false;
  if (Node.LUID <= 0) return;
  const std::int32_t com = C.Cache.GetValidComDev(C.DevId, false, kThr, false);
  TKrnConfigTreeNodeRec2 comNode{};
  const bool haveCom = NodeOf(C, com, comNode);
  if (haveCom && !(comNode.objType == 156 && comNode.ObjSubtype == 34)) {
    Notice(C, kNoChannel, 2);
    return;
  }
  const std::int32_t r = haveCom ? ConnServerCalls().device_version(comNode.ObjInfo.ravixport, Node.LUID) : -5;
  if (r == 0) {
    C.DM.xLogEvent(C.DevId, KrnAppObjId.load(), 361, -1, 0, Node.cust_id, C.User, "");
    return;
  }
  const std::string error = r < 0 ? KrnRavixResultToStr(r) : ErrNoToStr(r);
  C.DM.xLogEvent(C.DevId, KrnAppObjId.load(), 362, -1, 0x2000, Node.cust_id, C.User, error);
  Notice(C, KrnEventCodeToStr(362), 2);
}

void AskVersion(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  if (C.P1 == 127) return ModuleVersion(C, Node);
  C.EventCode = 202;
  C.EvText = "Запросить версию";
  switch (C.P1) {
    case 17:
      if (const std::int32_t id = ForerunnerId(C, 156); id > 0) C.DevId = id;
      break;
    case 18:
      if (const std::int32_t id = ForerunnerId(C, 157); id > 0) C.DevId = id;
      C.CustId = -1;
      C.EvText = Format("ДМГ#%d", Node.LA / 20);
      break;
    case 19:
      break;
    case 20:
    case 126: {
      C.P1 = 20;
      TKrnConfigTreeNodeRec2 panel = Node;
      if (panel.objType != 157 && !NodeOf(C, Node.parID, panel)) break;
      if (panel.objType != 157) break;
      TKrnConfigTreeNodeRec2 above{};
      if (panel.ObjSubtype == 3 && NodeOf(C, panel.parID, above) && above.objType == 157 && above.ObjSubtype == 4)
        C.P1 = 21;
      C.DevId = panel.id;
      C.CustId = panel.cust_id;
      break;
    }
    default: {
      C.P1 = 0;
      if (const std::int32_t id = ForerunnerId(C, 155); id > 0) {
        C.DevId = id;
        C.EvText = "Объектовая программа";
        break;
      }
      const PKrnConfigTreeNodeRec2 controller = C.Cache.Get_ForerunnerByType(C.DevId, 159, kThr);
      if (controller != nullptr && IsControllerSubtype(controller->objType, controller->ObjSubtype)) {
        C.DevId = controller->id;
        C.EvText = "Таблица коммуникатора";
      }
      break;
    }
  }
  WriteEvent(C, C.CustId);
  C.Params = Format("ADR=%d;", C.P1);
}

// Step 5 of a parameter read: the group key named by the request text must be whole.
bool GroupKeyIsWhole(TCommand& C) {
  std::int32_t id = 0;
  if (!C.HasText || !TryStrToInt32(TrimBlanks(C.Text), id) || id <= 0) return true;
  const std::string key = C.Cache.Strings_GetStringXMLParamByID(id, "GROUPKEY", 1);
  if (key.size() != 64) {
    // The key itself never reaches the log: its id and length do.
    KrnLogError("WorkSendCommandByDevId(pcGetParam->GroupKey)",
                Format("Длина Группового ключа (id=%d) %d символов вместо %d символов", id,
                       static_cast<std::int32_t>(key.size() / 2), 32));
    Notice(C, "Групповой ключ поврежден", 2);
    return false;
  }
  TKrnConfigTreeNodeRec2 named{};
  if (NodeOf(C, id, named)) C.EvText += " (" + named.GetLABEL_() + ")";
  return true;
}

// Step 6 for panels of the old generation: the command goes over a connection server only.
bool ChannelOverConnServer(TCommand& C) {
  const std::int32_t com = C.Cache.GetValidComDev(C.DevId, true, kThr, false);
  TKrnConfigTreeNodeRec2 comNode{};
  bool ok = NodeOf(C, com, comNode) && comNode.objType == 156 && comNode.ObjSubtype == 34;
  if (ok) {
    TTrelxConTableRec row{};
    ok = C.Cache.GetRowFromTrelxConTable(C.DevId, row, kThr);
    if (ok && row.ComDevId != com) {
      C.Cache.UpdateTrelxComDev(C.DevId, com, -1, kThr, 2, -1, -1);
      ok = C.Cache.GetRowFromTrelxConTable(C.DevId, row, kThr) && row.ComDevId == com;
    }
  }
  if (!ok) {
    Notice(C, kNoChannel, 2);
    C.Send = false;
    return false;
  }
  C.Flags |= kOverConnServer;
  return true;
}

void ModuleInformation(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  if (IsDevSubtype700to722(Node.objType, Node.ObjSubtype, false, false) && C.P1 == 3) {
    C.EventCode = 202;
    C.EvText = "Запросить информацию о модуле";
  }
}

const char* FileCommandText(std::int32_t Result) {
  switch (Result) {
    case 1: return "Команда успешно отправлена";
    case -1: return "Нет такого устройства";
    case -2: return "Неверный тип устройства(не Векра)";
    case -3: return "Устаревшая версия прошивки";
    case -4: return "Ошибка выполнения команды";
    default: return nullptr;
  }
}

// Steps 7 to 9 of a parameter read.
void ParameterTail(TCommand& C, std::int32_t Q) {
  TKrnConfigTreeNodeRec2 node{};
  NodeOf(C, C.DevId, node);
  C.Params = Format("PN=%d;", Q);
  if (C.HasText) C.Params += "CP=" + C.Text + ";";
  C.CustId = node.cust_id;
  WriteEvent(C, C.CustId);
  if (C.Cache.IsZorviorTrelxModule(C.DevId)) {
    if (Q == 10 && C.HasText) {
      std::int32_t number = 0;
      const std::int32_t r =
          TryStrToInt32(TrimBlanks(C.Text), number) ? KrnRunCmd78OnDevice(number, C.DevId, C.DM) : -100;
      C.Send = false;
      const char* text = FileCommandText(r);
      Notice(C, text != nullptr ? std::string(text) : "Неверный номер файла(\"" + C.Text + "\")", 2);
    } else if (Q == 15 && C.Send) {
      C.Params = Format("PN=%d;", 10);
    }
  }
  if (KrnLogCustChecker.load() && Q == 2)
    AddLog_InfoChnVekraA(C.DevId, C.Cache.Get_CustNumByObjId(C.DevId), "Оператор отправил запрос");
}

bool InReadSet(std::int32_t Q) { return (Q >= 0 && Q <= 5) || (Q >= 7 && Q <= 15) || (Q >= 20 && Q <= 22); }

// The key operations of new-generation panels: 60 read, 61 compare, 63 erase.
void KeyOperation(TCommand& C, std::int32_t Q) {
  C.Send = false;
  std::int32_t mode = 0;
  if (Q != 60) {
    mode = Q == 61 ? 5 : 10;
    C.EvText = Q == 61 ? "Сверить ключи и коды с системой" : "Стереть ключи и коды в приборе";
    C.EventCode = 202;
    WriteEvent(C, C.CustId);
  }
  if (GetInit_Controller(C.DevId, mode, crrLoadKeysIntoVekra, C.Link, C.UserName, &C.DM, nullptr)) return;
  Notice(C, kNotDone, 2);
  C.EventCode = 720;
  C.EvText.clear();
  WriteEvent(C, C.CustId);
}

// Command 48: P1 picks an entry of the panel's command table.
void ReadParameter(TCommand& C) {
  C.EventCode = 160;
  if (const std::int32_t id = ForerunnerId(C, 157); id > 0) C.DevId = id;
  TKrnConfigTreeNodeRec2 node{};
  if (!NodeOf(C, C.DevId, node)) {
    C.Send = false;
    return;
  }
  const bool newGen = C.Cache.IsNewZorviDevice(C.DevId);
  const std::shared_ptr<const TCmdVekraAMenu> menu = newGen ? VekraCmdMenu() : GeneralCmdMenu();
  const bool valid = C.P1 >= 0 && static_cast<std::size_t>(C.P1) < menu->size() && (newGen || node.LUID > 0);
  if (!valid) {
    if (newGen)
      Notice(C, kNotDone, 2);
    else
      ModuleInformation(C, node);
    return ParameterTail(C, C.P1);
  }
  const TCmdVekraA& entry = (*menu)[static_cast<std::size_t>(C.P1)];
  std::int32_t q = entry.cmdNumber;
  C.Label = entry.GetcmdLabel();
  C.HasLabel = true;
  if (!InReadSet(q)) {
    if (q == 31) {
      C.Send = false;
      if (!WriteServerConnParams(C.DevId, C.User, C.Link, &C.DM, false, nullptr, false)) Notice(C, kNotDone, 2);
      return;
    }
    if (q == 51) {
      C.Send = false;
      Notice(C, xGetDeviceInfo(C.DM, C.DevId, 0), 6);
      return;
    }
    if (newGen && (q == 60 || q == 61 || q == 63)) return KeyOperation(C, q);
    C.EvText = Format("#%d (%s)", q, C.Label);
    if (!newGen && !ChannelOverConnServer(C)) return;
    return ParameterTail(C, q);
  }
  if (q == 21 || q == 22) {
    C.EventCode = q == 21 ? 399 : 369;
    C.EvText = "С ресурса обновления";
  } else {
    C.EventCode = 202;
    C.EvText = C.Label;
  }
  if (q == 8) q = 7;
  if (q == 13) {
    if (!GroupKeyIsWhole(C)) {
      C.Send = false;
      return;
    }
  } else if (C.HasText) {
    C.EvText += " " + C.Text;
  }
  if (!newGen && !ChannelOverConnServer(C)) return;
  ParameterTail(C, q);
}

void WriteParameter(TCommand& C) {
  C.Params = Format("PN=%d;PV=%d;PF=%d", C.P1, C.P2, C.P3);
  C.EventCode = 161;
  C.EvText = Format("#%d=%d", C.P1, C.P2);
  if (C.P3 > 0) C.EvText += " для всей платы";
  TKrnConfigTreeNodeRec2 panel{};
  if (NodeOf(C, ForerunnerId(C, 157), panel)) {
    C.DevId = panel.id;
    C.CustId = panel.cust_id;
  }
  WriteEvent(C, C.CustId);
}

void AskParameterValue(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  C.Params = Format("PN=%d;", C.P1);
  C.CustId = Node.cust_id;
  C.EvText = Node.objType == 162 && (Node.ObjSubtype == 16 || Node.ObjSubtype == 17)
                 ? KrnLoopSubtypeToStr(Node.ObjSubtype)
                 : Format("Тип %d:%d", Node.objType, static_cast<std::int32_t>(Node.ObjSubtype));
  C.EventCode = 160;
  WriteEvent(C, C.CustId);
}

void SendDevLogDates(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  C.Send = false;
  if (!isVekraA(Node.objType, Node.ObjSubtype)) return;
  C.EventCode = 449;
  WriteEvent(C, C.CustId);
  std::string xml;
  HW_GetDevLogDates(Node.LUID, xml);
  SendStrDataToClientByLink("<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?><DEVID>" +
                                std::to_string(C.DevId) + "</DEVID>" + xml,
                            kDevLogDatesCode, C.Link);
}

void SwitchDeviceLog(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  if (!isVekraA(Node.objType, Node.ObjSubtype)) {
    C.Send = false;
    return;
  }
  C.Params = std::to_string(C.P1);
  C.CustId = Node.cust_id;
}

void PauseNetwork(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  C.Send = false;
  if (!isVekraA(Node.objType, Node.ObjSubtype)) return;
  TVersion required;
  required.Init(2, 20, 97);
  if (!HDeviceVersionInfo::Check(required, Node.ObjInfo.GetHWVersion())) {
    Notice("Vekra",
           Format("Команда не поддерживается!. Необходима версия прошивки не ниже %s!",
                  Format("%d.%d(%d)", 2, 20, 97)),
           C.DevId, 2);
    return;
  }
  C.Params = std::to_string(C.P1);
  C.Send = true;
}

void PasswordCommand(TCommand& C, const TKrnConfigTreeNodeRec2& Node) {
  static constexpr std::int32_t kEvents[] = {222, 221, 220};
  C.EventCode = 202;
  C.EvText = KrnEventCodeToStr(kEvents[C.CmdCode - 90]);
  // The password goes to the panel only, never into the event.
  if (C.CmdCode == 92 && C.HasText) C.Params = C.Text;
  WriteEvent(C, CardOrNone(Node));
}

void ReadServerConfig(TCommand& C) {
  C.Params = C.P1 != 0 ? "#" + std::to_string(C.P1) + ":" : "@" + std::to_string(C.P2) + ":";
}

void WriteServerConfig(TCommand& C) {
  if (C.Length < kTextAt) {
    C.Send = false;
    return;
  }
  if (C.P1 == -1) {
    C.Send = false;
    std::vector<TCSParamsRec> list;
    if (!ReadCSParamsJson(C.Text, list) ||
        !WriteServerConnParams(C.DevId, C.User, C.Link, &C.DM, true, &list, false))
      Notice(C.Text, kNotDone, C.DevId, 2);
 return;
  }
  C.Params = "#" + std::to_string(C.P1) + ":" + C.Text;
  // "host:port": the port is at most five characters and ends at the slot's terminating zero.
  const std::size_t colon = C.Text.find(':');
  const std::string host = C.Text.substr(0, colon);
  std::string port = colon == std::string::npos ? std::string() : C.Text.substr(colon + 1, 5);
  port = port.substr(0, port.find('\0'));
  TKrnConfigTreeNodeRec2 node{};
  const std::string source = NodeOf(C, C.DevId, node) ? CommandSource(C.DevId) : "Unknown device?";
  Notice(source, KrnServerParamsText(C.P1, 5, host, port), C.DevId, 1);
}

void OtherCommand(TCommand& C, const TKrnConfigTreeNodeRec2& Node, bool HaveNode) {
  if (C.EventCode < 1) {
    C.EventCode = 519;
    C.EvText = KrnGetCmdName(C.CmdCode);
  }
  std::int32_t card = HaveNode ? CardOrNone(Node) : -1;
  std::int32_t on = C.DevId;
  // Module commands of a panel that is no Vekra panel are logged on the panel above.
  TKrnConfigTreeNodeRec2 parent{};
  if (HaveNode && C.CmdCode >= 128 && C.CmdCode <= 132) {
    if (isVekraA3(Node.objType, Node.ObjSubtype)) {
      C.CustId = Node.cust_id;
    } else if (NodeOf(C, Node.parID, parent)) {
      on = parent.id;
      card = CardOrNone(parent);
      C.CustId = parent.cust_id;
    }
  }
  C.DM.xLogEvent(on, C.User, C.EventCode, -1, kOperatorClass, card, -1, C.EvText);
}

// Where the command goes when it was not answered here.
void SendToBuilder(TCommand& C) {
  TKrnConfigTreeNodeRec2 node{};
  if (NodeOf(C, C.DevId, node) && IsDevWithoutSpecialProtocol(node.objType, node.ObjSubtype) &&
      node.ObjInfo.TrelxUse)
    C.Cache.UpdateTrelxComDev(C.DevId, -1, -1, kThr, 512, -1, -1);
  std::uint32_t word = static_cast<std::uint32_t>(C.CmdCode) | C.Flags;
  if (C.HasLabel) word |= kLabelled;
  KrnBuildAndRunCommand(C.CustId, C.DevId, static_cast<std::int32_t>(word), C.DM, 0, 0, 0, 0, C.Params, true,
                        C.Link, {}, C.HasLabel ? &C.Label : nullptr);
}

void Dispatch(TCommand& C) {
  TKrnConfigTreeNodeRec2 node{};
  const bool haveNode = NodeOf(C, C.DevId, node);
  const std::int32_t code = C.CmdCode;
  // The codes below decide by the node: without it nothing goes out.
  const bool byNode = code == 8 || code == 48 || code == 49 || code == 53 || (code >= 86 && code <= 92);
  if (byNode && !haveNode) {
    C.Send = false;
    return;
  }
  switch (code) {
    case 8: return AskVersion(C, node);
    case 48: return ReadParameter(C);
    case 49: return WriteParameter(C);
    case 53: return AskParameterValue(C, node);
    case 86: return SendDevLogDates(C, node);
    case 87:
    case 88: return SwitchDeviceLog(C, node);
    case 89: return PauseNetwork(C, node);
    case 90:
    case 91:
    case 92: return PasswordCommand(C, node);
    case 94: return ReadServerConfig(C);
    case 95: return WriteServerConfig(C);
    default: return OtherCommand(C, node, haveNode);
  }
}

}  // namespace

bool WorkSendCommandByDevId(const std::uint8_t* Buffer, std::int32_t Length, std::uint64_t link,
                            std::int32_t OperId, TDM_44* DM, const std::string& Info) {
  return KrnGuarded("krn_Hw.WorkSendCommandByDevId", false, [&] {
    TkrnObjCh* cache = kc.load();
    if (Buffer == nullptr || DM == nullptr || cache == nullptr) return false;
    TCommand c{*DM, *cache, link, OperId, Info, std::min(std::max(Length, 0), kMaxBody)};
    ReadRequest(Buffer, c);
    if (c.DevId < 1) return false;
    Dispatch(c);
    if (!c.Send || c.DevId <= 0) return true;
    SendToBuilder(c);
    return false;
  });
}

}  // namespace qardoa::krn
