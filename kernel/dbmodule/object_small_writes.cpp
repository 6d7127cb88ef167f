// Short reads and writes of one object's property document and columns, a card's SMS
// notification phones, a key pass, an equipment label and the GSM base and terminal links.
#include <algorithm>
#include <cctype>
#include <exception>

#include "framework/base/format.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/db_api_queries.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/vehicles/blob_queries.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kGsmLinkCategory = 2;
constexpr std::int32_t kGsmLinkType = 1;
constexpr std::int16_t kCardOwnerType = 1;
constexpr std::int16_t kSmsPhoneType = 10;

// The stored document goes in as the parameter XML_DATA, never inside the text; a row that
// is missing is made, so a document is never dropped unseen.
constexpr const char* kStorePropsSql =
    "update or insert into OBJECTS_PROPERTIES (ID, DATA) values (%d, :XML_DATA) matching (ID)";

// "COLUMN = :Cn, ..." of the assignments; false for a column outside kObjectColumns or none.
bool ObjectAssignments(const std::vector<TObjectColumnValue>& Values, std::string& Text) {
  Text.clear();
  if (Values.empty()) return false;
  for (std::size_t i = 0; i < Values.size(); ++i) {
    std::string column = Values[i].Column;
    std::transform(column.begin(), column.end(), column.begin(),
                   [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
    if (std::find(std::begin(kObjectColumns), std::end(kObjectColumns), column) ==
        std::end(kObjectColumns))
      return false;
    if (i > 0) Text += ", ";
    Text += column + " = :C" + std::to_string(i);
  }
  return true;
}

std::string ColumnNames(const std::vector<TObjectColumnValue>& Values) {
  std::string names;
  for (const TObjectColumnValue& value : Values) names += (names.empty() ? "" : ",") + value.Column;
  return names;
}

}  // namespace

bool TDM_44::GetDevPropsByObjId(std::int32_t ID_OBJ, std::string& xml) {
  xml.clear();
  if (ID_OBJ <= 0) return false;
  xml = xGetStringValueTemplateFunc(Format("select DATA from OBJECTS_PROPERTIES where ID=%d", ID_OBJ),
                                    "TDM_44.GetDevPropsByObjId", "");
  return !xml.empty();
}

bool TDM_44::SetDevPropsByObjId(std::int32_t ID_OBJ, const std::string& xml) {
  if (ID_OBJ <= 0 || xml.empty()) return false;
  return InsertUpdateBlobQuery(
      *this, &xSTAQuery, Format(kStorePropsSql, ID_OBJ), "XML_DATA", xml, true,
      Format("SetDevPropsByObjId. Error while updating ObjProps id=%d props=\"%s\"", ID_OBJ, xml));
}

bool TDM_44::UpdObjectByObjId(std::int32_t id, const std::vector<TObjectColumnValue>& setpath) {
  if (setpath.empty()) return false;
  bool result = false;
  try {
    std::string assignments;
    if (!ObjectAssignments(setpath, assignments))
      throw Exception("Недопустимые столбцы OBJECTS: " + ColumnNames(setpath));
    if (StartTransaction(xSTAQuery)) {
      xSTAQuery.SetSQL(Format("update OBJECTS set %s where ID=%d", assignments, id));
      for (std::size_t i = 0; i < setpath.size(); ++i)
        xSTAQuery.SetParam("C" + std::to_string(i), setpath[i].Value);
      result = Exec_SQL(xSTAQuery, "", false);
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("UpdObjectByObjId"), E.what());
    result = false;
  }
  CommitTransaction(xSTAQuery);
  return result;
}

bool TDM_44::UpdObjectExByObjId(std::int32_t id, const std::vector<TObjectColumnValue>& ObjTable,
                                const std::string& ObjProps) {
  if (id <= 0 || ObjTable.empty()) return false;
  std::string assignments;
  if (!ObjectAssignments(ObjTable, assignments)) {
    KrnLogError(ThreadPlace("UpdObjectExByObjId"), "Недопустимые столбцы OBJECTS: " + ColumnNames(ObjTable));
    return false;
  }
  if (!StartTransaction(xSTAQuery)) return false;
  bool result = false;
  try {
    xSTAQuery.SetSQL(Format("update OBJECTS set %s where ID=%d", assignments, id));
    for (std::size_t i = 0; i < ObjTable.size(); ++i)
      xSTAQuery.SetParam("C" + std::to_string(i), ObjTable[i].Value);
    result = Exec_SQL(xSTAQuery, "", true);
    if (result && !ObjProps.empty())
      result = InsertUpdateBlobQuery(
          *this, &xSTAQuery, Format(kStorePropsSql, id), "XML_DATA", ObjProps, false,
          Format("SetDevPropsByObjId. Error while updating ObjProps id=%d props=\"%s\"", id, ObjProps));
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("UpdObjectExByObjId"), E.what());
    result = false;
  }
  CommitTransaction(xSTAQuery);
  return result;
}

bool TDM_44::SetObjROMByObjIdInDB(std::int32_t ID_OBJ, const TObjRomField& Field, std::int32_t& Act) {
  Act = 0;
  if (ID_OBJ <= 0) return false;
  bool result = false;
  try {
    if (StartTransaction(xSTAQuery)) {
      xSTAQuery.SetSQL(
          "select ACT from INS_UPD_FIELD_OBJECTS_ROM(:ID_OBJ, :TYPE_, :DATA_, :DT, :DT_OFFSET)");
      xSTAQuery.SetParam("ID_OBJ", ID_OBJ);
      xSTAQuery.SetParam("TYPE_", Field.Type);
      xSTAQuery.SetParam("DATA_", Field.Data);
      xSTAQuery.SetParam("DT", Field.Dt.empty() ? TFbValue::Null() : TFbValue(Field.Dt));
      xSTAQuery.SetParam("DT_OFFSET", Field.DtOffset);
      result = Exec_Query(xSTAQuery, "", false, false);
      if (result && !xSTAQuery.Eof() && !xSTAQuery.Field(0).IsNull()) Act = xSTAQuery.Field(0).AsInteger();
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xExecSQLwithRead") +
                    Format("(Error while insert/updating ObjROM id=%d)  Ошибка:", ID_OBJ),
                std::string(E.what()) + "\r\nВызовы:SetObjROMByObjIdInDB");
    result = false;
  }
  CommitTransaction(xSTAQuery);
  return result;
}

std::int32_t TDM_44::UpdNotyPhone(std::int32_t CustId, std::int32_t EventMask, const std::string& Phone,
                                  std::uint8_t Status, std::int32_t ProgNum, std::int32_t UserId,
                                  std::int32_t Unused, const std::string& CompName) {
  if (CustId < 0 || EventMask < 0 || Phone.empty()) return -1;
  try {
    TRecPhone rec{};
    rec.IdPhone = -1;
    rec.IdOwner = CustId;
    rec.TypeOwner = kCardOwnerType;
    rec.TypePhone = kSmsPhoneType;
    rec.SetPhone(Phone);
    rec.SetPhoneDigit(Phone_DelNotDigit(Phone));
    rec.Code = EventMask;
    rec.StatusNotify = Status;
    xSTAQuery.Close();
    return InsertPhone(&xSTA_TA, rec, ProgNum, UserId, Unused, CompName);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("UpdNotyPhone"), E.what());
    return -1;
  }
}

bool TDM_44::ChangeNotyPhone(const std::string& Phone, const std::string& ids) {
  try {
    xSTAQuery.Close();
    return DelPhoneBranch(&xSTA_TA, Phone, ids, -1, -1, -1, "");
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("ChangeNotyPhone"), E.what());
    return false;
  }
}

void TDM_44::xInsertKeyPass(std::int32_t id_key, std::int32_t id_az, std::int32_t id_reader) {
  try {
    xExecSQL(Format("execute procedure INSERT_KEY_PASS(%d,%d,%d)", id_key, id_az, id_reader),
             "TDM_44.xInsertKeyPass", "");
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xInsertKeyPass"), E.what());
  }
}

std::string TDM_44::xGetOpLabelFromOpsTypes(std::int32_t IdObj, std::string& infoEx,
                                            const std::string& infoSIM, const std::string& infoFW,
                                            const std::string& PreviosFunction) {
  infoEx.clear();
  try {
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 node{};
    if (cache == nullptr || !cache->Get_ObjectById2(IdObj, &node, thrname)) return {};
    return GetOpLabelFromOpsTypes(node.objType, node.ObjSubtype, infoEx, infoSIM, infoFW);
  } catch (const std::exception& E) {
    LogChainError("xGetOpLabelFromOpsTypes", E, PreviosFunction);
    return {};
  }
}

std::string TDM_44::xGetGSMPhoneNumFromXml(std::int32_t OP_Id) {
  std::string data;
  if (!StartTransaction(xROQuery2)) return {};
  try {
    xROQuery2.SetSQL("select data from objects_properties where id = :ID");
    xROQuery2.SetParam("ID", OP_Id);
    Exec_Query(xROQuery2, "", true, false);
    if (!xROQuery2.Eof() && !xROQuery2.Field(0).IsNull()) data = xROQuery2.Field(0).AsString();
  } catch (const std::exception& E) {
    KrnLogError("xGetGSMPhoneNumFromXml", E.what());
  }
  CommitTransaction(xROQuery2);
  return data.empty() ? std::string() : GetValueFromXML(data, "PHONE");
}

namespace {

std::vector<std::int32_t> ReadObjIds(TDM_44& DM, const std::string& Sql, const char* Place) {
  std::vector<std::int32_t> ids;
  if (!DM.StartTransaction(DM.xROQuery2)) return ids;
  try {
    DM.Exec_Query(DM.xROQuery2, Sql, true, false);
    for (; !DM.xROQuery2.Eof(); DM.xROQuery2.Next())
      if (!DM.xROQuery2.Field(0).IsNull()) ids.push_back(DM.xROQuery2.Field(0).AsInteger());
  } catch (const std::exception& E) {
    KrnLogError(Place, E.what());
  }
  DM.CommitTransaction(DM.xROQuery2);
  return ids;
}

}  // namespace

std::vector<std::int32_t> TDM_44::xGetGsmTermsForGSMBase(std::int32_t Ut_id) {
  return ReadObjIds(*this,
                    Format("select OBJID from LINKS where PARID=(select ID from LINKS where OBJID=%d and "
                           "CATEGORY=%d and TYPE_=%d) and CATEGORY=%d and TYPE_=%d",
                           Ut_id, kGsmLinkCategory, kGsmLinkType, kGsmLinkCategory, kGsmLinkType),
                    "xGetGsmTermsForGSMBase");
}

std::vector<std::int32_t> TDM_44::xGetGSMBasesForGSMTerm(std::int32_t TermId) {
  return ReadObjIds(*this,
                    Format("select OBJID from LINKS where ID in (select PARID from LINKS where OBJID=%d "
                           "and CATEGORY=%d and TYPE_=%d)",
                           TermId, kGsmLinkCategory, kGsmLinkType),
                    "xGetGSMBasesForGSMTerm");
}

}  // namespace qardoa::krn
