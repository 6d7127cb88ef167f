// Single-row reloads: after a client changed one row, the row (or the rows of one owner)
// is read again through the read-only query and handed to its cache, so the caches follow
// the database without a full load.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/customer_row_fills.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/card_record_feeds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kObjLinkCode = 1621;
constexpr std::int32_t kCamLinkCategory = 5;
constexpr std::int32_t kCamLinkType = 1;
constexpr std::int32_t kComDevLinkCategory = 9;

std::int32_t IntOf(const TKrnQuery& Q, const char* Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? 0 : field.AsInteger();
}

bool IsCameraLink(const TLinksTableRec& Link) {
  return Link.CATEGORY == kCamLinkCategory && Link.type_ == kCamLinkType && Link.parID == -1;
}

TDateTime DateOf(const TKrnQuery& Q, const char* Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? 0 : field.AsDateTime();
}

std::string TextOf(const TKrnQuery& Q, const char* Name) {
  const TFbField field = Q.FieldByName(Name);
  return field.IsNull() ? std::string() : field.AsString();
}

TKrnPersonInfo PersonFromRow(const TKrnQuery& Q) {
  TKrnPersonInfo person{};
  person.Id_Person = IntOf(Q, "ID_XO");
  person.SetTABNUM(TextOf(Q, "TABNUM"));
  person.SetName1(TextOf(Q, "NAME"));
  person.SetName2(TextOf(Q, "PATRONYMIC"));
  person.SetName3(TextOf(Q, "SURNAME"));
  person.GENDER = static_cast<std::int16_t>(IntOf(Q, "GENDER"));
  person.Dep = IntOf(Q, "DEPARTMENT");
  person.JOB = IntOf(Q, "JOB");
  person.groupId = IntOf(Q, "GROUPID");
  person.Photo_id = IntOf(Q, "FOTO_ID");
  person.SetWORKPLACE(TextOf(Q, "WORKPLACE"));
  person.IsDeleted = false;
  return person;
}

TKrnPersonKey KeyFromRow(const TKrnQuery& Q) {
  TKrnPersonKey key{};
  key.Id_Key = IntOf(Q, "ID_KEY");
  const TFbField pin = Q.FieldByName("XO_KEY");
  key.PIN = pin.IsNull() ? 0 : pin.AsInt64();
  key.Id_Person = IntOf(Q, "ID_XO");
  key.Curr_Zone_id = IntOf(Q, "ID_AZ");
  key.Curr_Reader_id = IntOf(Q, "ID_READER");
  key.Reader_type = static_cast<std::int16_t>(IntOf(Q, "READERTYPE"));
  key.id_level = IntOf(Q, "ID_LEVEL");
  key.DeliveryDT = DateOf(Q, "DELIVERY_DATE");
  key.ValidStartDT = DateOf(Q, "VALIDITY_START");
  key.ValidStopDT = DateOf(Q, "VALIDITY_END");
  key.isActive = IntOf(Q, "ISACTIVE") == 1;
  key.Pass_type = IntOf(Q, "PASS_TYPE");
  key.APB = IntOf(Q, "ANTIPASSBACK") == 1;
  key.Curr_Zone_DT = DateOf(Q, "DATETIME");
  key.IsEmergencyKey = static_cast<std::int16_t>(IntOf(Q, "IS_EMERGENCY_KEY"));
  key.OWNER_TYPE = IntOf(Q, "OWNER_TYPE");
  key.KEY_TYPE = IntOf(Q, "KEY_TYPE");
  return key;
}

std::int64_t CachedPin(TkrnPersonsKeysCache& Keys, std::int32_t Id) {
  TKrnPersonKey key{};
  return Id > 0 && Keys.Get_KeyById2(Id, key) ? key.PIN : 0;
}

std::string PersonXml(const TKrnPersonInfo& P) {
  const auto text = [](const std::string& Value) { return XMLEscapeAngles(std::string(TrimBlanks(Value))); };
  return "<UPDATECARDS><Action>Update</Action><id>" + std::to_string(P.Id_Person) + "</id><tabnum>" +
         text(P.TABNUM()) + "</tabnum><name>" + text(P.Name1()) + "</name><patronymic>" + text(P.Name2()) +
         "</patronymic><surname>" + text(P.Name3()) + "</surname><dep>" + std::to_string(P.Dep) + "</dep><job>" +
         std::to_string(P.JOB) + "</job></UPDATECARDS>";
}

// Commits the read-only query on every way out.
struct TCommitOnExit {
  TDM_44& Dm;
  TKrnQuery& Query;
  ~TCommitOnExit() { Dm.CommitTransaction(Query); }
};

}  // namespace

bool TDM_44::xAddPersonFromBD(std::int32_t Id_XO, std::string& GlobalXML, TKrnMemoryStream& tm) {
  if (!StartTransaction(xROQuery)) return false;
  const TCommitOnExit commit{*this, xROQuery};
  try {
    Exec_Query(xROQuery,
               Format("select ID_XO,TABNUM,NAME,PATRONYMIC,SURNAME,GENDER,DEPARTMENT,JOB,GROUPID,FOTO_ID,WORKPLACE "
                      "from xo where id_xo = %d order by id_xo",
                      Id_XO),
               true, true);
    if (xROQuery.Eof()) return false;
    TKrnPersonInfo person = PersonFromRow(xROQuery);
    Exec_Query(xROQuery,
               Format("select xo_keys.*, keys_passes.id_az,keys_passes.id_reader,keys_passes.DateTime from xo_keys  "
                      "Left outer join keys_passes ON xo_keys.id_key=keys_passes.id_key where (id_xo = %d) order by "
                      "xo_keys.id_key",
                      Id_XO),
               true, true);
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    TkrnZoneXoKeyCache* sanctions = krnZoneXoKeyCache.load();
    std::int32_t count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next(), ++count) {
      const TKrnPersonKey key = KeyFromRow(xROQuery);
      if (count < static_cast<std::int32_t>(kPersonKeySlots)) person.keys[static_cast<std::size_t>(count)] = key;
      if (keys == nullptr) continue;
      keys->UpdKey(key);
      if (!StartTransaction(xROQuery2)) continue;
      Exec_Query(xROQuery2,
                 Format("Select ID_Zone, Id_Key, Id_Key2 From zone_xo_key Where rights = 1 and ((id_key = %d) or "
                        "(id_key2=%d)) Order by id_zone, id_key, id_key2",
                        key.Id_Key, key.Id_Key),
                 true, true);
      for (; !xROQuery2.Eof(); xROQuery2.Next()) {
        TKrnZoneXoKeyRec sanction{};
        sanction.Id_Zone = IntOf(xROQuery2, "ID_ZONE");
        sanction.Id_Key = IntOf(xROQuery2, "ID_KEY");
        sanction.Id_Key2 = IntOf(xROQuery2, "ID_KEY2");
        sanction.Key1_PIN = CachedPin(*keys, sanction.Id_Key);
        sanction.Key2_PIN = CachedPin(*keys, sanction.Id_Key2);
        if (sanctions != nullptr) sanctions->AddZoneXoKey(sanction);
      }
      CommitTransaction(xROQuery2);
    }
    person.keyscount = std::min<std::int32_t>(count, static_cast<std::int32_t>(kPersonKeySlots));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&person);
    tm.Bytes.insert(tm.Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(tm.Position, tm.Bytes.size())), bytes,
                    bytes + sizeof person);
    tm.Position += sizeof person;
    GlobalXML += PersonXml(person);
    if (TkrnPersonsCache* persons = kpersons.load()) persons->AddPerson3(person);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xAddPersonFromBD"), E.what());
  }
  CommitTransaction(xROQuery2);
  return false;
}

// The table is the truth for the card: bindings no longer in it leave the cache too.
std::int32_t TDM_44::xAddACustsXoByIdCust(std::int32_t Id_Cust, const std::string& PreviosFunction) {
  TkrnACustsXoCache* cache = krnACustsXoCache.load();
  if (Id_Cust <= 0 || cache == nullptr) return 0;
  if (!StartTransaction(xROQuery)) return 0;
  const TCommitOnExit commit{*this, xROQuery};
  std::int32_t count = 0;
  try {
    Exec_Query(xROQuery,
               Format("Select Id_Cust, Id_Xo, Xo_Number, WHO_IS_XO_HERE  From AnotherCust_Xo Where Id_Cust = %d "
                      "order By Id_Cust, Id_Xo",
                      Id_Cust),
               true, true);
    std::vector<std::int32_t> stored;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnACustsXORec rec = ACustsXoFromRow(xROQuery);
      stored.push_back(rec.Id_XO);
      if (cache->AddACustsXo(rec)) ++count;
    }
    for (const TPersPL2& held : cache->Get_XosByIdCust(Id_Cust))
      if (std::find(stored.begin(), stored.end(), held.Id_Person) == stored.end())
        cache->DelACustsXo(Id_Cust, held.Id_Person);
  } catch (const std::exception& E) {
    LogChainError("xAddACustsXoByIdCust", E, PreviosFunction);
  }
  return count;
}

std::int32_t TDM_44::xAddPhoneByIdOwnerAdnOwnerType(std::int32_t Id_Owner, std::int32_t Owner_Type,
                                                    const std::string& PreviosFunction) {
  TkrnPhonesCache* cache = krnPhonesCache.load();
  if (cache == nullptr) return 0;
  if (!StartTransaction(xROQuery)) return 0;
  const TCommitOnExit commit{*this, xROQuery};
  std::int32_t count = 0;
  try {
    Exec_Query(xROQuery,
               Format("select id_phone, id_owner, owner_type, phone_type, phone, comment, code, status_notify "
                      "from phones  where id_owner =%d and  owner_type =%d order by id_owner, owner_type",
                      Id_Owner, Owner_Type),
               true, true);
    for (; !xROQuery.Eof(); xROQuery.Next())
      if (cache->AddPhone(PhoneFromRow(xROQuery))) ++count;
  } catch (const std::exception& E) {
    LogChainError("xAddPhoneByIdOwnerAdnOwnerType", E, PreviosFunction);
  }
  return count;
}

std::int32_t TDM_44::xAddPhone(std::int32_t Id_phone) {
  TkrnPhonesCache* cache = krnPhonesCache.load();
  if (cache == nullptr) return -1;
  if (!StartTransaction(xROQuery)) return -1;
  const TCommitOnExit commit{*this, xROQuery};
  std::int32_t owner = -1;
  try {
    Exec_Query(xROQuery,
               Format("select id_phone, id_owner, owner_type, phone_type, phone, comment, code, status_notify "
                      "from phones where id_phone=%d",
                      Id_phone),
               true, true);
    bool accepted = false;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnPhoneRec rec = PhoneFromRow(xROQuery);
      if (cache->AddPhone(rec)) {
        accepted = true;
        owner = rec.ID_OWNER;
      }
    }
    if (!accepted && cache->Get_PhoneByID(Id_phone) != nullptr) owner = cache->DelPhone(Id_phone);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xAddPhone"), E.what());
  }
  return owner;
}

std::int32_t TDM_44::xDelPhone(std::int32_t Id_phone) {
  try {
    TkrnPhonesCache* cache = krnPhonesCache.load();
    return cache == nullptr ? -1 : cache->DelPhone(Id_phone);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xDelPhone"), E.what());
    return -1;
  }
}

bool TDM_44::xUpdateObjLinkRec(std::int32_t LinkId, const std::string& PreviosFunction) {
  TkrnObjCh* objects = kc.load();
  if (!StartTransaction(xROQuery)) return false;
  std::int32_t stored = 0;
  TLinksTableRec link{};
  try {
    Exec_Query(xROQuery, Format("select * from links where id=%d", LinkId), true, true);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      link.id = IntOf(xROQuery, "ID");
      link.objId = IntOf(xROQuery, "OBJID");
      link.parID = IntOf(xROQuery, "PARID");
      link.CATEGORY = IntOf(xROQuery, "CATEGORY");
      link.type_ = IntOf(xROQuery, "TYPE_");
      if (objects == nullptr || !objects->Links_AddLinkInfo(link, thrname, "xUpdateObjLinkRec")) continue;
      ++stored;
      if (!IsCameraLink(link)) continue;
      const std::int32_t card = objects->Get_CustIdByObjId(link.objId);
      TkrnCustsCh* custs = kcusts.load();
      if (custs != nullptr && custs->Set_LinkCamToCust(card, 1) && card > 0) xSendAnotherCustById(*this, card, true);
    }
    if (stored > 0 && link.CATEGORY == kComDevLinkCategory)
      objects->AddComDevOntoList(link.objId, link.parID, thrname, true);
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetObjLinkRec") + "  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  SendBufferDataToClients2(&link, sizeof link, kObjLinkCode);
  return stored > 0;
}

bool TDM_44::xUpdateRangeRec(std::int32_t RangeID, std::int32_t& ObjID, const std::string& PreviosFunction) {
  TkrnObjCh* objects = kc.load();
  if (!StartTransaction(xROQuery)) return false;
  std::int32_t count = 0;
  try {
    Exec_Query(xROQuery,
               Format("select ID,ROOTOBJID,PARENTRANGEID,PRIMARYROOTID,STARTNUMBER,WIDTH,CARDSPERBRANCH,LABEL "
                      "from pr_ranges where ID=%d",
                      RangeID),
               true, true);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TFbField label = xROQuery.FieldByName("LABEL");
      if (objects != nullptr &&
          objects->Ranges_AddRange(IntOf(xROQuery, "ID"), IntOf(xROQuery, "ROOTOBJID"),
                                   IntOf(xROQuery, "PARENTRANGEID"), IntOf(xROQuery, "PRIMARYROOTID"),
                                   IntOf(xROQuery, "STARTNUMBER"), IntOf(xROQuery, "WIDTH"),
                                   static_cast<std::int16_t>(IntOf(xROQuery, "CARDSPERBRANCH")),
                                   label.IsNull() ? std::string() : label.AsString())) {
        ObjID = IntOf(xROQuery, "ROOTOBJID");
        ++count;
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(ThreadPlace("xGetRangeRec") + "  Ошибка:", std::string(E.what()) + "<-" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  KrnLogInfo("  Добавили записей - " + std::to_string(count));
  return count > 0;
}

void TDM_44::xDelInfoCamInCacheCust(std::int32_t LinkId, const std::string&) {
  TkrnObjCh* objects = kc.load();
  TkrnCustsCh* custs = kcusts.load();
  if (objects == nullptr || custs == nullptr) return;
  const std::optional<TLinksTableRec> link = objects->GetLinks_GetLinkInfoById(LinkId);
  if (!link) return;
  const std::optional<TLinksTableRec> parent = objects->GetLinks_GetLinkInfoById(link->parID);
  if (!parent) return;
  if (objects->GetLinks_GetVideoCamsForDevice(parent->objId).size() != 1) return;
  const std::int32_t card = objects->Get_CustIdByObjId(parent->objId);
  if (custs->Set_LinkCamToCust(card, 0) && card > 0) xSendAnotherCustById(*this, card, true);
}

}  // namespace qardoa::krn
