#include "kernel/transport/request_changes.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/connection_server_ops.h"
#include "kernel/hardware/controller_loading.h"
#include "kernel/hardware/controller_services.h"
#include "kernel/hardware/device_command_by_id.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/reports/timer_tasks.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_sends.h"
#include "kernel/transport/update_handler.h"
#include "kernel/types/link_registry.h"
#include "kernel/vehicles/profile_scheme_operations.h"

namespace qardoa::krn {

namespace {

std::int32_t ReqInt(const std::string& Xml, const char* Tag, std::int32_t Default = -1) {
  return GetValueFromXML(Xml, Tag, Default);
}

void PutInt(std::vector<std::uint8_t>& Buf, std::size_t At, std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  for (std::size_t i = 0; i < 4; ++i) Buf[At + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace

bool BuildDeviceCommand(const std::string& Xml, std::vector<std::uint8_t>& Buffer, std::int32_t& Length) {
  Buffer.assign(kDeviceCommandSize, 0);
  static const char* const kFields[] = {"ID", "CMD", "TEC", "PAR1", "PAR2", "PAR3"};
  for (std::size_t i = 0; i < 6; ++i) PutInt(Buffer, i * 4, ReqInt(Xml, kFields[i]));
  Length = 24;
  const std::string par4 = GetValueFromXML(Xml, "PAR4");
  if (par4.empty()) return true;
  std::string bytes;
  TryStrToCodepage(par4, bytes, false);
  if (bytes.size() > kDeviceCommandSize - 28) return false;
  PutInt(Buffer, 24, static_cast<std::int32_t>(bytes.size()));
  std::memcpy(Buffer.data() + 28, bytes.data(), bytes.size());
  Length = static_cast<std::int32_t>(bytes.size() + 28);
  return true;
}

void ApplyParamsChange(TChangeMsg& M) {
  if (M.DM != nullptr) M.DM->xUpdateParams(M.Text);
}

void ApplyProfileChange(TChangeMsg& M) {
  std::int32_t id = 0;
  for (const std::string& piece : CutAtId(M.Text)) {
    if (!PieceId(piece, id)) continue;
    if (M.DM != nullptr) xActionProfile(*M.DM, id, M.actCode, true);
    SendXmlDataToClientsByOperator2("<ChangeProfile/>", id);
    TLinkInfo* web = nullptr;
    if (GetLinkInfoByAppType(18, web) < 0 || M.DM == nullptr) continue;
    TKrnMemoryStream ms;
    ms.Bytes.resize(8);
    std::memcpy(ms.Bytes.data(), &M.actCode, 4);
    std::memcpy(ms.Bytes.data() + 4, &id, 4);
    ms.Position = ms.Bytes.size();
    GetMpoWebUserList(*M.DM, ms, 18, id);
    ms.Position = 0;
    SendMSDataToClientsByAcCode2(ms, 24590, "<USERPROFILECHANGE/>", 18);
  }
}

namespace {

// The next number of Tag taken out of Text; Default for an absent or non-numeric one.
std::int32_t TakeIntOr(std::string& Text, const char* Tag, std::int32_t Default, bool& Found) {
  std::string value;
  Found = TakeItem(Text, Tag, value) && !TrimBlanks(value).empty();
  std::int32_t v = Default;
  if (Found && !TryStrToInt32(TrimBlanks(value), v)) v = Default;
  return v;
}

}  // namespace

void ApplyScriptChange(TChangeMsg& M) {
  TkrnObjCh* cache = kc.load();
  std::string work = M.Text;
  std::string list;
  bool fetched = false;
  std::int32_t id = 0;
  switch (M.actCode) {
    case 2: {
      bool found = false;
      for (;;) {
        const std::int32_t obj = TakeIntOr(work, "ID_OBJ", -1, found);
        if (!found) break;
        // The pair's script is taken even for a bad object, so later pairs stay paired.
        const std::int32_t script = TakeIntOr(work, "ID_SCRIPT", -1, found);
        if (obj < 0 || cache == nullptr) continue;
        if (script < 1)
          cache->Scripts_DeleteScriptLink(script, obj);
        else
          cache->Scripts_AddScriptLink(script, obj);
      }
      return;
    }
    case 4:
    case 8: {
      M.H.lst.clear();
      if (!TryGetTagIntValue(work, "ID", id) || M.DM == nullptr) break;
      if (!M.DM->xGetAllStrValuesTemplateFunc2List("select SCRIPT,Name from SCRIPTS where ID_SCRIPT=" +
                                                       std::to_string(id),
                                                   M.H.lst, "xGetAllStrValuesTemplateFunc2List",
                                                   "DoUpdateQardoObject") ||
          M.H.lst.empty())
        break;
      const std::string name = M.H.lst.size() >= 2 ? M.H.lst[1] : std::string();
      const std::string text = M.H.lst[0];
      if (!text.empty() && cache != nullptr) cache->Scripts_AddScript(id, text, name);
      ssGetAllScripts(*M.DM, list);
      fetched = true;
      break;
    }
    case 6:
      if (!TryGetTagIntValue(work, "ID", id)) break;
      if (cache != nullptr) cache->Scripts_DeleteScript(id);
      if (M.DM != nullptr) {
        ssGetAllScripts(*M.DM, list);
        fetched = true;
      }
      break;
    default:
      break;
  }
  if (!fetched || list.empty()) return;
  std::string bytes;
  if (!TryStrToCodepage(list, bytes, false)) return;
  SendMSDataToClientsByAcCodes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               static_cast<std::int32_t>(bytes.size()), 1607, "<ENDSCRIPTS/>", TAppCodeSet{4, 24, 25},
                               true);
}

void ApplyTaskChange(TChangeMsg& M) {
  TTimerTasksEventHandler* tasks = KrnTimerTasks.load();
  if (tasks == nullptr) return;
  if (M.actCode == 15) {
    const std::int32_t id = ReqInt(M.Text, "ID", 0);
    const TDateTime exp = StrToDateTimeKrn(TrimBlanks(GetValueFromXML(M.Text, "DT_EXP")));
    if (id > 0) tasks->AddManualRunTask(id, M.link, exp);
    return;
  }
  const std::int32_t change = M.actCode == 4 ? 0 : M.actCode == 6 ? 2 : 1;
  std::vector<TTimerTaskChange> changes;
  std::string work = M.Text;
  std::string value;
  while (TakeItem(work, "ID", value)) {
    if (TrimBlanks(value).empty()) break;
    std::int32_t id = 0;
    if (!TryStrToInt32(TrimBlanks(value), id)) id = 0;
    if (id > 0) changes.push_back({id, change});
  }
  if (!changes.empty()) tasks->UpdateTimerTasksInList(changes);
}

void ApplySchemesChange(TChangeMsg& M) {
  if (M.DM != nullptr) SendSchemes(*M.DM, 0, "", 0);
}

namespace {

void InitController(TChangeMsg& M) {
  const std::int32_t id = ReqInt(M.Text, "ID");
  if (id < 0) return;
  const bool sent = InitQardoSKD(id, M.DM);
  const std::string answer = M.Text + "<info>" +
                             (sent ? "успешно выполнена" : "не удалось отправить команды для инициализации на контроллер") +
                             "</info>";
  if (M.link == 0) return;
  std::string bytes;
  TryStrToCodepage(answer, bytes, false);
  SendBufferDataToClientByLink2(bytes.data(), static_cast<std::int32_t>(bytes.size()), 888, M.link);
}

void LoadController(TChangeMsg& M) {
  const std::int32_t id = ReqInt(M.Text, "ID");
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  const std::string thr = M.H.NameThr();
  PKrnConfigTreeNodeRec2 controller = cache->Get_ForerunnerByType(id, 164, thr);
  for (const std::int32_t sub : {7, 10, 14})
    if (controller == nullptr) controller = cache->Get_ForerunnerByTypeSubtype(id, 159, sub, thr);
  if (controller != nullptr && controller->id > 0) LoadControllerStep1(controller->id, id, M.link, M.DM, -1);
}

void SendDeviceCommand(TChangeMsg& M) {
  std::vector<std::uint8_t> buffer;
  std::int32_t length = 0;
  if (!BuildDeviceCommand(M.Text, buffer, length)) {
    KrnLogError("TKrnUpdateHandler.DoUpdateQardoObject", "PAR4 длиннее буфера команды, команда не отправлена");
    return;
  }
  WorkSendCommandByDevId(buffer.data(), length, M.link, -1, M.DM, "");
}

struct TServiceRequest {
  std::int32_t objCode;
  bool (*Routine)(std::int32_t, std::int32_t, std::uint64_t, std::int32_t, const std::string&, TDM_44*);
  std::int32_t Code;
};

bool StartVersionJob(std::int32_t Id, std::int32_t Mode, std::uint64_t Link, std::int32_t Code,
                     const std::string& User, TDM_44* DM) {
  GetVersion_Controller(Id, Mode, Link, Code, User, DM);
  return true;
}

const TServiceRequest kServiceRequests[] = {
    {31, StartVersionJob, 853}, {32, GetInit_Controller, 848}, {33, GetTest_Controller, 849},
    {35, GetTest_Controller, 850},    {36, GetTest_Controller, 851}, {37, GetTest_Controller, 866},
    {38, GetTest_Controller, 867},    {39, GetTest_Controller, 868}, {40, GetTest_Controller, 869},
    {41, GetInit_Controller, 858},    {42, GetInit_Controller, 859},
};

}  // namespace

void ApplyControllerRequest(TChangeMsg& M) {
  const std::int32_t kind = M.objCode;
  switch (kind) {
    case 26: InitController(M); return;
    case 27: LoadController(M); return;
    case 28: GetStatusControllerSKD(ReqInt(M.Text, "ID"), M.DM); return;
    case 29:
      LoadControllerStep1(ReqInt(M.Text, "ID"), ReqInt(M.Text, "CMD"), ReqInt(M.Text, "NUM"), ReqInt(M.Text, "LEN"),
                          ReqInt(M.Text, "NVAL"), M.DM);
      return;
    case 30: {
      const std::int32_t cmd = ReqInt(M.Text, "CMD");
      if (cmd >= 170 && cmd <= 174) {
        CS_ExecCommand(ReqInt(M.Text, "ID"), cmd, ReqInt(M.Text, "PAR3"), GetValueFromXML(M.Text, "PAR4"), M.DM);
        return;
      }
      SendDeviceCommand(M);
      return;
    }
    case 34: GetClear_Controller(ReqInt(M.Text, "ID"), M.link, M.DM); return;
    case 43:
    case 44:
    case 45:
    case 46: Load_TypeNaprLPP(ReqInt(M.Text, "ID"), M.link, kind - 11, M.DM); return;
    case 49:
    case 50: SendDeviceCommand(M); return;
    default: break;
  }
  for (const TServiceRequest& r : kServiceRequests)
    if (r.objCode == kind)
      r.Routine(ReqInt(M.Text, "ID"), ReqInt(M.Text, "PLEN", 64), M.link, r.Code, GetAddUserInfo(M.link), M.DM);
}

}  // namespace qardoa::krn
