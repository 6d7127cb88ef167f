#include "kernel/requests/object_dictionary_requests.h"

#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/crew_operations.h"
#include "kernel/dbops/dictionary_documents.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/feeds/label_lists_and_plans.h"
#include "kernel/feeds/request_feed_operations.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/this_computer.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/request_body.h"
#include "kernel/requests/request_server_support.h"
#include "kernel/requests/workstation_request_bodies.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/trackers/obj_params_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/link_sends.h"
#include "kernel/types/corra_codes.h"
#include "kernel/vehicles/request_misc_operations.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kObjectCountReply = 258;
constexpr std::int16_t kObjectsData = 259;
constexpr std::int16_t kObjectsData2 = 266;
constexpr std::int32_t kMobileWorkstation = 12;
constexpr std::int32_t kCrewKind = 280;
constexpr std::int32_t kCrewNameEvent = 2019;
constexpr std::int16_t kCrewChangeNotice = 24624;
constexpr std::int32_t kMobileWebClient = 18;
constexpr std::int32_t kGpsStatesParam = 19;
constexpr const char* kObjectTableNotice =
    "<LASTERRINFO><ActionName>Запрос всей таблицы конфигурации</ActionName><ResultInfo>Недостаточно памяти для "
    "выполнения операции в ядре!</ResultInfo><AfterShowAction>HALT</AfterShowAction></LASTERRINFO>";


// Runs a case with the module of the handler under the guard of its request name.
void WithModule(TRequestContext& Ctx, void (*Body)(TRequestContext&, TDM_44&)) {
  try {
    if (TDM_44* dm = Ctx.Handler.Module()) Body(Ctx, *dm);
  } catch (const std::exception& E) {
    KrnLogError(" --> ServerMessageHandler." + CorraCodeName(Ctx.msg.kod), E.what());
  }
}

void SendObjectLabels(TRequestContext& Ctx, TDM_44& DM, std::int32_t Kind) {
  std::string stream;
  xSendObjLabelsByNCNType(DM, RequesterLink(Ctx), Kind, &stream, false);
}

// The whole table from the shared buffer; the caller holds its lock.
void SendWholeTable(TRequestContext& Ctx, TkrnObjCh& Objects) {
  std::uint8_t* buffer = nullptr;
  std::int32_t size = 0;
  if (!Objects.SaveAllObj2Buf(buffer, size)) {
    if (!KrnOutOfMemory.load()) return;
    KrnLogInfo(Ctx.Handler.NameThr() + " -> Запрос всей таблицы конфигурации не выполнен - недостаточно памяти!!!");
    std::string memory;
    GetMemoryInfo(memory);
    KrnLogInfo(memory);
    SendXmlDataToClientByLink(kObjectTableNotice, RequesterLink(Ctx), false);
    return;
  }
  if (buffer == nullptr || size <= 0) return;
  if (Ctx.li.appType == kMobileWorkstation)
    SendBinDataToClientByLink(buffer, kObjectsData2, RequesterLink(Ctx), size, true);
  else
    SendBufMSDataToClientByLink(buffer, size, kObjectsData, RequesterLink(Ctx), "<ObjEnd/>", true);
}

void ObjectTable(TRequestContext& Ctx) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr || !BodyHolds(Ctx, 4)) return;
  Ctx.Handler.tms2.Bytes.clear();
  Ctx.Handler.tms2.Position = 0;
  TSyncMREW* lock = PreparedHalvekDataTMREWS();
  std::optional<SyncWriteGuard> guard;
  if (lock != nullptr) guard.emplace(*lock);
  const std::int32_t filter = BodyInt32(Ctx, 0);
  TCorraNetMessage& reply = Ctx.Handler.LRHR;
  const std::int32_t count = objects->GetObjCount();
  reply.kod = kObjectCountReply;
  reply.len = 4;
  std::memcpy(reply.buffer, &count, 4);
  if (Ctx.Handler.SendReply(reply, 10) <= 0) return;
  if (filter != -1) {
    for (const std::int32_t id : objects->Get_ObjectsIdsByType(filter, Ctx.Handler.NameThr())) {
      const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectById(id, Ctx.Handler.NameThr());
      if (node == nullptr) continue;
      const std::int64_t states = Get_ParamValue(id, kGpsStatesParam);
      if (states != -1) node->ObjInfo.GPSDATA.STATES = states;
    }
    return;
  }
  SendWholeTable(Ctx, *objects);
}

// "<ID>id</ID><LABEL>label</LABEL>" for each object of the list that exists.
std::string ObjectItems(TkrnObjCh& Objects, const Tabc& Ids, const std::string& NameThr) {
  std::string items;
  for (const std::int32_t id : Ids) {
    const PKrnConfigTreeNodeRec2 node = Objects.Get_ObjectById(id, NameThr);
    if (node == nullptr) continue;
    items += "<ID>" + std::to_string(id) + "</ID><LABEL>" + XMLEscapeAngles(node->GetLABEL_()) + "</LABEL>";
  }
  return items;
}

void ReadersList(TRequestContext& Ctx, TDM_44&) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  const std::string name = Ctx.Handler.NameThr();
  Tabc readers;
  for (const std::int32_t id : objects->Get_ObjectsIdsByTypeSubTypes(159, {6, 15}, name)) {
    const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectById(id, name);
    if (node != nullptr && node->ObjInfo.SKDControllerSettings.IsReader) readers.push_back(id);
  }
  SendXmlDataToClientByLink("<CONTROLLERS>" + ObjectItems(*objects, readers, name) + "</CONTROLLERS>", RequesterLink(Ctx),
                            false);
}

void NetReaders(TRequestContext& Ctx, TDM_44&) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return;
  const std::string name = Ctx.Handler.NameThr();
  Tabc readers;
  for (const std::int32_t id : objects->Get_ObjectsIdsByTypeSubType(159, 7, name)) {
    const PKrnConfigTreeNodeRec2 node = objects->Get_ObjectById(id, name);
    if (node != nullptr && node->ObjInfo.BsConnectType == 23) readers.push_back(id);
  }
  SendXmlDataToClientByLink("<NETREADERS>" + ObjectItems(*objects, readers, name) + "</NETREADERS>", RequesterLink(Ctx),
                            false);
}

// A count at Offset and its ids; none (logged) when the count overruns the body.
bool ReadIdList(TRequestContext& Ctx, std::int32_t Offset, std::vector<std::int32_t>& Ids) {
  std::string error;
  if (ParseCountedIds(BodyBytes(Ctx), static_cast<std::size_t>(Offset), Ids, error)) return true;
  RefuseBody(Ctx, error);
  return false;
}

void DeleteLabels(TRequestContext& Ctx, TDM_44& DM, std::int32_t ObjectKind) {
  if (!BodyHolds(Ctx, 4)) return;
  const std::int32_t kind = BodyInt32(Ctx, 0);
  std::vector<std::int32_t> ids;
  if (!ReadIdList(Ctx, 4, ids)) return;
  for (const std::int32_t id : ids)
    if (id > 0) xDeleteLabels_AnyDicts(DM, id, kind, ObjectKind, true);
}

void DictProperties(TRequestContext& Ctx, TDM_44& DM) {
  if (!BodyHolds(Ctx, 8)) return;
  const std::int32_t id = BodyInt32(Ctx, 0);
  const std::int32_t kind = BodyInt32(Ctx, 4);
  const std::string xml = BodyTail(Ctx, 8);
  xUpdatePropertiesForDict(DM, id, xml, true);
  const std::string name = GetValueFromXML(xml, "NAME");
  const std::int32_t active = GetValueFromXML(xml, "ISACTIVE", -1);
  const std::string gprsId = kind == kCrewKind ? GetValueFromXML(xml, "ID_GPRS") : std::string();
  xUpdateLabelsLabel(DM, id, kind, name, true, active, gprsId);
  if (kind != kCrewKind) return;
  const std::int32_t car = xGetCarIdByGzId(DM, id);
  DM.xLogEvent(car, Ctx.Handler.US_op_id, kCrewNameEvent, -1, 0, -1, -1, name);
  const std::int32_t notice[2] = {kind, car};
  SendBufferDataToClientsByAcCode2(notice, sizeof(notice), kCrewChangeNotice, kMobileWebClient);
  SendGZData(DM, id, car);
  if (gprsId.empty()) return;
  TkrnObjCh* objects = kc.load();
  const PKrnConfigTreeNodeRec2 unit = objects == nullptr ? nullptr : objects->Get_ObjectByGPSID(gprsId);
  if (unit == nullptr) return;
  xSetCarParam(DM, 0, unit->id,
               "<ID>" + std::to_string(unit->id) + "</ID><CarId>" + XMLEscapeAngles(gprsId) + "</CarId><CALLGRP>" +
                   XMLEscapeAngles(name) + "</CALLGRP>");
}

}  // namespace

bool IsObjectLabelKind(std::int32_t Kind) noexcept { return (Kind >= 150 && Kind <= 183) || Kind == 240; }

bool AllSubtypesAsked(std::int32_t Subtype) noexcept { return Subtype < 1 || Subtype > 65534; }

void ServeGetObjectsByNcnQuery(TRequestContext& Ctx) { ObjectTable(Ctx); }

void ServeGetTecCodes(TRequestContext& Ctx) {
  if (TDM_44* dm = Ctx.Handler.Module())
    SendTextAsMSData(260, RequesterLink(Ctx), xGetXmlTecList(*dm), "<ENDTECCODES/>", &Ctx.Handler.tms);
}

void ServeGetDepartmentsList(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { SendObjectLabels(C, DM, 201); });
}
void ServeGetJobsList(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { SendObjectLabels(C, DM, 202); });
}
void ServeGetLevels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { SendObjectLabels(C, DM, 222); });
}
void ServeGetPassTypes(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { SendObjectLabels(C, DM, 203); });
}
void ServeGetOtherLabel(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    std::string stream;
    xSendOtherFieldsNames(DM, RequesterLink(C), &stream, false);
  });
}

void ServeAddLabel2Objects(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xAddLabel(DM, BodyInt32(C, 0), BodyTail(C, 4));
  });
}

void ServeUpdLabel2Objects(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 8)) xUpdateLabel(DM, BodyInt32(C, 0), BodyInt32(C, 4), BodyTail(C, 8));
  });
}

void ServeDelLabel2Objects(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { DeleteLabels(C, DM, 1); });
}

void ServeGetLabelsByNCNType(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (!BodyHolds(C, 4)) return;
    const std::int32_t kind = BodyInt32(C, 0);
    std::string stream;
    if (!IsObjectLabelKind(kind)) {
      xSendLabelLabelsByNCNType(DM, RequesterLink(C), kind, &stream);
      return;
    }
    if (!BodyHolds(C, 8)) return;
    const std::int32_t subtype = BodyInt32(C, 4);
    if (AllSubtypesAsked(subtype))
      xSendObjLabelsByNCNType(DM, RequesterLink(C), kind, &stream, false);
    else
      xSendObjLabelsByNCNTypeSubtype(DM, RequesterLink(C), kind, subtype, &stream, false);
  });
}

void ServeAddLabel2Labels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 4)) xAddLabelsLabel(DM, BodyInt32(C, 0), BodyTail(C, 4), -1, -1, true, true);
  });
}

void ServeUpdLabel2Labels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 8)) xUpdateLabelsLabel(DM, BodyInt32(C, 0), BodyInt32(C, 4), BodyTail(C, 8), true, -1, "");
  });
}

void ServeDelLabel2Labels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) { DeleteLabels(C, DM, 2); });
}

void ServeSwapTwoLabels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (BodyHolds(C, 12)) xSwapToLabels(DM, BodyInt32(C, 8), BodyInt32(C, 0), BodyInt32(C, 4));
  });
}

void ServeGetSkdControllersReaders(TRequestContext& Ctx) { WithModule(Ctx, &ReadersList); }
void ServeUpdateDictProperties(TRequestContext& Ctx) { WithModule(Ctx, &DictProperties); }
void ServeGetNetReader(TRequestContext& Ctx) { WithModule(Ctx, &NetReaders); }

void ServeReplaceLabels(TRequestContext& Ctx) {
  WithModule(Ctx, [](TRequestContext& C, TDM_44& DM) {
    if (!BodyHolds(C, 8)) return;
    const std::int32_t kind = BodyInt32(C, 0);
    const std::int32_t replacement = BodyInt32(C, 4);
    std::vector<std::int32_t> ids;
    if (!ReadIdList(C, 8, ids)) return;
    std::vector<std::int32_t> list;
    for (const std::int32_t id : ids)
      if (id > 0) list.push_back(id);
    if (!list.empty()) xReplaceLabels(DM, kind, replacement, list, RequesterLink(C));
  });
}

std::span<const TRequestCaseRow> ObjectDictionaryCases() {
  static constexpr std::array<TRequestCaseRow, 19> rows{{
      {257, &ServeGetObjectsByNcnQuery},
      {260, &ServeGetTecCodes},
      {261, &ServeGetDepartmentsList},
      {262, &ServeGetJobsList},
      {263, &ServeGetOtherLabel},
      {264, &ServeGetLevels},
      {272, &ServeGetPassTypes},
      {273, &ServeAddLabel2Objects},
      {274, &ServeUpdLabel2Objects},
      {275, &ServeDelLabel2Objects},
      {276, &ServeGetLabelsByNCNType},
      {278, &ServeAddLabel2Labels},
      {279, &ServeUpdLabel2Labels},
      {280, &ServeDelLabel2Labels},
      {281, &ServeSwapTwoLabels},
      {288, &ServeGetSkdControllersReaders},
      {289, &ServeUpdateDictProperties},
      {290, &ServeGetNetReader},
      {291, &ServeReplaceLabels},
  }};
  return rows;
}

}  // namespace qardoa::krn
