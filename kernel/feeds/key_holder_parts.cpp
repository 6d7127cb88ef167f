#include "kernel/feeds/key_holder_parts.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/feed_environment.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/stream_digest.h"
#include "kernel/globals/xml_values.h"
#include "kernel/transport/access_uploads.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kPartsOwnerType = 2;
constexpr std::int32_t kPartsAddressType = 1;

void LogPartError(const TDM_44& DM, const char* Routine, const std::exception& E, const std::string& PreviosFunction) {
  KrnLogError(DM.ThreadPlace(Routine) + "  Ошибка:", std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
}

std::string PartText(const std::string& Xml, const std::string& Name) {
  return std::string(TrimBlanks(GetValueFromXML(Xml, Name)));
}

// Any text but "False", a missing element included.
bool PartNotFalse(const std::string& Xml, const std::string& Name) { return PartText(Xml, Name) != "False"; }

std::int64_t PartInt64(const std::string& Xml, const std::string& Name, std::int64_t Default) {
  const std::string text = PartText(Xml, Name);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? value : Default;
}

// A date-time number (days with the time as fraction), or a kernel date text; 0 for
// neither.
TDateTime PartDayNumber(const std::string& Xml, const std::string& Name) {
  std::string text = PartText(Xml, Name);
  for (char& c : text)
    if (c == ',') c = '.';
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value)) return value;
  return StrToFloatDefKrn(PartText(Xml, Name));
}

void SetPartParams(TKrnQuery& Q, const std::vector<std::pair<std::string, TFbValue>>& Params) {
  for (const auto& [name, value] : Params) Q.SetParam(name, value);
}

struct TPartAddress {
  std::string House, Building, Korpus, Section, Flat, Fias;
  std::int64_t GarId = 0;
};

TPartAddress ReadPartAddress(const std::string& Doc) {
  TPartAddress v;
  v.House = GetValueFromXML(Doc, "HOUSE");
  v.Building = GetValueFromXML(Doc, "BUILDING");
  v.Korpus = GetValueFromXML(Doc, "KORPUS");
  v.Section = GetValueFromXML(Doc, "BLOCKSECTION");
  v.Flat = GetValueFromXML(Doc, "FLAT");
  v.GarId = PartInt64(Doc, "GAR_ID", 0);
  v.Fias = PartText(Doc, "FIAS_ID");
  return v;
}

TKrnAdressTableRec PartAddressRec(std::int32_t Id, std::int32_t Owner, std::int32_t Street, std::int32_t Settl,
                              const TPartAddress& V) {
  TKrnAdressTableRec r{};
  r.ID_ADDRESS = Id;
  r.ID_OWNER = Owner;
  r.OWNER_TYPE = kPartsOwnerType;
  r.ADDRESS_TYPE = kPartsAddressType;
  r.ID_STREET = Street;
  r.ID_SETTL = Settl;
  r.SetHOUSE_NUM(V.House);
  r.SetBUILDING(V.Building);
  r.SetKORPUS(V.Korpus);
  r.SetBLOK_SECTION(V.Section);
  r.SetFLAT_NUM(V.Flat);
  r.GAR_ID = V.GarId;
  r.SetFIAS_ID(V.Fias);
  return r;
}

std::vector<std::pair<std::string, TFbValue>> PartAddressParams(std::int32_t Street, std::int32_t Settl,
                                                            const TPartAddress& V) {
  return {{"ID_STREET", Street},     {"ID_SETTL", Settl},   {"HOUSE_NUM", V.House},
          {"BUILDING", V.Building},  {"KORPUS", V.Korpus},  {"BLOK_SECTION", V.Section},
          {"FLAT_NUM", V.Flat},      {"GAR_ID", V.GarId},   {"FIAS_ID", V.Fias}};
}

// One KEY element as the card document holds it.
struct TKeyPart {
  std::int32_t Id = -1;
  std::int64_t Code = -1;
  std::int32_t Level = -1;
  bool Active = true;
  bool Emergency = false;
  std::int32_t Flag = -1;
  std::int32_t ReaderType = -1;
  std::int32_t PassType = -1;
  TDateTime Delivery = 0;
  TDateTime ValidStart = 0;
  TDateTime ValidEnd = 0;
  bool AntiPass = false;
  bool Deleted = true;
};

TKeyPart ReadKeyPart(const std::string& Key) {
  TKeyPart k;
  k.Id = GetValueFromXML(Key, "ID", -1);
  k.Code = PartInt64(Key, "XO_KEY", -1);
  k.Level = GetValueFromXML(Key, "ID_LEVEL", -1);
  k.Active = PartNotFalse(Key, "ISACTIVE");
  k.Emergency = PartText(Key, "EMERGENCY") == "True";
  k.Flag = GetValueFromXML(Key, "FLAG", -1);
  k.ReaderType = GetValueFromXML(Key, "READERTYPE", -1);
  k.PassType = GetValueFromXML(Key, "PASSTYPE", -1);
  k.Delivery = StrToDateTimeKrn(PartText(Key, "DELIVERYDATE"));
  k.ValidStart = PartDayNumber(Key, "VALIDITYSTART");
  k.ValidEnd = PartDayNumber(Key, "VALIDITYEND");
  k.AntiPass = PartText(Key, "ANTIPASS") == "True";
  k.Deleted = PartNotFalse(Key, "DELETED");
  return k;
}

TKrnPersonKey PartCachedKey(const TKeyPart& K, std::int32_t Id, std::int32_t Owner, std::int32_t OwnerType) {
  TKrnPersonKey r{};
  r.Id_Person = Owner;
  r.Id_Key = Id;
  r.PIN = K.Code;
  r.IsEmergencyKey = K.Emergency ? 1 : 0;
  r.Reader_type = static_cast<std::int16_t>(K.ReaderType);
  r.id_level = K.Level;
  r.DeliveryDT = std::floor(K.Delivery);
  r.ValidStartDT = K.ValidStart;
  r.ValidStopDT = K.ValidEnd;
  r.isActive = K.Active;
  r.Pass_type = K.PassType;
  r.APB = K.AntiPass;
  r.OWNER_TYPE = OwnerType;
  return r;
}

void AutoloadPartKeys(TDM_44& DM, std::int32_t Owner, std::int32_t KeyId, std::int32_t Level) {
  StartKeysAutoload(&DM, -1, Owner, KeyId, -1, -1, Level, 0);
}

void SavePartKey(TDM_44& DM, const TKeyPart& K, std::vector<TKrnKeysUploaderEvent>& KeysList, std::int32_t Id_Owner,
                std::int32_t Owner_Type, std::int32_t& LastKeyId) {
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  if (K.Code > 0) AddKeysUploaderEvent(KeysList, K.Code, K.Level, -1, 0, kucDelKeyByLevelId, 0, 0);
  TKrnPersonKey cached{};
  const bool known = K.Id > 0 && keys->Get_KeyById2(K.Id, cached);
  // A re-coded or moved key leaves the controllers it was on.
  if (known && cached.PIN > 0 && cached.id_level > 0 && (cached.PIN != K.Code || cached.id_level != K.Level))
    AddKeysUploaderEvent(KeysList, cached.PIN, cached.id_level, -1, 0, kucDelKeyByLevelId, 0, 0);
  if (!K.Deleted && known && cached.id_level > 0 && cached.id_level != K.Level)
    AutoloadPartKeys(DM, Id_Owner, K.Id, cached.id_level);
  LastKeyId = K.Id;
  TKrnQuery& q = DM.X2;
  if (K.Deleted) {
    if (K.Id < 1) return;
    AutoloadPartKeys(DM, Id_Owner, K.Id, K.Level);
    DM.Exec_SQL(q, Format("Delete from XO_KEYS where id_key=%d", K.Id), true);
    DM.Exec_SQL(q, Format("Delete from KEYS_PASSES where id_key=%d", K.Id), true);
    DM.Exec_SQL(q, Format("Delete from Zone_xo_key where id_key=%d", K.Id), true);
    if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) persons->DelKeyFromPerson(Id_Owner, K.Id);
    keys->DelKey(K.Id);
    krnZoneXoKeyCache.load()->DelZoneXoKeyByIdKey(K.Id);
    return;
  }
  std::int32_t id = K.Id;
  if (id > 0) {
    q.SetSQL(Format("update XO_KEYS set XO_KEY = :XO_KEY, IS_EMERGENCY_KEY = :IS_EMERGENCY_KEY, FLAG = :FLAG, "
                    "READERTYPE = :READERTYPE, ID_LEVEL = :ID_LEVEL, DELIVERY_DATE = :DELIVERY_DATE, "
                    "VALIDITY_START = :VALIDITY_START, VALIDITY_END = :VALIDITY_END, ISACTIVE = :ISACTIVE, "
                    "PASS_TYPE = :PASS_TYPE, ANTIPASSBACK = :ANTIPASSBACK, OWNER_TYPE = :OWNER_TYPE Where ID_KEY = %d",
                    id));
  } else {
    id = DM.xGetIntValueTemplateFuncWithExistingQuery(q, "Select Gen_id(Id_key_Gen,1) From Rdb$Database",
                                                      "Pers_SavePersonKeys", "TDM_44.Pers_SavePersonKeys");
    LastKeyId = id;
    if (id < 1) return;
    q.SetSQL("insert into XO_KEYS (ID_KEY, ID_XO, XO_KEY, IS_EMERGENCY_KEY, FLAG, READERTYPE, ID_LEVEL, DELIVERY_DATE, "
             "VALIDITY_START, VALIDITY_END, ISACTIVE, PASS_TYPE, ANTIPASSBACK, OWNER_TYPE) values (:ID_KEY, :ID_XO, "
             ":XO_KEY, :IS_EMERGENCY_KEY, :FLAG, :READERTYPE, :ID_LEVEL, :DELIVERY_DATE, :VALIDITY_START, "
             ":VALIDITY_END, :ISACTIVE, :PASS_TYPE, :ANTIPASSBACK, :OWNER_TYPE)");
    SetPartParams(q, {{"ID_KEY", id}, {"ID_XO", Id_Owner}});
  }
  SetPartParams(q, {{"XO_KEY", K.Code},
                    {"IS_EMERGENCY_KEY", K.Emergency ? 1 : 0},
                    {"FLAG", K.Flag},
                    {"READERTYPE", K.ReaderType},
                    {"ID_LEVEL", K.Level},
                    {"DELIVERY_DATE", TFbValue::DateTime(std::floor(K.Delivery))},
                    {"VALIDITY_START", TFbValue::DateTime(K.ValidStart)},
                    {"VALIDITY_END", TFbValue::DateTime(K.ValidEnd)},
                    {"ISACTIVE", K.Active ? 1 : 0},
                    {"PASS_TYPE", K.PassType},
                    {"ANTIPASSBACK", K.AntiPass ? 1 : 0},
                    {"OWNER_TYPE", Owner_Type}});
  DM.Exec_SQL(q, "", true);
  const TKrnPersonKey rec = PartCachedKey(K, id, Id_Owner, Owner_Type);
  if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr) persons->AddKeyToPerson(Id_Owner, rec);
  keys->UpdKey(rec);
  if (K.Active && K.Code > 0)
    AddKeysUploaderEvent(KeysList, K.Code, K.Level, -1, K.PassType, kucAddKeyByLevelId, K.ValidStart, K.ValidEnd);
  AutoloadPartKeys(DM, Id_Owner, id, K.Level);
}

}  // namespace

void Pers_SavePersonPhoto(TDM_44& DM, std::int32_t& Id_Photo, std::int32_t& Photo_Len, const TKrnMemoryStream* PhotoMS,
                          const std::string& PreviosFunction) {
  if (PhotoMS == nullptr) return;
  TKrnQuery& q = DM.X2;
  try {
    if (!DM.StartTransaction(q)) return;
    if (Id_Photo > 0 && Photo_Len != 0) DM.Exec_SQL(q, Format("Delete From XO_PHOTOS where ID_PHOTO=%d", Id_Photo), true);
    if (Photo_Len > 0) {
      if (Id_Photo < 1)
        Id_Photo = DM.xGetIntValueTemplateFuncWithExistingQuery(q, "SELECT GEN_ID(ID_XO_PHOTOS_GEN, 1) FROM RDB$DATABASE",
                                                                "Pers_SavePersonPhoto", "TDM_44.Pers_SavePersonPhoto");
      if (Id_Photo > 0) {
        const std::string bytes(PhotoMS->Bytes.begin(), PhotoMS->Bytes.end());
        q.SetSQL("insert into XO_PHOTOS(ID_PHOTO,photo,flag1,flag2,sha1)values(:ID_PHOTO,:photo,:flag1,:flag2,:sha1)");
        SetPartParams(q, {{"ID_PHOTO", Id_Photo},
                          {"photo", TFbValue::Bytes(bytes)},
                          {"flag1", -1},
                          {"flag2", -1},
                          {"sha1", StreamSHA1Text(PhotoMS->Bytes)}});
        DM.Exec_SQL(q, "", true);
      }
    }
  } catch (const std::exception& E) {
    LogPartError(DM, "Pers_SavePersonPhoto", E, PreviosFunction);
  }
  DM.CommitTransaction(q);
}

void Pers_SavePersonAddress(TDM_44& DM, std::int32_t Id_XO, std::int32_t Id_Street, std::int32_t Id_Settl,
                            const std::string& AddressString, const std::string& PreviosFunction) {
  TKrnQuery& q = DM.X2;
  try {
    std::int32_t id = GetValueFromXML(AddressString, "ADDRID", -1);
    if (id > 0)
      id = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(
          "select ID_ADDRESS from ADDRESSES where ID_ADDRESS=" + std::to_string(id), "Pers_SavePersonAddress",
          "TDM_44.Pers_SavePersonAddress"));
    if (id <= 0) id = -1;
    // Only the upper-case marker counts.
    const bool carried = AddressString.find("<ADDRESS>") != std::string::npos;
    if (id < 0 && !carried) return;
    if (!DM.StartTransaction(q)) return;
    TkrnCustsCh* custs = kcusts.load();
    bool ok = true;
    if (id > 0 && !carried) {
      q.SetSQL(Format("update ADDRESSES set ID_OWNER = :ID_OWNER, OWNER_TYPE = %d, ADDRESS_TYPE = %d "
                      "where ID_ADDRESS = %d",
                      kPartsOwnerType, kPartsAddressType, id));
      q.SetParam("ID_OWNER", Id_XO);
      ok = DM.Exec_SQL(q, "", true);
      if (ok && custs != nullptr) custs->UpdAddressParams(Id_XO, kPartsOwnerType, kPartsAddressType, id);
    } else {
      const TPartAddress v = ReadPartAddress(AddressString);
      if (id > 0) {
        q.SetSQL(Format("update ADDRESSES set ID_STREET = :ID_STREET, ID_SETTL = :ID_SETTL, HOUSE_NUM = :HOUSE_NUM, "
                        "BUILDING = :BUILDING, KORPUS = :KORPUS, BLOK_SECTION = :BLOK_SECTION, FLAT_NUM = :FLAT_NUM, "
                        "GAR_ID = :GAR_ID, FIAS_ID = :FIAS_ID where ID_ADDRESS = %d",
                        id));
        SetPartParams(q, PartAddressParams(Id_Street, Id_Settl, v));
        ok = DM.Exec_SQL(q, "", true);
        TKrnAdressTableRec rec = PartAddressRec(id, Id_XO, Id_Street, Id_Settl, v);
        if (ok && custs != nullptr) custs->UpdAddress(rec, DM.thrname);
      } else {
        id = static_cast<std::int32_t>(DM.xGetIntValueTemplateFuncWithExistingQuery(
            q, "select gen_id(ID_ADDRESS_GEN,1) from RDB$DATABASE", "Pers_SavePersonAddress",
            "TDM_44.Pers_SavePersonAddress"));
        if (id > 0) {
          q.SetSQL("insert into ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, ID_STREET, HOUSE_NUM, "
                   "BUILDING, KORPUS, BLOK_SECTION, FLAT_NUM, ID_SETTL, GAR_ID, FIAS_ID) values (:ID_ADDRESS, "
                   ":ID_OWNER, :OWNER_TYPE, :ADDRESS_TYPE, :ID_STREET, :HOUSE_NUM, :BUILDING, :KORPUS, "
                   ":BLOK_SECTION, :FLAT_NUM, :ID_SETTL, :GAR_ID, :FIAS_ID)");
          SetPartParams(q, {{"ID_ADDRESS", id},
                            {"ID_OWNER", Id_XO},
                            {"OWNER_TYPE", kPartsOwnerType},
                            {"ADDRESS_TYPE", kPartsAddressType}});
          SetPartParams(q, PartAddressParams(Id_Street, Id_Settl, v));
          ok = DM.Exec_SQL(q, "", true);
          // The cached record carries the stored id, so that later rebinds find it.
          if (ok && custs != nullptr) custs->AddAddress(PartAddressRec(id, Id_XO, Id_Street, Id_Settl, v), DM.thrname);
        }
      }
    }
    if (ok) {
      DM.CommitTransaction(q);
    } else {
      DM.RollbackTransaction(q);
    }
  } catch (const std::exception& E) {
    DM.RollbackTransaction(q);
    LogPartError(DM, "Pers_SavePersonAddress", E, PreviosFunction);
  }
}

void Pers_SavePersonPhones(TDM_44& DM, std::int32_t Id_XO, const std::string& PhonesString,
                           const std::string& PreviosFunction) {
  try {
    std::string text = PhonesString;
    while (!TrimBlanks(text).empty()) {
      const std::string phone = std::string(TrimBlanks(GetValueFromXMLwithDelete(text, "PHONE")));
      if (phone.empty()) break;
      const std::int32_t given = GetValueFromXML(phone, "ID", -1);
      const std::int32_t type = GetValueFromXML(phone, "TYPE", -1);
      const std::string number = GetValueFromXML(phone, "NUM");
      const std::string comment = GetValueFromXML(phone, "COMMENT");
      const bool deleted = PartNotFalse(phone, "DELETED");
      const std::int32_t id =
          given > 0 ? static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(
                          "select id_phone from phones where id_phone=" + std::to_string(given),
                          "Pers_SavePersonPhones", "TDM_44.Pers_SavePersonPhones"))
                    : -1;
      TkrnPhonesCache* cache = krnPhonesCache.load();
      TKrnQuery& q = DM.xSTAQuery;
      if (id <= 0) {
        const std::int32_t newId = static_cast<std::int32_t>(DM.xGetIntValueTemplateFunc(
            "SELECT GEN_ID(ID_PHONE_GEN,1) FROM RDB$DATABASE", "Pers_SavePersonPhones", "TDM_44.Pers_SavePersonPhones"));
        if (newId <= 0) continue;
        bool ok = DM.StartTransaction(q);
        if (ok) {
          q.SetSQL("insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, COMMENT) values "
                   "(:ID_PHONE, :ID_OWNER, :OWNER_TYPE, :PHONE_TYPE, :PHONE, :COMMENT)");
          SetPartParams(q, {{"ID_PHONE", newId},
                            {"ID_OWNER", Id_XO},
                            {"OWNER_TYPE", kPartsOwnerType},
                            {"PHONE_TYPE", type},
                            {"PHONE", number},
                            {"COMMENT", comment}});
          ok = DM.Exec_SQL(q, "", true) && DM.CommitTransaction(q);
        }
        if (!ok) {
          DM.RollbackTransaction(q);
          continue;
        }
        if (cache != nullptr) {
          TKrnPhoneRec rec{};
          rec.ID_PHONE = newId;
          rec.ID_OWNER = Id_XO;
          rec.OWNER_TYPE = kPartsOwnerType;
          rec.PHONE_TYPE = static_cast<std::int16_t>(type);
          rec.SetPhone(number);
          rec.SetCOMMENT(comment);
          rec.CODE = -1;
          cache->AddPhone(rec);
        }
      } else if (deleted || number.empty()) {
        if (DM.xExecSQL(Format("Delete From Phones Where Id_Phone=%d", id), "", "TDM_44.Pers_SavePersonPhones") &&
            cache != nullptr)
          cache->DelPhone(id);
      } else {
        bool ok = DM.StartTransaction(q);
        if (ok) {
          q.SetSQL(Format("update PHONES set PHONE_TYPE = :PHONE_TYPE, PHONE = :PHONE, COMMENT = :COMMENT "
                          "where ID_PHONE = %d",
                          id));
          SetPartParams(q, {{"PHONE_TYPE", type}, {"PHONE", number}, {"COMMENT", comment}});
          ok = DM.Exec_SQL(q, "", true) && DM.CommitTransaction(q);
        }
        if (!ok) {
          DM.RollbackTransaction(q);
          continue;
        }
        if (cache != nullptr) cache->UpdPhone(id, static_cast<std::int16_t>(type), number, comment);
      }
    }
  } catch (const std::exception& E) {
    DM.RollbackTransaction(DM.xSTAQuery);
    LogPartError(DM, "Pers_SavePersonPhones", E, PreviosFunction);
  }
}

void Pers_SavePersonKeys(TDM_44& DM, const std::string& KeysString, std::vector<TKrnKeysUploaderEvent>& KeysList,
                         std::int32_t Id_Owner, std::int32_t Owner_Type, std::int32_t& LastKeyId,
                         const std::string& PreviosFunction) {
  LastKeyId = -1;
  TKrnQuery& q = DM.X2;
  try {
    if (!DM.StartTransaction(q)) return;
    if (krnPersonsKeysCache.load() != nullptr && krnZoneXoKeyCache.load() != nullptr && Id_Owner > 0) {
      std::string text = KeysString;
      while (!TrimBlanks(text).empty()) {
        const std::string key = std::string(TrimBlanks(GetValueFromXMLwithDelete(text, "KEY")));
        if (key.empty()) break;
        SavePartKey(DM, ReadKeyPart(key), KeysList, Id_Owner, Owner_Type, LastKeyId);
      }
    }
  } catch (const std::exception& E) {
    LogPartError(DM, "Pers_SavePersonKeys", E, PreviosFunction);
  }
  DM.CommitTransaction(q);
}

void Pers_SendEvent(TDM_44& DM, const TKrnPersonInfo* PersonInfo) {
  try {
    if (PersonInfo == nullptr) return;
    std::vector<std::uint8_t> bytes(sizeof(TKrnPersonInfo));
    std::memcpy(bytes.data(), PersonInfo, sizeof(TKrnPersonInfo));
    FeedEnvironment()->Sender.SendMSDataToClients2(bytes, kPersonesWithPhotoCode, "<PERSONESEND/>");
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".Pers_SendEvent", E.what());
  }
}

void Pers_SendPhotoEvent(TDM_44& DM, std::int32_t Id_Photo, std::int32_t Photo_Len, const TKrnMemoryStream& PhotoMS) {
  try {
    if (Id_Photo <= 0) return;
    const auto env = FeedEnvironment();
    if (Photo_Len <= 0) {
      const std::string xml = Format("<DELLOCALPHOTO><ID>%d</ID></DELLOCALPHOTO>", Id_Photo);
      for (const std::int32_t code : {4, 24, 25}) env->Sender.SendXmlDataToClientsByAcCode2(xml, code);
      return;
    }
    env->Sender.SendMSDataToClients2(PhotoMS.Bytes, kSendCardsInfoDataCode,
                                     "<PHOTOEND><ID>" + std::to_string(Id_Photo) + "</ID></PHOTOEND>");
  } catch (const std::exception& E) {
    KrnLogError(DM.thrname + ".Pers_SendPhotoEvent", E.what());
  }
}

}  // namespace qardoa::krn
