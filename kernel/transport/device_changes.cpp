#include "kernel/transport/device_changes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/feeds/dictionary_entries.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/hardware/hardware_shutdown.h"
#include "kernel/hardware/request_builders.h"
#include "kernel/links/outside_links.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/access_uploads.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/client_notices.h"
#include "kernel/transport/update_handler.h"
#include "kernel/vehicles/object_removal.h"
#include "kernel/vehicles/profile_scheme_operations.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kWorkstationCodes[] = {4, 24, 25, 29, 30};

// A node as the cache holds it now.
struct TNodeCopy {
  bool Known = false;
  TKrnConfigTreeNodeRec2 Node{};
};

TNodeCopy CopyNode(const TChangeMsg& M, std::int32_t Id) {
  TNodeCopy c;
  if (TkrnObjCh* cache = kc.load()) c.Known = cache->Get_ObjectById2(Id, &c.Node, M.H.NameThr());
  return c;
}

bool IsReader(std::int32_t Type, std::int32_t Subtype) { return Type == 157 && (Subtype == 719 || Subtype == 722); }

void SearchReader(const TChangeMsg& M, std::int32_t Id) { SearchKeysAutoloadDevices(M.DM, -1, -1, -1, -1, Id, 0, 0); }
void SearchZone(const TChangeMsg& M, std::int32_t Id) { SearchKeysAutoloadDevices(M.DM, -1, -1, -1, -1, 0, 0, Id); }
void SearchLevel(const TChangeMsg& M, std::int32_t Id) { SearchKeysAutoloadDevices(M.DM, -1, -1, -1, -1, 0, Id, 0); }

// The key auto-load search an object of this kind calls for.
void FollowUp(const TChangeMsg& M, std::int32_t Type, std::int32_t Subtype, std::int32_t Id) {
  if (IsReader(Type, Subtype))
    SearchReader(M, Id);
  else if (Type == 221)
    SearchZone(M, Id);
  else if (Type == 222)
    SearchLevel(M, Id);
}

std::int32_t Reload(TChangeMsg& M, const std::string& Text, bool Modify, const std::string& Tag) {
  if (M.DM == nullptr) return -1;
  return M.DM->xObjectModifyOrAdd(Text, Modify, Tag, false);
}

void NeedsReinit(TChangeMsg& M, std::int32_t Id, const TKrnConfigTreeNodeRec2& Before) {
  if (M.H.CanUpdateHWById(Id, Before)) M.Result = Id;
}

// Several devices: the branch that covers them all.
void NeedsReinitOfMany(TChangeMsg& M, std::int32_t Id, const TKrnConfigTreeNodeRec2& Before) {
  if (M.H.CanUpdateHWById(Id, Before)) M.Result = FindCommonHWBranch(M.Result, Id);
}

// The trimmed ID of the text; a compressed list replaces the text when it has none.
std::string TakeIdText(TChangeMsg& M) {
  std::string id(TrimBlanks(GetValueFromXML(M.Text, "ID")));
  if (!id.empty()) return id;
  if (TakeCompressedList(M)) id = std::string(TrimBlanks(GetValueFromXML(M.Text, "ID")));
  return id;
}

// Items of a bind or mass add: OBJ elements, or a compressed list of them, or else the
// text's "</ID>" pieces with a numeric id.
std::vector<std::string> ObjectItems(TChangeMsg& M) {
  std::vector<std::string> items;
  if (!XMLNodeAssigned(M.Text, "OBJ")) TakeCompressedList(M);
  std::string item;
  if (XMLNodeAssigned(M.Text, "OBJ")) {
    while (TakeItem(M.Text, "OBJ", item)) items.push_back(item);
    return items;
  }
  std::int32_t id = 0;
  for (const std::string& piece : CutAtId(M.Text))
    if (PieceId(piece, id)) items.push_back(piece);
  return items;
}

// What add and modify know of the object: its node before the change, else after the
// reload, else its dictionary label.
struct TAddedObject {
  TNodeCopy Before;
  bool FoundAfter = false;
  bool FromDict = false;
  std::int32_t Type = 0;
  std::int32_t Subtype = 0;
  std::string Label;
  std::int32_t DictNcn = 0;
  std::int32_t NewId = -1;
};

TAddedObject AddOrModify(TChangeMsg& M, bool Modify, const std::string& Tag) {
  TAddedObject a;
  const std::string idText = TakeIdText(M);
  if (!idText.empty()) {
    a.Before = CopyNode(M, StrToIntOrThrow(idText));
    if (a.Before.Known) {
      a.Type = a.Before.Node.objType;
      a.Subtype = a.Before.Node.ObjSubtype;
      a.Label = a.Before.Node.GetLABEL_();
    }
  }
  a.NewId = Reload(M, M.Text, Modify, Tag);
  if (!a.Before.Known && a.NewId >= 0) {
    const TNodeCopy after = CopyNode(M, a.NewId);
    if (after.Known) {
      a.FoundAfter = true;
      a.Type = after.Node.objType;
      a.Subtype = after.Node.ObjSubtype;
      a.Label = after.Node.GetLABEL_();
    } else if (M.DM != nullptr) {
      const std::int32_t type = xGetLabelFromLabelsById(*M.DM, a.NewId, a.DictNcn, a.Label);
      a.FromDict = type >= 0;
      if (a.FromDict) a.Type = type;
    }
  }
  return a;
}

void DeviceBind(TChangeMsg& M) {
  for (const std::string& item : ObjectItems(M)) {
    const std::int32_t id = Reload(M, item, false, "crrXMLDEV_LINK");
    M.H.UpdateLog("Привязали устройство", id);
    DbChangeEvent(M, id, "Привязка");
  }
}

void DeviceAdd(TChangeMsg& M) {
  const TAddedObject a = AddOrModify(M, false, "crrXMLDEV_ADD");
  M.H.UpdateLog("Добавили устройство", a.NewId);
  DbChangeEvent(M, a.NewId, "Добавлено устройство");
  NeedsReinit(M, a.NewId, a.Before.Node);
  if (a.Type == 360) {
    if (M.DM == nullptr) return;
    if (a.Before.Known)
      xAddLabelsLabel(*M.DM, 360, a.Label, a.NewId, a.Before.Node.ObjSubtype, false, false);
    else if (a.FromDict)
      xAddLabelsLabel(*M.DM, 360, a.Label, a.NewId, a.DictNcn, false, true);
    return;
  }
  if (IsReader(a.Type, a.Subtype))
    SearchReader(M, a.NewId);
  else if (a.Before.Known && a.Type == 221)
    SearchZone(M, a.NewId);
  else if (a.Before.Known && a.Type == 222)
    SearchLevel(M, a.NewId);
}

void DeviceModify(TChangeMsg& M) {
  KrnLogInfo("Изменили устройство :" + M.Text);
  const TAddedObject a = AddOrModify(M, true, "crrXMLDEV_MODIFY");
  M.H.UpdateLog("Изменили устройство", a.NewId);
  if ((M.mode & 1) == 0) DbChangeEvent(M, a.NewId, "Изменены параметры");
  NeedsReinit(M, a.NewId, a.Before.Node);
  if (a.Type == 360) {
    if (M.DM == nullptr) return;
    if (a.Before.Known)
      xUpdateLabelsLabel(*M.DM, a.NewId, 360, a.Label, false, -1, "");
    else if (a.FoundAfter)
      xAddLabelsLabel(*M.DM, 360, a.Label, a.NewId, a.Subtype, false, false);
    else if (a.FromDict)
      xAddLabelsLabel(*M.DM, 360, a.Label, a.NewId, a.DictNcn, false, true);
    return;
  }
  FollowUp(M, a.Type, a.Subtype, a.NewId);
}

void DeviceDelete(TChangeMsg& M) {
  const std::string idText = TakeIdText(M);
  if (idText.empty()) return;
  const std::int32_t id = StrToIntOrThrow(idText);
  const TNodeCopy c = CopyNode(M, id);
  const std::int32_t type = c.Known ? c.Node.objType : 0;
  const std::int32_t kind = type > 199 ? 2 : 1;
  FollowUp(M, type, c.Node.ObjSubtype, id);
  NeedsReinit(M, id, c.Node);
  KillDeviceBranch(id, M.DM);
  DbChangeEvent(M, id, "Удалено");
  if (M.DM != nullptr) xDeleteLabels_AnyDicts(*M.DM, id, type, kind, false);
}

void DeviceMassAdd(TChangeMsg& M) {
  for (const std::string& item : ObjectItems(M)) {
    const std::int32_t id = Reload(M, item, false, "crrXMLDEV_MASSADD");
    const TNodeCopy c = CopyNode(M, id);
    if (c.Known) FollowUp(M, c.Node.objType, c.Node.ObjSubtype, id);
    M.H.UpdateLog("Добавили устройство", id);
    DbChangeEvent(M, id, "Добавлено устройство");
    NeedsReinitOfMany(M, id, c.Node);
  }
}

void DeviceMassDelete(TChangeMsg& M) {
  if (!XMLNodeAssigned(M.Text, "ID")) TakeCompressedList(M);
  std::string value;
  while (TakeItem(M.Text, "ID", value)) {
    const std::int32_t id = StrToIntOrThrow(value);
    const TNodeCopy c = CopyNode(M, id);
    if (c.Known) FollowUp(M, c.Node.objType, c.Node.ObjSubtype, id);
    NeedsReinit(M, id, c.Node);
    KillDeviceBranch(id, M.DM);
    delObjectFromKC(id, M.H.NameThr(), c.Known && c.Node.objType > 199 ? 2 : 1);
    DbChangeEvent(M, id, "Удалено");
  }
}

// Ids of a mass modify, up to the first that is no number.
std::vector<std::int32_t> ModifiedIds(TChangeMsg& M) {
  std::vector<std::int32_t> ids;
  if (!XMLNodeAssigned(M.Text, "OBJ")) TakeCompressedList(M);
  const bool objects = XMLNodeAssigned(M.Text, "OBJ");
  std::string value;
  while (TakeItem(M.Text, objects ? "OBJ" : "ID", value)) {
    std::int32_t id = 0;
    if (!TryStrToInt32(TrimBlanks(objects ? GetValueFromXML(value, "ID") : value), id)) break;
    ids.push_back(id);
  }
  return ids;
}

void DeviceMassModify(TChangeMsg& M) {
  const std::int32_t app = GetValueFromXML(M.Text, "IDAPP", -1);
  const std::int32_t oper = GetValueFromXML(M.Text, "IDOPER", -1);
  for (const std::int32_t objId : ModifiedIds(M)) {
    const std::int32_t id =
        Reload(M, Format("<ID>%d</ID><IDAPP>%d</IDAPP><IDOPER>%d</IDOPER>", objId, app, oper), false,
               "crrXMLDEV_MASSMODIFY");
    const TNodeCopy c = CopyNode(M, id);
    M.H.UpdateLog("Изменили устройство", id);
    if (c.Known) FollowUp(M, c.Node.objType, c.Node.ObjSubtype, id);
    DbChangeEvent(M, id, "Изменены параметры");
    NeedsReinitOfMany(M, id, c.Node);
  }
}

}  // namespace

void ApplyReinitRequest(TChangeMsg& M) {
  std::int32_t id = 0;
  if (!TryStrToInt32(TrimBlanks(GetValueFromXML(M.Text, "ID")), id)) return;
  const TNodeCopy c = CopyNode(M, id);
  if (!c.Known) return;
  M.Result = id;
  M.H.UpdateLog("Переинициализация устройства", id);
  std::int32_t cust = -1;
  if (TkrnObjCh* cache = kc.load()) cust = cache->Get_CustIdByObjId(id);
  KrnQueueLogEvent(id, KrnAppObjId.load(), 587, -1, 0x41000, cust, -1, "Переинициализация устройства", 0, 0);
}

void ApplyDeviceChange(TChangeMsg& M) {
  switch (M.actCode) {
    case 3: DeviceBind(M); break;
    case 4: DeviceAdd(M); break;
    case 5: DeviceMassAdd(M); break;
    case 6: DeviceDelete(M); break;
    case 7: DeviceMassDelete(M); break;
    case 8: DeviceModify(M); break;
    case 9: DeviceMassModify(M); break;
    default: break;
  }
}

void ApplyLabelChange(TChangeMsg& M) {
  const std::int32_t id = GetValueFromXML(M.Text, "ID", -1);
  if (id <= 0) return;
  if (M.actCode == 6)
    delObjectFromKC(id, M.H.NameThr(), 2);
  else if (M.DM != nullptr)
    xUpdateLabelsLabelFromDb(*M.DM, id, false);
}

void ApplyLinkChange(TChangeMsg& M) {
  TkrnObjCh* cache = kc.load();
  std::vector<std::int32_t> objects;
  std::int32_t linkId = 0;
  for (const std::string& piece : CutAtId(M.Text)) {
    if (!PieceId(piece, linkId)) continue;
    if (M.actCode == 5) {
      M.H.UpdateLog("Добавляем запись в таблицу связей", linkId);
      if (M.DM != nullptr) M.DM->xUpdateObjLinkRec(linkId, "TKrnUpdateHandler.Execute");
    } else {
      M.H.UpdateLog("Удаляем запись из таблицы связей", linkId);
    }
    std::optional<TLinksTableRec> link = cache != nullptr ? cache->GetLinks_GetLinkInfoById(linkId) : std::nullopt;
    const bool camera = link && link->CATEGORY == 5 && link->type_ == 1;
    std::optional<std::int32_t> object;
    if (link) object = link->objId;
    if (camera && link->parID != -1) {
      const std::optional<TLinksTableRec> owner = cache->GetLinks_GetLinkInfoById(link->objId);
      object = owner ? std::optional<std::int32_t>(owner->objId) : std::nullopt;
    }
    if (M.actCode == 7) {
      if (M.DM != nullptr) M.DM->xDelInfoCamInCacheCust(linkId, "");
      if (cache != nullptr)
        cache->Links_DeleteLinkInfo2(linkId, M.DM != nullptr ? M.DM->fOwnerThreadName : M.H.NameThr(),
                                     "DoUpdateQardoObject");
      for (const std::int32_t code : kWorkstationCodes) sendNotice2ClientsByAcCode(10, 7, M.Text, code);
    }
    if (object && std::find(objects.begin(), objects.end(), *object) == objects.end()) {
      objects.push_back(*object);
      if (camera) WardexNotyDevicesModify("KrnUpdateHandler", {*object});
    }
  }
  if (objects.empty() || cache == nullptr) return;
  std::string xml = "<UPDATE_CNT_CHN_CONN>";
  for (const std::int32_t obj : objects)
    xml += Format("<OBJINFO><OBJID>%d</OBJID><CNT_CHN_CONN>%d</CNT_CHN_CONN></OBJINFO>", obj,
                  cache->TrelxConTable().GetCountChnTrelxConTable(obj, true, ""));
  xml += "</UPDATE_CNT_CHN_CONN>";
  for (const std::int32_t code : kWorkstationCodes) SendXmlDataToClientsByAcCode2(xml, code);
}

void ApplyRangeChange(TChangeMsg& M) {
  std::vector<std::string> pieces = CutAtId(M.Text);
  if (pieces.empty() && TakeCompressedList(M)) pieces = CutAtId(M.Text);
  TkrnObjCh* cache = kc.load();
  std::int32_t rangeId = 0;
  for (const std::string& piece : pieces) {
    if (!PieceId(piece, rangeId)) continue;
    std::int32_t root = -1;
    switch (M.actCode) {
      case 5:
      case 9:
        M.H.UpdateLog(M.actCode == 5 ? "Добавляем запись в таблицу диапазонов" : "Обновляем запись в таблице диапазонов",
                      rangeId);
        if (M.DM != nullptr) M.DM->xUpdateRangeRec(rangeId, root, "TKrnUpdateHandler.Execute");
        break;
      case 7: {
        M.H.UpdateLog("Удаляем запись из таблицы диапазонов", rangeId);
        if (cache != nullptr) cache->Ranges_DeleteRange(rangeId);
        std::string bytes;
        TryStrToCodepage(Format("<ID>%d</ID>", rangeId), bytes, false);
        SendBufferDataToClients2(bytes.data(), static_cast<std::int32_t>(bytes.size()), 777);
        break;
      }
      default:
        break;
    }
    if (root <= 0) continue;
    const TNodeCopy c = CopyNode(M, root);
    if (c.Known && c.Node.objType == 159 && c.Node.ObjSubtype == 16) Init_i_Morvik(root, M.DM);
  }
}

void ApplyAccessZoneChange(TChangeMsg& M) {
  if (M.actCode == 6) {
    const std::string idText = TakeIdText(M);
    if (idText.empty()) return;
    const std::int32_t id = StrToIntOrThrow(idText);
    const TNodeCopy c = CopyNode(M, id);
    NeedsReinit(M, id, c.Node);
    if (id > 0) SearchZone(M, id);
    KillDeviceBranch(id, M.DM);
    delObjectFromKC(id, M.H.NameThr(), 18);
    DbChangeEvent(M, id, "Удалена зона доступа");
    return;
  }
  TakeIdText(M);
  const std::int32_t id = StrToIntOrThrow(GetValueFromXML(M.Text, "ID"));
  const TNodeCopy before = CopyNode(M, id);
  if (id > 0) SearchZone(M, id);
  const std::int32_t newId = Reload(M, M.Text, false, "crrXMLDEV_ADD");
  if (newId > 0) SearchZone(M, newId);
  const bool add = M.actCode == 4;
  M.H.UpdateLog(add ? "Добавили AccessZone" : "Изменили AccessZone", newId);
  DbChangeEvent(M, newId, add ? "Добавлена зона доступа" : "Изменены параметры зоны доступа");
  NeedsReinit(M, newId, before.Node);
}

void ApplyAccessLevelChange(TChangeMsg& M) {
  const std::int32_t id = StrToIntOrThrow(GetValueFromXML(M.Text, "ID"));
  if (id > 0) SearchLevel(M, id);
  if (M.actCode == 6) {
    if (M.DM != nullptr) M.DM->xObjectDelete(M.Text, -1);
    M.H.UpdateLog("Удалили AccessLevel", id);
    DbChangeEvent(M, id, "Удалён уровень доступа");
    return;
  }
  const std::int32_t newId = Reload(M, M.Text, false, "");
  if (newId > 0) SearchLevel(M, newId);
  const bool add = M.actCode == 4;
  M.H.UpdateLog(add ? "Добавили AccessLevel" : "Изменили AccessLevel", newId);
  DbChangeEvent(M, newId, add ? "Добавлен уровень доступа" : "Изменены параметры уровня доступа");
}

}  // namespace qardoa::krn
