#include "kernel/feeds/dictionary_entries.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/catalogue_numbers.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/vehicles/blob_queries.h"
#include "kernel/vehicles/object_removal.h"

namespace qardoa::krn {

namespace {

constexpr const char* kNewDictEntryId = "SELECT GEN_ID(OBJ_GEN,1)  FROM RDB$DATABASE";
constexpr std::int32_t kDictEntryChanged = -8;
constexpr std::int32_t kDictEntryDeleted = -7;

using TDictParams = std::vector<std::pair<std::string, TFbValue>>;

bool IsDictExecutorType(std::int32_t Type) { return Type == kDictCrews || Type == kDictResponseOrganisations; }

void AnnounceDictChange(const std::string& Xml) {
  const auto env = FeedEnvironment();
  if (env->Sender.SendXmlDataToClients2) env->Sender.SendXmlDataToClients2(Xml);
}

void BindDictParams(TKrnQuery& Q, const std::string& Sql, const TDictParams& Params) {
  Q.SetSQL(Sql);
  for (const auto& [name, value] : Params) Q.SetParam(name, value);
}

// One statement in a transaction of its own on xSTAQuery; false when it did not run.
bool ExecDictOwn(TDM_44& DM, const std::string& Sql, const TDictParams& Params, const std::string& Caller) {
  bool ok = false;
  try {
    if (DM.StartTransaction(DM.xSTAQuery)) {
      BindDictParams(DM.xSTAQuery, Sql, Params);
      ok = DM.Exec_SQL(DM.xSTAQuery, "", true);
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xExecSQL)(" + Sql + ")  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + Caller);
    ok = false;
  }
  if (ok) {
    ok = DM.CommitTransaction(DM.xSTAQuery);
  } else {
    DM.RollbackTransaction(DM.xSTAQuery);
  }
  return ok;
}

// One statement on Q inside the caller's open transaction.
bool ExecDictOn(TDM_44& DM, TKrnQuery& Q, const std::string& Sql, const TDictParams& Params) {
  BindDictParams(Q, Sql, Params);
  return DM.Exec_SQL(Q, "", true);
}

const std::string kInsertObjectsDictEntry =
    "insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE, CUST_ID, ZONE_ID) "
    "values (:ID, 0, 0, :LABEL, :NCNTYPE, :NCN, 1, -1, -1)";
const std::string kInsertLabelsDictEntry =
    "insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) "
    "values (:ID, 0, 0, :LABEL, :NCNTYPE, :NCN, 1)";

TDictParams DictEntryParams(std::int32_t Id, const std::string& Label_, std::int32_t Type, std::int32_t Ncn) {
  return {{"ID", Id}, {"LABEL", Label_}, {"NCNTYPE", Type}, {"NCN", Ncn}};
}

std::string AddLabel2ObjXml(std::int32_t Id, const std::string& Label_, std::int32_t Type) {
  return "<AddLabel2Obj><id>" + std::to_string(Id) + "</id><label>" + Label_ + "</label><ncntype>" +
         std::to_string(Type) + "</ncntype></AddLabel2Obj>";
}

std::string AddLabel2LabelsXml(std::int32_t Id, const std::string& Label_, std::int32_t Type, std::int32_t Ncn) {
  return "<AddLabel2Labels><id>" + std::to_string(Id) + "</id><label>" + Label_ + "</label><ncntype>" +
         std::to_string(Type) + "</ncntype><ncn>" + std::to_string(Ncn) + "</ncn><isactive>1</isactive></AddLabel2Labels>";
}

// The cache node of a LABELS entry; false when there is no cache or it refused the node.
bool AddDictLabelsNode(TDM_44& DM, std::int32_t Id, std::int32_t Type, std::int32_t Ncn, const std::string& Label_) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  node->id = Id;
  node->parID = 0;
  node->objType = Type;
  node->ObjSubtype = static_cast<std::int16_t>(Ncn);
  node->LA = Ncn;
  node->isActive = 1;
  node->SetLABEL_(Label_);
  node->IsDeleted = false;
  return cache->AddObject(*node, DM.fOwnerThreadName);
}

// Reads the entry's extended data into its cached node from Document (the stored one
// when empty).
void ReadDictEntryExtInfo(TDM_44& DM, std::int32_t Id, std::string Document, const std::string& Caller) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return;
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  if (!cache->Get_ObjectById2(Id, node.get(), DM.fOwnerThreadName) && Id != kDictEmergencyServiceId) return;
  if (node->id != Id) return;
  if (Document.empty())
    Document = DM.xGetStringValueTemplateFunc("select DATA from OBJECTS_PROPERTIES where ID=" + std::to_string(Id),
                                              Caller, Caller);
  DM.xGetObjectExtInfo(Document, *node, Caller, false);
  cache->AddObject(*node, DM.fOwnerThreadName);
}

std::string DictExecutorProperties(std::int32_t Type, const std::string& Label_) {
  std::string doc = R"(<?xml version="1.0" encoding="Windows-1251" standalone="yes"?><PARAMS><NAME>)" + Label_ +
                    "</NAME>";
  if (Type == kDictCrews)
    doc += "<PHONE_NUMBER></PHONE_NUMBER><ID_GPRS></ID_GPRS><SEND_ON_CALL>0</SEND_ON_CALL>";
  else
    doc += "<LOGIN_ID></LOGIN_ID><PHONE_NUMBER></PHONE_NUMBER>";
  return doc + "</PARAMS>";
}

std::int32_t AddObjectsDictEntry(TDM_44& DM, TKrnQuery* qSel, TKrnQuery* qIns, std::int32_t NCNType,
                          const std::string& Label_) {
  const std::int32_t id = static_cast<std::int32_t>(
      qSel != nullptr ? DM.xGetIntValueTemplateFuncWithExistingQuery(*qSel, kNewDictEntryId, "xAddLabelReturnId",
                                                                     "TDM_44.xAddLabelReturnId")
                      : DM.xGetIntValueTemplateFunc(kNewDictEntryId, "xAddLabelReturnId", "TDM_44.xAddLabelReturnId"));
  if (id <= 0) return -1;
  const std::int32_t ncn = qSel != nullptr ? xGetCatNextNumber(DM, *qSel, NCNType) : xGetCatNextNumber(DM, NCNType);
  const TDictParams params = DictEntryParams(id, Label_, NCNType, ncn);
  const bool written = qIns != nullptr ? ExecDictOn(DM, *qIns, kInsertObjectsDictEntry, params)
                                       : ExecDictOwn(DM, kInsertObjectsDictEntry, params, "TDM_44.xAddLabelReturnId");
  if (!written) return -1;
  AnnounceDictChange(AddLabel2ObjXml(id, Label_, NCNType));
  return id;
}

}  // namespace

std::int32_t xAddLabelReturnId(TDM_44& DM, std::int32_t NCNType, const std::string& Label_) {
  try {
    return AddObjectsDictEntry(DM, nullptr, nullptr, NCNType, Label_);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabelReturnId"), E.what());
    return -1;
  }
}

std::int32_t xAddLabelReturnId(TDM_44& DM, TKrnQuery& qSel, TKrnQuery& qIns, std::int32_t NCNType,
                               const std::string& Label_) {
  try {
    return AddObjectsDictEntry(DM, &qSel, &qIns, NCNType, Label_);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabelReturnId"), E.what());
    return -1;
  }
}

bool xAddLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_) {
  try {
    AddObjectsDictEntry(DM, nullptr, nullptr, NCNType, Label_);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabel"), E.what());
    return false;
  }
}

bool xUpdateLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, const std::string& Label_) {
  try {
    if (ExecDictOwn(DM, "update OBJECTS set LABEL = :LABEL where ID = :ID", {{"LABEL", Label_}, {"ID", Id}},
                "TDM_44.xUpdateLabel"))
      AnnounceDictChange("<UpdLabel2Obj><id>" + std::to_string(Id) + "</id><ncntype>" + std::to_string(NCNType) +
               "</ncntype><label>" + Label_ + "</label></UpdLabel2Obj>");
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xUpdateLabel"), E.what());
    return false;
  }
}

bool xAddLabelsLabel(TDM_44& DM, std::int32_t NCNType, const std::string& Label_, std::int32_t Id, std::int32_t Ncn,
                     bool UpdateFromDB, bool AddInCache) {
  try {
    std::int32_t id = Id;
    if (UpdateFromDB)
      id = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(kNewDictEntryId, "xAddLabelsLabel", "TDM_44.xAddLabelsLabel"));
    if (id <= 0) return false;
    const std::int32_t ncn = UpdateFromDB ? xGetCatNextNumberLabels(DM, NCNType) : Ncn;
    bool ok = true;
    if (UpdateFromDB) ok = ExecDictOwn(DM, kInsertLabelsDictEntry, DictEntryParams(id, Label_, NCNType, ncn), "TDM_44.xAddLabelsLabel");
    if (!ok) return false;
    if (AddInCache) ok = AddDictLabelsNode(DM, id, NCNType, ncn, Label_);
    AnnounceDictChange(AddLabel2LabelsXml(id, Label_, NCNType, ncn));
    PushObjConfUpdateReq(id, kDictEntryChanged);
    if (UpdateFromDB && IsDictExecutorType(NCNType)) {
      if (TKrnCacheReactexec* execs = KrnCacheReactexec(); execs != nullptr) {
        std::int16_t active = 1;
        std::string name = Label_;
        auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
        if (TkrnObjCh* cache = kc.load(); cache != nullptr && cache->Get_ObjectById2(id, node.get(), DM.fOwnerThreadName)) {
          active = node->isActive;
          name = node->GetLABEL_();
        }
        execs->Add(static_cast<std::uint16_t>(NCNType), id, active, name);
      }
      const std::string doc = DictExecutorProperties(NCNType, Label_);
      InsertUpdateBlobQuery(DM, &DM.xSTAQuery,
                            "update or insert into OBJECTS_PROPERTIES (ID, DATA) values (" + std::to_string(id) +
                                ", :DATA) matching (ID)",
                            "DATA", doc, true, "xAddLabelsLabel");
      ReadDictEntryExtInfo(DM, id, doc, "xAddLabelsLabel");
    } else if (!UpdateFromDB) {
      TkrnObjCh* cache = kc.load();
      auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
      if (cache != nullptr && cache->Get_ObjectById2(id, node.get(), DM.fOwnerThreadName) &&
          node->objType == kDictResponseOrganisations)
        ReadDictEntryExtInfo(DM, id, "", "xAddLabelsLabel");
    }
    return ok;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabelsLabel"), E.what());
    return false;
  }
}

std::int32_t xAddLabelsLabelReturnId(TDM_44& DM, TKrnQuery& qSel, TKrnQuery& qIns, std::int32_t NCNType,
                                     const std::string& Label_) {
  std::int32_t result = -1;
  try {
    const std::int32_t id = DM.xGetIntValueTemplateFuncWithExistingQuery(qSel, kNewDictEntryId, "xAddLabelsLabelReturnId",
                                                                          "TDM_44.xAddLabelsLabelReturnId");
    if (id <= 0) return -1;
    const std::int32_t ncn = xGetCatNextNumberLabels(DM, qSel, NCNType);
    if (!ExecDictOn(DM, qIns, kInsertLabelsDictEntry, DictEntryParams(id, Label_, NCNType, ncn))) return -1;
    result = id;
    if (AddDictLabelsNode(DM, id, NCNType, ncn, Label_)) {
      AnnounceDictChange(AddLabel2LabelsXml(id, Label_, NCNType, ncn));
      PushObjConfUpdateReq(id, kDictEntryChanged);
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabelsLabelReturnId"), E.what());
  }
  return result;
}

std::int32_t xAddLabelsLabelReturnId(TDM_44& DM, std::int32_t NCNType, const std::string& Label_,
                                     std::int32_t LabId, std::int32_t Ncn) {
  std::int32_t result = -1;
  try {
    std::int32_t id = LabId;
    if (id == 0)
      id = static_cast<std::int32_t>(
          DM.xGetIntValueTemplateFunc(kNewDictEntryId, "xAddLabelsLabelReturnId", "TDM_44.xAddLabelsLabelReturnId"));
    if (id <= 0 && id != kDictEmergencyServiceId) return -1;
    const std::int32_t ncn = Ncn < 0 ? xGetCatNextNumberLabels(DM, NCNType) : Ncn;
    if (!ExecDictOwn(DM, kInsertLabelsDictEntry, DictEntryParams(id, Label_, NCNType, ncn), "TDM_44.xAddLabelsLabelReturnId"))
      return -1;
    result = id;
    if (!AddDictLabelsNode(DM, id, NCNType, ncn, Label_)) return result;
    AnnounceDictChange(AddLabel2LabelsXml(id, Label_, NCNType, ncn));
    PushObjConfUpdateReq(id, kDictEntryChanged);
    if (IsDictExecutorType(NCNType) && KrnCacheReactexec() != nullptr && KrnCacheAlarmreact() != nullptr)
      KrnCacheReactexec()->Add(static_cast<std::uint16_t>(NCNType), id, 1, Label_);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xAddLabelsLabelReturnId"), E.what());
  }
  return result;
}

bool xUpdateLabelsLabel(TDM_44& DM, std::int32_t Id, std::int32_t Ncn, const std::string& Label_, bool UpdateFromDB,
                        std::int32_t isActive, const std::string& identBK) {
  try {
    const std::string xml = "<UpdLabel2Labels><id>" + std::to_string(Id) + "</id><ncntype>" + std::to_string(Ncn) +
                            "</ncntype><label>" + Label_ + "</label><isactive>" + (isActive == 0 ? "0" : "1") +
                            "</isactive></UpdLabel2Labels>";
    bool ok = true;
    if (UpdateFromDB) {
      if (isActive >= 0)
        ok = ExecDictOwn(DM, "update LABELS set LABEL = :LABEL, ISACTIVE = :ISACTIVE where ID = :ID",
                     {{"LABEL", Label_}, {"ISACTIVE", isActive}, {"ID", Id}}, "TDM_44.xUpdateLabelsLabel");
      else
        ok = ExecDictOwn(DM, "update LABELS set LABEL = :LABEL where ID = :ID", {{"LABEL", Label_}, {"ID", Id}},
                     "TDM_44.xUpdateLabelsLabel");
    }
    if (!ok) return false;
    TkrnObjCh* cache = kc.load();
    std::int32_t nodeType = -1;
    const bool cached = cache != nullptr && cache->EditObject(Id, [&](TKrnObjNode& Node) {
      nodeType = Node.objType;
      if (!UpdateFromDB) return;
      Node.SetLABEL_(Label_);
      if (isActive >= 0) Node.isActive = static_cast<std::int16_t>(isActive);
    });
    if (cached) {
      PushObjConfUpdateReq(Id, kDictEntryChanged);
      if (IsDictExecutorType(nodeType)) {
        if (TKrnCacheReactexec* execs = KrnCacheReactexec(); execs != nullptr) {
          execs->UpdateName(Id, Label_);
          execs->UpdateIsActive(Id, static_cast<std::int16_t>(isActive));
          if (nodeType == kDictCrews) execs->UpdateYxolIdent(Id, identBK);
        }
        ReadDictEntryExtInfo(DM, Id, "", "xUpdateLabelsLabel");
      }
    }
    AnnounceDictChange(xml);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xUpdateLabelsLabel"), E.what());
    return false;
  }
}

bool xSwapToLabels(TDM_44& DM, std::int32_t aTypeDict, std::int32_t Id1, std::int32_t Id2) {
  TKrnQuery& q = DM.xSTAQuery;
  bool done = false;
  std::int32_t ncn1 = 0;
  std::int32_t ncn2 = 0;
  try {
    if (!DM.StartTransaction(q)) return false;
    // The number of an entry of the type in Table; false without such a row.
    auto readNcn = [&](const char* Table, std::int32_t Id, std::int32_t& Ncn) {
      DM.Exec_Query(q, Format("select NCN from %s where ID = %d and NCNTYPE = %d", Table, Id, aTypeDict), true, false);
      if (q.Eof()) return false;
      Ncn = q.Field(0).IsNull() ? 0 : q.Field(0).AsInteger();
      return true;
    };
    const char* table = "OBJECTS";
    if (!readNcn(table, Id1, ncn1)) {
      table = "LABELS";
      if (!readNcn(table, Id1, ncn1)) throw Exception("Не смогли получить ncn1 для замены");
    }
    if (!readNcn(table, Id2, ncn2)) throw Exception("Не смогли получить ncn2 для замены");
    if (!DM.Exec_SQL(q, Format("update %s set NCN = %d where ID = %d", table, ncn2, Id1), true) ||
        !DM.Exec_SQL(q, Format("update %s set NCN = %d where ID = %d", table, ncn1, Id2), true))
      throw Exception("Не смогли заменить ncn");
    done = DM.CommitTransaction(q);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xSwapToLabels"), E.what());
  }
  if (!done) {
    DM.RollbackTransaction(q);
    return false;
  }
  if (TkrnObjCh* cache = kc.load(); cache != nullptr) {
    cache->EditObject(Id1, [&](TKrnObjNode& Node) { Node.LA = ncn2; });
    cache->EditObject(Id2, [&](TKrnObjNode& Node) { Node.LA = ncn1; });
  }
  AnnounceDictChange(Format("<SwapToLabels><ncntype>%d</ncntype><id1>%d</id1><ncn1>%d</ncn1><id2>%d</id2><ncn2>%d</ncn2></SwapToLabels>",
                  aTypeDict, Id1, ncn2, Id2, ncn1));
  PushObjConfUpdateReq(Id1, kDictEntryChanged);
  PushObjConfUpdateReq(Id2, kDictEntryChanged);
  return true;
}

bool xDeleteLabels_AnyDicts(TDM_44& DM, std::int32_t aId, std::int32_t aTypeDict, std::int32_t aTypeObject,
                            bool UpdateFromDB) {
  if (aTypeObject == 1) return xDeleteLabel(DM, aId, aTypeDict, UpdateFromDB);
  if (aTypeObject == 2) return xDeleteLabelsLabel(DM, aId, aTypeDict, UpdateFromDB);
  KrnLogError("TDM_44.xDeleteLabels_AnyDicts", "aTypeObject = " + std::to_string(aTypeObject));
  return false;
}

bool xDeleteLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, bool FromDB) {
  try {
    if (FromDB && !ExecDictOwn(DM, "delete from OBJECTS where ID = :ID", {{"ID", Id}}, "TDM_44.xDeleteLabel")) return false;
    delObjectFromKC(Id, DM.fOwnerThreadName, 1);
    AnnounceDictChange(Format("<DelLabel2Obj><id>%d</id><ncntype>%d</ncntype></DelLabel2Obj>", Id, NCNType));
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xDeleteLabel"), E.what());
    return false;
  }
}

bool xDeleteLabelsLabel(TDM_44& DM, std::int32_t Id, std::int32_t NCNType, bool FromDB) {
  try {
    if (FromDB && !ExecDictOwn(DM, "delete from LABELS where ID = :ID", {{"ID", Id}}, "TDM_44.xDeleteLabelsLabel"))
      return false;
    delObjectFromKC(Id, DM.fOwnerThreadName, 2);
    AnnounceDictChange("<DelLabel2Labels><id>" + std::to_string(Id) + "</id><ncntype>" + std::to_string(NCNType) +
             "</ncntype></DelLabel2Labels>");
    PushObjConfUpdateReq(Id, kDictEntryDeleted);
    TKrnCacheAlarmreact* alarms = KrnCacheAlarmreact();
    if (!IsDictExecutorType(NCNType) || alarms == nullptr) return true;
    // The cache answers {alarm, card, device}; the action needs {alarm, executor, type}.
    T3I64A found;
    alarms->GetAllAlarmByExecId(Id, found);
    T3I64A list;
    for (const T3Int64Rec& a : found) list.push_back({a.I0, Id, NCNType});
    if (!list.empty()) {
      if (NCNType == kDictResponseOrganisations)
        MassSetActionReact(DM, {1015}, list, -KrnAppObjId.load(), "Удалена при удалении организации реагирования");
      else
        MassSetActionReact(DM, {769}, list, -KrnAppObjId.load(), "Удалена при удалении ГЗ");
    }
    if (TKrnCacheReactexec* execs = KrnCacheReactexec(); execs != nullptr) {
      const bool wasThere = execs->ContainsExec(Id);
      bool hadState = false;
      execs->Del(Id, hadState);
      if (wasThere) KrnQueueQuery(Format("select * from ACT_DOBSTATE_REACT_GZ(0, %d, '')", Id));
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xDeleteLabelsLabel"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
