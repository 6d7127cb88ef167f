// The reload of one object after a client changed it, and its removal after a deletion:
// the row read again into the object cache, what depends on it refreshed, the clients told
// and its card reloaded.
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "kernel/core/car_list_stat.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/object_row.h"
#include "kernel/dbops/label_operations.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/buffer_broadcast.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/obj_conf_updates.h"
#include "kernel/types/code_predicates.h"
#include "kernel/vehicles/object_removal.h"
#include "kernel/webclient/wardex_notices.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kObjectMassModifyCode = 776;  // crrXMLDEV_MASSMODIFY
constexpr std::int16_t kObjectDeletedCode = 769;
constexpr std::int32_t kTestModeTimerCode = 32;
constexpr std::int16_t kActiveBit = 0x1;
constexpr std::int16_t kTestModeBit = 0x20;
constexpr std::uint32_t kChangeEventClass = 0x40000;
constexpr std::uint32_t kOperatorChangeEventClass = 0x40040000;
// Card id told to the clients for a card-less node without a card.
constexpr std::int32_t kCardlessCustCode = -8;

const char* const kObjectRowSql =
    "select objects.*, objects_states.*, objects_properties.data from (objects left outer join "
    "objects_properties on (objects_properties.id = objects.id)) left outer join objects_states on "
    "(objects_states.id = objects.id) where objects.id=:ID order by objects.id";

// The object id of a change notice: decimal, blanks around it ignored.
std::int32_t NoticeObjectId(const std::string& Text) {
  std::int32_t id = 0;
  if (!TryStrToInt32(TrimBlanks(Text), id)) throw EConvertError(Format("'%s' is not a valid integer value", Text));
  return id;
}

bool IsPropertyType(std::int32_t Type) {
  switch (Type) {
    case 136: case 137: case 138: case 152: case 154: case 155: case 156: case 157: case 159: case 164:
    case 168: case 169: case 170: case 171: case 175: case 176: case 177: case 178: case 179: case 180:
    case 184: case 190: case 209: case 221:
      return true;
    default:
      return false;
  }
}

bool IsCardlessType(std::int32_t Type) {
  switch (Type) {
    case 240: case 245: case 260: case 261: case 262: case 263: case 269: case 272: case 273: case 278:
    case 280: case 286: case 360: case 400:
      return true;
    default:
      return false;
  }
}

// One run of xObjectModifyOrAdd on the module's read-only query.
class TObjectReload {
 public:
  TObjectReload(TDM_44& Dm, TkrnObjCh& Cache, std::int32_t Id, const std::string& PreviosFunction)
      : fDm(Dm), fCache(Cache), fId(Id), fCaller(PreviosFunction + "xObjectModifyOrAdd") {}

  void Run(std::int32_t Oper, std::int32_t App, std::int32_t UpdXml, bool InstantUpd) {
    TakeCachedNode();
    if (!fDm.StartTransaction(fDm.xROQuery)) return;
    if (!ReadRow()) return;
    if (IsPropertyKind()) ReadPropertyDocument(true);
    if (IsDevWithInfoRequest(fWork.objType, fWork.ObjSubtype)) ReadRomValues();
    if (fWork.objType == 297 || (fWork.objType == 201 && UpdXml == 1)) ReadPropertyDocument(false);
    if (!fCache.AddObject(fWork, fDm.fOwnerThreadName)) return;
    // The memory values go into the stored node, whose layout the cache writes them in.
    for (const TRomValue& v : fRomValues) fCache.SetObjectRomField(fId, v.Field, v.Value, v.Offset, v.Dt);
    TKrnConfigTreeNodeRec2 node;
    if (!fCache.Get_ObjectById2(fId, &node, fDm.fOwnerThreadName)) {
      KrnLogError(fDm.thrname + ".xObjectModifyOrAdd(Объект отсутствует в кэше) ", "");
      return;
    }
    if (node.objType == 169 && !RefreshVehicle(node)) return;
    RefreshAccessTables(node.objType);
    if (fStateReset) fDm.xUpdateDeviceState(fId, node.State, -1, -1);
    fDm.CommitTransaction(fDm.xROQuery);
    if (fPhoneChanged) fCache.RefreshTrelx_Tables(fId);
    TellClients(node, InstantUpd);
    if (node.cust_id > 0) fDm.xCustModifyOrAdd(node.cust_id, "xObjectModifyOrAdd", false, false);
    LogActivationChange(node, Oper, App);
  }

 private:
  void TakeCachedNode() {
    fIsNew = !fCache.Get_ObjectById2(fId, &fWork, fDm.fOwnerThreadName);
    if (fIsNew) {
      fWork = TKrnConfigTreeNodeRec2{};
      fWork.id = fId;
    }
    fOldType = fWork.objType;
    fOldSubtype = fWork.ObjSubtype;
    fOldLA = fWork.LA;
    fOldActive = fWork.isActive;
  }

  bool ReadRow() {
    TKrnQuery& q = fDm.xROQuery;
    q.SetSQL(kObjectRowSql);
    q.SetParam("ID", TFbValue(fId));
    fDm.Exec_Query(q, "", true, true);
    if (q.Eof()) {
      KrnLogError("Трэд(" + fDm.thrname + ") Функция(TDM_44.xObjectModifyOrAdd)  Ошибка:",
                  " Не найдена запись в Objects.ID=" + std::to_string(fId));
      return false;
    }
    fSectionNeeded = fIsNew || ObjectRowInt(q, "NCN") != fOldLA;
    ReadObjectRowColumns(q, fWork);
    fWork.LastPmCode = ObjectRowInt(q, "LASTPMCODE");
    fWork.LastPMCodeCount = ObjectRowInt(q, "PMCODEREPEATCOUNT");
    fDocument = q.FieldByName("DATA").AsString();
    if (fWork.objType == 162) {
      const PKrnConfigTreeNodeRec2 parent = fCache.Get_ObjectById(fWork.parID, fDm.fOwnerThreadName);
      fIs411Loop = parent != nullptr && parent->objType == 157 && parent->ObjSubtype == 411;
    }
    return true;
  }

  bool IsPropertyKind() const {
    const std::int32_t type = fWork.objType;
    if (IsPropertyType(type) || fIs411Loop) return true;
    if (type == 162) return IsLoopWithDocument(fWork.ObjSubtype);
    return type == 182 && fWork.ObjSubtype != 1;
  }

  // A node cached before with the same type and subtype whose state the reload keeps.
  bool IsSameKindReload() const {
    if (fIsNew || fOldType != fWork.objType || fOldSubtype != fWork.ObjSubtype) return false;
    return fWork.objType == 162 || (fWork.objType == 182 && fWork.ObjSubtype != 1) || fIs411Loop;
  }

  void ReadPropertyDocument(bool WithStateReset) {
    const std::int32_t type = fWork.objType;
    if (WithStateReset && !IsSameKindReload() &&
        ((type != 157 && type != 169) || IsControllerSubtype(type, fWork.ObjSubtype))) {
      fWork.State = 0;
      fStateReset = true;
    }
    const bool radio = WithStateReset && (IsDevSubtype433(type, fWork.ObjSubtype) ||
                                          IsRadioSubtype169_13(type, fWork.ObjSubtype));
    const bool phonesBefore = BothRadioPhonesSet();
    fDm.xGetObjectExtInfo(fDocument, fWork, fCaller, false);
    if (radio && BothRadioPhonesSet() != phonesBefore) fPhoneChanged = true;
  }

  bool BothRadioPhonesSet() const {
    return !fWork.ObjInfo.GetTrelxPhone().empty() && !fWork.ObjInfo.GetTrelxPhone2().empty();
  }

  void ReadRomValues() {
    fWork.ObjInfo.GPSSensorSettings = {};
    TKrnQuery& q = fDm.xROQuery;
    q.SetSQL("select * from OBJECTS_ROM where ID_OBJECT = :ID");
    q.SetParam("ID", TFbValue(fId));
    fDm.Exec_Query(q, "", true, true);
    for (; !q.Eof(); q.Next()) {
      const TDateTime dt = q.FieldByName("DT").AsDateTime();
      std::int32_t value = 0;
      if (dt <= 0 || !TryStrToInt32(q.FieldByName("DATA").AsString(), value)) continue;
      fRomValues.push_back({static_cast<std::uint16_t>(ObjectRowInt(q, "ID_FIELD")), value,
                            static_cast<std::int16_t>(ObjectRowInt(q, "DT_OFFSET")), dt});
    }
  }

  // The vehicle's port from its serial unit, its last parameters and the day's statistics.
  bool RefreshVehicle(TKrnConfigTreeNodeRec2& Vehicle) {
    const PKrnConfigTreeNodeRec2 base = fCache.Get_ForerunnerByType(fId, 168, fDm.fOwnerThreadName);
    if (base != nullptr) Vehicle.ObjInfo.GPSDATA.IdxLast = base->ObjInfo.GPSBASESettings.comport;
    if (!fDm.StartTransaction(fDm.xROQuery)) return false;
    xGetLastObjParamsFromFiles(fDm, -1, Vehicle, false);
    fCache.AddObject(Vehicle, fDm.fOwnerThreadName);
    SaveCarListStat();
    RefillCarListStat();
    return true;
  }

  void RefreshAccessTables(std::int32_t Type) {
    TkrnTzCache* tz = krnTzCache.load();
    if (tz == nullptr || (Type != 221 && Type != 222)) return;
    TKrnQuery& q = fDm.xROQuery;
    if (Type == 221) {
      tz->DeleteAccZone(fId, -1);
      q.SetSQL("select ID,READERID from ACCESSZONES where ID=:ID");
    } else {
      tz->DeleteAccLevel(fId);
      q.SetSQL("select ID,AZID,TZID from ACCESSLEVELS where ID=:ID");
    }
    q.SetParam("ID", TFbValue(fId));
    fDm.Exec_Query(q, "", true, true);
    for (; !q.Eof(); q.Next()) {
      if (Type == 221)
        tz->UpdateAccZone(fId, ObjectRowInt(q, "READERID"));
      else
        tz->UpdateAccLevel(fId, ObjectRowInt(q, "AZID"), ObjectRowInt(q, "TZID"));
    }
  }

  void TellClients(const TKrnConfigTreeNodeRec2& Node, bool InstantUpd) {
    const std::int32_t card = IsCardlessType(Node.objType) && Node.cust_id < 0 ? kCardlessCustCode : Node.cust_id;
    const std::int32_t ancestor = fSectionNeeded ? fCache.Get_ParentIdWithSections(fId, fDm.fOwnerThreadName) : 0;
    if (InstantUpd) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&Node);
      SendBufMSDataToClients2(std::span<const std::uint8_t>(bytes, sizeof Node), kObjectMassModifyCode,
                              "<crrXMLDEV_MASSMODIFY/>", false);
      std::vector<std::int32_t> changed{fId};
      if (ancestor > 0) changed.push_back(ancestor);
      WardexNotyDevicesModify(fDm.thrname, changed);
      return;
    }
    PushObjConfUpdateReq(fId, card);
    if (ancestor > 0) PushObjConfUpdateReq(ancestor, -1);
  }

  // Activation and test-mode changes of a cached device as events, and the test-mode notice.
  void LogActivationChange(const TKrnConfigTreeNodeRec2& Node, std::int32_t Oper, std::int32_t App) {
    if (fIsNew || Node.objType != 157 || Node.isActive == fOldActive) return;
    const std::int16_t changed = static_cast<std::int16_t>(Node.isActive ^ fOldActive);
    const bool active = (Node.isActive & kActiveBit) != 0;
    if ((changed & kActiveBit) != 0)
      fDm.xLogEvent(fId, KrnAppObjId.load(), active ? 154 : 155, -1, kChangeEventClass, Node.cust_id, -1, "");
    if ((changed & kTestModeBit) == 0) return;
    const bool testMode = (Node.isActive & kTestModeBit) != 0;
    if (active) {
      const bool byOperator = Oper > 0;
      const std::string text = byOperator && App > 0 ? KrnAppCodeToStr(App, true, false) : "";
      fDm.xLogEvent(fId, byOperator ? Oper : KrnAppObjId.load(), testMode ? 213 : 214, -1,
                    byOperator ? kOperatorChangeEventClass : kChangeEventClass, Node.cust_id, -1, text);
    }
    const std::string notice = "<SetStatusModeTest><Status>" + std::string(testMode ? "1" : "0") +
                               "</Status><Id>" + std::to_string(fId) + "</Id></SetStatusModeTest>";
    SendXmlDataToClientsByAcCode2(notice, 20);
    SendXmlDataToClientsByAcCode2(notice, 8);
    if (!testMode) fCache.InfoTimerAction_DeleteRec(fId, kTestModeTimerCode);
  }

  struct TRomValue {
    std::uint16_t Field;
    std::int32_t Value;
    std::int16_t Offset;
    TDateTime Dt;
  };

  TDM_44& fDm;
  TkrnObjCh& fCache;
  const std::int32_t fId;
  const std::string fCaller;
  TKrnConfigTreeNodeRec2 fWork;
  std::string fDocument;
  std::vector<TRomValue> fRomValues;
  bool fIsNew = false;
  std::int32_t fOldType = 0;
  std::int16_t fOldSubtype = 0;
  std::int32_t fOldLA = 0;
  std::int16_t fOldActive = 0;
  bool fSectionNeeded = false;
  bool fIs411Loop = false;
  bool fStateReset = false;
  bool fPhoneChanged = false;
};

}  // namespace

std::int32_t TDM_44::xObjectModifyOrAdd(const std::string& ei, bool, const std::string& PreviosFunction,
                                        bool instantUpd) {
  std::int32_t result = -1;
  try {
    const std::string idText = GetValueFromXML(ei, "ID");
    const std::int32_t oper = GetValueFromXML(ei, "IDOPER", -1);
    const std::int32_t app = GetValueFromXML(ei, "IDAPP", -1);
    const std::int32_t updXml = GetValueFromXML(ei, "UPDXML", 1);
    if (idText.empty()) return -1;
    result = NoticeObjectId(idText);
    if (result <= 0) return result;
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) throw Exception("no object cache");
    TObjectReload(*this, *cache, result, PreviosFunction).Run(oper, app, updXml, instantUpd);
  } catch (const std::exception& E) {
    KrnLogError(thrname + ".xObjectModifyOrAdd(Неправильный ид) ",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return result;
}

std::int32_t TDM_44::xObjectDelete(const std::string& ei, std::int32_t objCode) {
  const std::string idText = GetValueFromXML(ei, "ID");
  if (idText.empty()) return -1;
  try {
    const std::int32_t id = NoticeObjectId(idText);
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 copy;
    const bool cached = cache != nullptr && cache->Get_ObjectById2(id, &copy, fOwnerThreadName);
    if (TkrnTzCache* tz = krnTzCache.load(); cached && tz != nullptr) {
      if (copy.objType == 221) tz->DeleteAccZone(id, -1);
      if (copy.objType == 222) tz->DeleteAccLevel(id);
    }
    delObjectFromKC(id, fOwnerThreadName, objCode);
    // Only a node the kernel held is worth a notice; a zeroed record names nothing.
    if (cached) SendBufferDataToClients2(&copy, static_cast<std::int32_t>(sizeof copy), kObjectDeletedCode);
    if (cached && copy.cust_id > 0) xCustModifyOrAdd(copy.cust_id, "xObjectDelete", false, false);
    return id;
  } catch (const std::exception& E) {
    KrnLogError(thrname + ".xObjectDelete(Неправильный ид) ", E.what());
    return -1;
  }
}

}  // namespace qardoa::krn
