#include "kernel/feeds/key_holder_update.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/exceptions.h"
#include "framework/base/format.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/alike_holder_merge.h"
#include "kernel/feeds/dictionary_entries.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/feeds/key_holder_document.h"
#include "kernel/feeds/key_holder_parts.h"
#include "kernel/feeds/xo_upload_stream.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/links/parsec_import_log.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/rights_model.h"

namespace qardoa::krn {

namespace {

// One of the five dictionary references of the card.
struct TDictReference {
  std::int32_t Type;
  bool InLabels;
  std::int32_t TXoUpdateValues::*Id;
  std::string TXoUpdateValues::*Text;
};

constexpr TDictReference kCertAgency{274, true, &TXoUpdateValues::CertId, &TXoUpdateValues::CertLabel};
constexpr TDictReference kDepartment{201, false, &TXoUpdateValues::DepId, &TXoUpdateValues::DepLabel};
constexpr TDictReference kJob{202, false, &TXoUpdateValues::JobId, &TXoUpdateValues::JobLabel};
constexpr TDictReference kStreet{273, true, &TXoUpdateValues::StreetId, &TXoUpdateValues::StreetLabel};
constexpr TDictReference kSettlement{286, true, &TXoUpdateValues::SettlId, &TXoUpdateValues::Settlement};

class TUpdateStepLog {
 public:
  TUpdateStepLog(bool On, std::string Task) : fOn(On), fTask(std::move(Task)) {}
  void operator()(const char* Step) const {
    if (fOn) ParsecLogImport(fTask, std::string("ParserXOUPD: ") + Step, 3, 1);
  }

 private:
  bool fOn;
  std::string fTask;
};

// The field's value: the given id, or a new entry when the card's text differs from the
// stored one (Latin letters compared without case).
std::int32_t ResolveReference(TDM_44& DM, const TXoUpdateValues& V, const TDictReference& R) {
  const std::int32_t id = V.*R.Id;
  const std::string& text = V.*R.Text;
  std::string stored;
  if (id > 0)
    stored = std::string(TrimBlanks(DM.xGetStringValueTemplateFunc(
        std::string(R.InLabels ? "select LABEL from LABELS where ID=" : "select LABEL from OBJECTS where ID=") +
            std::to_string(id),
        "ParserXOUPD", "TDM_44.ParserXOUPD")));
  const bool needNew = id > 0 ? XmlUpperAscii(text) != XmlUpperAscii(stored) : !text.empty();
  if (!needNew) return id;
  if (R.InLabels) return xAddLabelsLabelReturnId(DM, R.Type, text, 0, -1);
  const std::int32_t added = xAddLabelReturnId(DM, R.Type, text);
  if (added > 0) {
    if (TkrnObjCh* cache = kc.load(); cache != nullptr) {
      auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
      node->id = added;
      node->parID = 0;
      node->objType = R.Type;
      node->ObjSubtype = 1;
      node->LA = 0;
      node->isActive = 1;
      node->SetLABEL_(text);
      node->IsDeleted = false;
      cache->AddObject(*node, DM.fOwnerThreadName);
    }
  }
  return added;
}

// A date of the card; a text that does not convert, an empty one included, raises.
TDateTime CardDate(const std::string& Text, const char* Name) {
  const TDateTime value = Text.empty() ? 0 : StrToFloatDefKrn(Text);
  if (value == 0) throw Exception(Format("'%s' is not a valid date (%s)", Text, Name));
  return value;
}

std::optional<TKrnPersonInfo> CachedPerson(std::int32_t Id) {
  std::optional<TKrnPersonInfo> copy;
  if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr)
    persons->ProcessPerson([&](TKrnPersonInfo* P) { copy = *P; }, Id);
  return copy;
}

constexpr const char* kXoColumns[] = {"NAME",    "PATRONYMIC", "SURNAME", "WORKPLACE",  "CERTIFICATESERIES",
                                      "CERTIFICATENUM", "CERTIFICATESTART", "CERTIFICATEAGENCY", "FOTO_ID",
                                      "COMMENT", "GENDER",     "BIRTHDATE", "DEPARTMENT", "JOB", "TABNUM",
                                      "EMAIL",   "BIRTHPLACE"};

std::string InsertXoSql() {
  std::string cols = "ID_XO";
  std::string params = ":ID_XO";
  for (const char* c : kXoColumns) {
    cols += std::string(",") + c;
    params += std::string(",:") + c;
  }
  return "insert into XO(" + cols + ")values(" + params + ")";
}

std::string UpdateXoSql(std::int32_t Id) {
  std::string sets;
  for (const char* c : kXoColumns) sets += (sets.empty() ? "" : ",") + std::string(c) + "=:" + c;
  return "update XO set " + sets + " where ID_XO=" + std::to_string(Id);
}

}  // namespace

void _xSendXOUPD(TDM_44& DM, std::int32_t Id, bool NamesChanged, bool DoLog, const std::string& aNumTask) {
  if (DoLog) ParsecLogImport(aNumTask, "_xSendXOUPD: start", 3, 1);
  try {
    if (const std::optional<TKrnPersonInfo> person = CachedPerson(Id); person) Pers_SendEvent(DM, &*person);
    if (NamesChanged) {
      const std::shared_ptr<TRightUsers> rights = KrnUsersRights.load();
      if (rights && rights->ExistsUser(Id)) SendChangeOperatorsToDbManager(DM, Id, {});
    }
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + "._xSendXOUPD", E.what());
  }
  if (DoLog) ParsecLogImport(aNumTask, "_xSendXOUPD: end", 3, 1);
}

std::int32_t ParserXOUPD(TDM_44& DM, TKrnMemoryStream& MemStream, std::uint64_t Link,
                         std::vector<TKrnKeysUploaderEvent>& List, bool updAddr, bool isParsec,
                         const std::string& aNumTask) {
  std::int32_t result = -1;
  TKrnMemoryStream photo;
  TKrnQuery& q = DM.X2;
  const TUpdateStepLog step(isParsec, aNumTask);
  try {
    step("start read xml");
    TXoUpload upload;
    std::string error;
    const bool read = ReadXoUploadStream(MemStream.Bytes, upload, error);
    MemStream.Position = MemStream.Bytes.size();
    if (!read) {
      KrnLogError(DM.thrname + ".ParserXOUPD", "Поток карточки ХО отвергнут: " + error);
      return -1;
    }
    step("encode string xml");
    const TXoUpdateValues v = ReadXoUpdateValues(upload.Xml);
    step("end read xml");
    std::int32_t photoLen = upload.PhotoLen;
    if (photoLen > 0) {
      step("start read photo");
      photo.Bytes = std::move(upload.Photo);
      step("end read photo");
    }
    step("start work photo");
    std::int32_t photoId = v.FotoId;
    if (photoLen >= 0) {
      Pers_SavePersonPhoto(DM, photoId, photoLen, &photo, "TDM_44.ParserXOUPD");
    } else if (v.XoId > 0) {
      photoId = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(
          Format("select first 1 FOTO_ID from XO where (ID_XO = %d)", v.XoId), "ParserXOUPD", "TDM_44.ParserXOUPD"));
    }
    step("end work photo");
    step("passport");
    const std::int32_t agency = ResolveReference(DM, v, kCertAgency);
    step("dept");
    const std::int32_t department = ResolveReference(DM, v, kDepartment);
    step("job");
    const std::int32_t job = ResolveReference(DM, v, kJob);
    step("street");
    const std::int32_t street = ResolveReference(DM, v, kStreet);
    step("settlement");
    const std::int32_t settlement = ResolveReference(DM, v, kSettlement);

    step("xo");
    std::int32_t id = v.XoId;
    if (id > 0)
      id = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc("select id_xo from xo where id_xo=" + std::to_string(id),
                                                                 "ParserXOUPD", "TDM_44.ParserXOUPD"));
    const bool isNew = id < 1;
    bool namesChanged = false;
    if (isNew) {
      id = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc("SELECT GEN_ID(PR_CARD_GEN,1) FROM RDB$DATABASE",
                                                                 "ParserXOUPD", "TDM_44.ParserXOUPD"));
      if (id < 1) throw Exception("no new key-holder id");
    } else if (const std::optional<TKrnPersonInfo> cached = CachedPerson(id); cached) {
      namesChanged = cached->Name1() != v.Name || cached->Name2() != v.Patronymic || cached->Name3() != v.Surname;
    }
    if (!DM.StartTransaction(q)) return -1;
    q.SetSQL(isNew ? InsertXoSql() : UpdateXoSql(id));
    if (isNew) q.SetParam("ID_XO", id);
    q.SetParam("NAME", v.Name);
    q.SetParam("PATRONYMIC", v.Patronymic);
    q.SetParam("SURNAME", v.Surname);
    q.SetParam("WORKPLACE", v.Workplace);
    q.SetParam("CERTIFICATESERIES", v.CertSeries);
    q.SetParam("CERTIFICATENUM", v.CertNum);
    q.SetParam("TABNUM", v.TabNum);
    q.SetParam("EMAIL", v.Email);
    q.SetParam("COMMENT", v.Comment);
    q.SetParam("BIRTHPLACE", v.BirthPlace);
    q.SetParam("CERTIFICATESTART", TFbValue::DateTime(CardDate(v.CertDate, "CERTDATE")));
    q.SetParam("BIRTHDATE", TFbValue::DateTime(CardDate(v.BirthDate, "BIRTHDATE")));
    q.SetParam("FOTO_ID", photoId);
    q.SetParam("DEPARTMENT", department);
    q.SetParam("JOB", job);
    q.SetParam("GENDER", v.Sex);
    q.SetParam("CERTIFICATEAGENCY", agency);
    // The row first: a failed statement leaves the caches and the clients alone.
    if (!DM.Exec_SQL(q, "", true)) {
      DM.RollbackTransaction(q);
      return -1;
    }
    TKrnPersonInfo person{};
    person.Id_Person = id;
    person.SetTABNUM(v.TabNum);
    person.SetName1(v.Name);
    person.SetName2(v.Patronymic);
    person.SetName3(v.Surname);
    person.Photo_id = photoId;
    person.SetWORKPLACE(v.Workplace);
    person.IsDeleted = false;
    person.Dep = department;
    person.JOB = job;
    person.GENDER = static_cast<std::int16_t>(v.Sex);
    if (!DM.CommitTransaction(q)) return -1;
    if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) persons->AddPerson3(person);

    step("xo xml");
    const std::string xml = std::string("<UPDATECARDS>") + (isNew ? "<Action>Add</Action>" : "<Action>Update</Action>") +
                            "<id>" + std::to_string(id) + "</id><tabnum>" + XMLEscapeAngles(v.TabNum) +
                            "</tabnum><name>" + XMLEscapeAngles(v.Name) + "</name><patronymic>" +
                            XMLEscapeAngles(v.Patronymic) + "</patronymic><surname>" + XMLEscapeAngles(v.Surname) +
                            "</surname><dep>" + std::to_string(department) + "</dep><job>" + std::to_string(job) +
                            "</job></UPDATECARDS>";
    step("send xo xml");
    FeedEnvironment()->Sender.SendXmlDataToClients2(xml);
    step("address");
    if (updAddr) Pers_SavePersonAddress(DM, id, street, settlement, upload.Xml, "fDm.ParserXOUPD");
    step("phone");
    Pers_SavePersonPhones(DM, id, v.Phones, "ParserXOUPD");
    step("key");
    std::int32_t lastKey = -1;
    Pers_SavePersonKeys(DM, v.Keys, List, id, 1, lastKey, "ParserXOUPD");
    step("passport");
    if (v.SendUpdate) xGetXO(DM, Link, id);
    Pers_SendPhotoEvent(DM, photoId, photoLen, photo);
    if (const std::optional<TKrnPersonInfo> cached = CachedPerson(id); cached) Pers_SendEvent(DM, &*cached);
    result = id;
    _xSendXOUPD(DM, id, namesChanged, isParsec, aNumTask);
    step("end");
  } catch (const std::exception& E) {
    DM.RollbackTransaction(q);
    KrnLogError(DM.thrname + ".ParserXOUPD", E.what());
  }
  DM.CommitTransaction(q);
  return result;
}

}  // namespace qardoa::krn
