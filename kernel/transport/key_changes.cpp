#include "kernel/transport/key_changes.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/applier_feed_operations.h"
#include "kernel/feeds/key_holder_parts.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/xml_values.h"
#include "kernel/transport/access_uploads.h"
#include "kernel/transport/change_dispatch.h"
#include "kernel/transport/update_handler.h"

namespace qardoa::krn {

namespace {

// "Обработка <object> <action>, сообщение " and the text, for the actions the object logs.
void LogChangeCase(const char* Object, std::initializer_list<std::int32_t> Logged, const TChangeMsg& M) {
  static const char* const kActions[] = {"qrdActAdd", "qrdActMassAdd", "qrdActDel",
                                         "qrdActMassDel", "qrdActUpd", "qrdActMassUpd"};
  if (M.actCode < 4 || M.actCode > 9 || std::find(Logged.begin(), Logged.end(), M.actCode) == Logged.end()) return;
  XoKeyCaseLog(std::string("Обработка ") + Object + " " + kActions[M.actCode - 4] + ", сообщение ", M.Text);
}

constexpr const char* kZoneKeyWhere = "TKrnUpdateHandler.DoUpdateQardoObject qrdObjZoneXoKey";

std::int64_t Int64Of(const std::string& Xml, const char* Tag, std::int64_t Default) {
  return StrToInt64OrDefault(TrimBlanks(GetValueFromXML(Xml, Tag)), Default);
}

std::string CmpWhere(const char* Kind, const char* Action) {
  return std::string("TKrnUpdateHandler.DoUpdateQardoObject ") + Kind + " " + Action + " CMP_STR";
}

// An item list: the Tag elements, or a compressed list of them when none is in the text.
void ListOrCompressed(TChangeMsg& M, const char* Tag, const char* Kind, const char* Action) {
  if (!XMLNodeAssigned(M.Text, Tag)) TakeCompressedList(M, CmpWhere(Kind, Action).c_str());
}

void Search(const TChangeMsg& M, std::int32_t ZoneId, std::int32_t XOid, std::int32_t KeyId, std::int32_t KeyId2,
            std::int32_t IdReader, std::int32_t IdAccLevel, std::int32_t AIdAccZone) {
  SearchKeysAutoloadDevices(M.DM, ZoneId, XOid, KeyId, KeyId2, IdReader, IdAccLevel, AIdAccZone);
}

bool CachedPerson(std::int32_t Id, TKrnPersonInfo& Out) {
  TkrnPersonsCache* persons = kpersons.load();
  if (persons == nullptr) return false;
  bool found = false;
  persons->ProcessPerson(
      [&](TKrnPersonInfo* P) {
        if (P == nullptr || P->Id_Person != Id) return;
        Out = *P;
        found = true;
      },
      Id);
  return found;
}

TKrnPersonInfo NewPerson(std::int32_t Id) {
  TKrnPersonInfo p{};
  p.Id_Person = Id;
  return p;
}

}  // namespace

bool loadXOUpdFromXML(TKrnPersonInfo& Person, const std::string& Item) {
  try {
    const auto has = [&](const char* Tag) { return XMLNodeAssigned(Item, Tag); };
    if (has("TABNUM")) Person.SetTABNUM(GetValueFromXML(Item, "TABNUM"));
    if (has("NAME")) Person.SetName1(GetValueFromXML(Item, "NAME"));
    if (has("PATR")) Person.SetName2(GetValueFromXML(Item, "PATR"));
    if (has("SURN")) Person.SetName3(GetValueFromXML(Item, "SURN"));
    if (has("WORKPL")) Person.SetWORKPLACE(GetValueFromXML(Item, "WORKPL"));
    if (has("GEND")) Person.GENDER = static_cast<std::int16_t>(GetValueFromXML(Item, "GEND", -1));
    if (has("DEP")) Person.Dep = GetValueFromXML(Item, "DEP", -1);
    if (has("JOB")) Person.JOB = GetValueFromXML(Item, "JOB", -1);
    if (has("GROUP_ID")) Person.groupId = GetValueFromXML(Item, "GROUP_ID", -1);
    if (has("PHOTO")) Person.Photo_id = GetValueFromXML(Item, "PHOTO", -1);
    return GetValueFromXML(Item, "SENDUPD", 0) == 1;
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadXOUpdFromXML", E.what());
    return false;
  }
}

void loadKeyUpdFromXML(TKrnPersonKey& Key, const std::string& Item) {
  try {
    const auto has = [&](const char* Tag) { return XMLNodeAssigned(Item, Tag); };
    if (has("ID_XO")) Key.Id_Person = GetValueFromXML(Item, "ID_XO", -1);
    if (has("XO_KEY")) Key.PIN = Int64Of(Item, "XO_KEY", 0);
    if (has("IS_EM_KEY")) Key.IsEmergencyKey = static_cast<std::int16_t>(GetValueFromXML(Item, "IS_EM_KEY", 0));
    if (has("ACCLEV")) Key.id_level = GetValueFromXML(Item, "ACCLEV", -1);
    if (has("DELIV")) Key.DeliveryDT = StrToDateTimeKrn(TrimBlanks(GetValueFromXML(Item, "DELIV")));
    if (has("START")) Key.ValidStartDT = StrToDateTimeKrn(TrimBlanks(GetValueFromXML(Item, "START")));
    if (has("FINISH")) Key.ValidStopDT = StrToDateTimeKrn(TrimBlanks(GetValueFromXML(Item, "FINISH")));
    if (has("IS_ACTIVE")) Key.isActive = GetValueFromXML(Item, "IS_ACTIVE", 0) == 1;
    if (has("PASS_TYPE")) Key.Pass_type = GetValueFromXML(Item, "PASS_TYPE", -1);
    if (has("APB")) Key.APB = GetValueFromXML(Item, "APB", 0) == 1;
    if (has("OWNER_TYPE")) Key.OWNER_TYPE = GetValueFromXML(Item, "OWNER_TYPE", 1);
  } catch (const std::exception& E) {
    KrnLogError("TKrnUpdateHandler.loadKeyUpdFromXML", E.what());
  }
}

// --- Key holders (4).

namespace {

void KeyHolderAdd(TChangeMsg& M, TkrnPersonsCache& Persons) {
  std::string item;
  bool have = TakeItem(M.Text, "XO", item);
  if (!have && TakeCompressedList(M, CmpWhere("qrdObjXo", "qrdActAdd").c_str())) have = TakeItem(M.Text, "XO", item);
  if (!have) {
    const std::int32_t id = GetValueFromXML(M.Text, "ID_XO", -1);
    if (id <= 0) return;
    TKrnPersonInfo p = NewPerson(id);
    p.SetName1(GetValueFromXML(M.Text, "NAME"));
    p.SetName2(GetValueFromXML(M.Text, "PATR"));
    p.SetName3(GetValueFromXML(M.Text, "SURN"));
    p.SetWORKPLACE(GetValueFromXML(M.Text, "WORKPL"));
    Persons.AddPerson2(p, false);
    return;
  }
  const std::int32_t id = GetValueFromXML(item, "ID_XO", -1);
  if (id <= 0) return;
  TKrnPersonInfo p = NewPerson(id);
  loadXOUpdFromXML(p, item);
  Persons.AddPerson(p);
}

}  // namespace

void ApplyKeyHolderChange(TChangeMsg& M) {
  LogChangeCase("qrdObjXo", {4, 5, 8, 9}, M);
  TkrnPersonsCache* persons = kpersons.load();
  if (persons == nullptr) return;
  std::string item;
  switch (M.actCode) {
    case 4:
      KeyHolderAdd(M, *persons);
      break;
    case 5:
      while (TakeItem(M.Text, "XO", item)) {
        const std::int32_t id = GetValueFromXML(item, "ID_XO", -1);
        if (id <= 0) break;
        TKrnPersonInfo p = NewPerson(id);
        const bool send = loadXOUpdFromXML(p, item);
        persons->AddPerson2(p, false);
        if (send && M.DM != nullptr) Pers_SendEvent(*M.DM, &p);
      }
      break;
    case 7:
      ListOrCompressed(M, "XO", "qrdObjXo", "qrdActMassDel");
      while (TakeItem(M.Text, "XO", item)) {
        const std::int32_t id = GetValueFromXML(item, "ID_XO", -1);
        if (id <= 0) break;
        persons->DelPerson(id, true);
      }
      break;
    case 8: {
      const std::int32_t id = GetValueFromXML(M.Text, "ID_XO", -1);
      if (id <= 0) break;
      TKrnPersonInfo p{};
      if (!CachedPerson(id, p)) {
        XoKeyLog(Format("Не нашли ХО(DoUpdateQardoObject) не обновляем, id=%d", id));
        break;
      }
      loadXOUpdFromXML(p, M.Text);
      persons->AddPerson(p);
      break;
    }
    case 9:
      ListOrCompressed(M, "XO", "qrdObjXo", "qrdActMassUpd");
      while (TakeItem(M.Text, "XO", item)) {
        const std::int32_t id = GetValueFromXML(item, "ID_XO", -1);
        if (id <= 0) break;
        TKrnPersonInfo p{};
        if (!CachedPerson(id, p)) {
          p = NewPerson(id);
          XoKeyLog(Format("Не нашли ХО(DoUpdateQardoObject) создали запись ХО, id=%d", id));
        }
        const bool send = loadXOUpdFromXML(p, item);
        persons->AddPerson(p);
        if (send && M.DM != nullptr) Pers_SendEvent(*M.DM, &p);
      }
      break;
    default:
      break;
  }
}

// --- Keys (5).

namespace {

TKrnPersonKey NewKey(std::int32_t KeyId) {
  TKrnPersonKey k{};
  k.Id_Key = KeyId;
  k.Reader_type = 0;
  k.id_level = -1;
  k.Pass_type = -1;
  k.Curr_Zone_id = -1;
  k.Curr_Reader_id = -1;
  k.OWNER_TYPE = 1;
  return k;
}

void KeyAdd(TChangeMsg& M, TkrnPersonsKeysCache& Keys) {
  const std::int32_t keyId = GetValueFromXML(M.Text, "ID_KEY", -1);
  const std::int32_t xoId = GetValueFromXML(M.Text, "ID_XO", -1);
  if (keyId <= 0 || xoId <= 0) return;
  TKrnPersonKey k = NewKey(keyId);
  k.Id_Person = xoId;
  k.PIN = Int64Of(M.Text, "XO_KEY", -1);
  k.IsEmergencyKey = static_cast<std::int16_t>(GetValueFromXML(M.Text, "IS_EM_KEY", 0));
  Keys.AddKey(k);
  if (GetValueFromXML(M.Text, "UPD_FROM_DB", -1) == 1 && M.DM != nullptr) xGetKey(*M.DM, keyId, k);
  if (k.Pass_type > 0 && k.isActive) {
    std::vector<TKrnKeysUploaderEvent> list;
    AddKeysUploaderEvent(list, k.PIN, k.id_level, -1, k.Pass_type, kucAddKeyByLevelId, k.ValidStartDT,
                         k.ValidStopDT);
    M.H.ChangeKeysIntoDevs(list, M.DM);
  }
  Search(M, -1, xoId, keyId, -1, -1, k.id_level, 0);
  Search(M, -1, xoId, keyId, -1, 0, 0, 0);
  if (TkrnPersonsCache* persons = kpersons.load()) persons->AddKeyToPerson(xoId, k);
}

void KeyMassDelete(TChangeMsg& M, TkrnPersonsKeysCache& Keys) {
  std::vector<TKrnKeysUploaderEvent> list;
  ListOrCompressed(M, "KEY", "qrdObjKey", "qrdActMassDel");
  std::string item;
  while (TakeItem(M.Text, "KEY", item)) {
    const std::int32_t keyId = GetValueFromXML(item, "ID_KEY", -1);
    if (keyId <= 0) break;
    TKrnPersonKey old{};
    if (Keys.Get_KeyById2(keyId, old)) {
      AddKeysUploaderEvent(list, old.PIN, old.id_level, -1, -1, kucDelKeyByLevelId, 0, 0);
      Search(M, -1, old.Id_Person, keyId, -1, old.Curr_Reader_id, old.id_level, 0);
    }
    Keys.DelKey(keyId);
  }
  M.H.ChangeKeysIntoDevs(list, M.DM);
}

void KeyMassUpdate(TChangeMsg& M, TkrnPersonsKeysCache& Keys) {
  std::vector<TKrnKeysUploaderEvent> list;
  ListOrCompressed(M, "KEY", "qrdObjKey", "qrdActMassUpd");
  std::string item;
  while (TakeItem(M.Text, "KEY", item)) {
    const std::int32_t keyId = GetValueFromXML(item, "ID_KEY", -1);
    if (keyId <= 0) break;
    TKrnPersonKey old{};
    const bool hadOld = Keys.Get_KeyById2(keyId, old);
    if (hadOld && old.Pass_type > 0)
      AddKeysUploaderEvent(list, old.PIN, old.id_level, -1, -1, kucDelKeyByLevelId, 0, 0);
    TKrnPersonKey k{};
    if (GetValueFromXML(item, "UPD_FROM_DB", -1) == 1) {
      if (hadOld) k = old;
      if (M.DM != nullptr) xGetKey(*M.DM, keyId, k);
    } else {
      k = NewKey(keyId);
      k.Pass_type = 0;
      k.Curr_Zone_DT = 0;
      loadKeyUpdFromXML(k, item);
    }
    if (hadOld && old.id_level != k.id_level) Search(M, -1, old.Id_Person, keyId, -1, -1, old.id_level, 0);
    Keys.UpdKey(k);
    if (k.Pass_type > 0 && k.isActive)
      AddKeysUploaderEvent(list, k.PIN, k.id_level, -1, k.Pass_type, kucAddKeyByLevelId, k.ValidStartDT,
                           k.ValidStopDT);
    Search(M, -1, k.Id_Person, keyId, -1, k.Curr_Reader_id, k.id_level, 0);
  }
  M.H.ChangeKeysIntoDevs(list, M.DM);
}

}  // namespace

void ApplyKeyChange(TChangeMsg& M) {
  LogChangeCase("qrdObjKey", {4, 6, 7, 9}, M);
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  if (M.actCode == 6) {
    const std::int32_t keyId = GetValueFromXML(M.Text, "ID_KEY", -1);
    const std::int32_t xoId = GetValueFromXML(M.Text, "ID_XO", -1);
    Search(M, -1, xoId, keyId, -1, 0, 0, 0);
    if (keyId <= 0 || keys == nullptr) return;
    keys->DelKey(keyId);
    if (TkrnPersonsCache* persons = kpersons.load(); persons != nullptr && xoId > 0)
      persons->DelKeyFromPerson(xoId, keyId);
    return;
  }
  if (keys == nullptr) return;
  switch (M.actCode) {
    case 4: KeyAdd(M, *keys); break;
    case 7: KeyMassDelete(M, *keys); break;
    case 9: KeyMassUpdate(M, *keys); break;
    default: break;
  }
}

// --- Zone sanctions (6).

namespace {

// A cached key's code; 0 when it is not cached or negative.
std::int64_t CachedPin(TkrnPersonsKeysCache& Keys, std::int32_t KeyId) {
  TKrnPersonKey k{};
  if (KeyId <= 0 || !Keys.Get_KeyById2(KeyId, k) || k.PIN < 0) return 0;
  return k.PIN;
}

std::int64_t DbPin(TChangeMsg& M, std::int32_t KeyId) {
  if (M.DM == nullptr) return 0;
  const std::int64_t pin = M.DM->xGetIntValueTemplateFunc("select xo_key from xo_keys where id_key = " +
                                                              std::to_string(KeyId),
                                                          "xGetIntValueTemplateFunc", "DoUpdateQardoObject");
  return pin < 0 ? 0 : pin;
}

void SearchSanction(const TChangeMsg& M, std::int32_t Zone, std::int32_t Key, std::int32_t Key2) {
  Search(M, Zone, -1, Key, Key2, 0, 0, 0);
}

// A sanction from the text: codes from the cache, and for a single change (DbFallback)
// from the database when the cache does not hold the key; a list's elements use the
// cache only.
void SanctionAdd(TChangeMsg& M, const std::string& Xml, TkrnZoneXoKeyCache& Sanctions, TkrnPersonsKeysCache& Keys,
                 bool DbFallback) {
  const std::int32_t zone = GetValueFromXML(Xml, "ID_ZONE", -1);
  const std::int32_t key = GetValueFromXML(Xml, "ID_KEY", -1);
  const std::int32_t key2 = GetValueFromXML(Xml, "ID_KEY2", -1);
  if (zone <= 0 || key <= 0) return;
  const auto pin = [&](std::int32_t KeyId) {
    const std::int64_t cached = CachedPin(Keys, KeyId);
    return cached <= 0 && DbFallback ? DbPin(M, KeyId) : cached;
  };
  TKrnZoneXoKeyRec r{};
  r.Id_Zone = zone;
  r.Id_Key = key;
  r.Id_Key2 = key2;
  r.Key1_PIN = pin(key);
  if (key2 > 0) r.Key2_PIN = pin(key2);
  Sanctions.AddZoneXoKey(r);
  SearchSanction(M, zone, key, key2);
}

void SanctionDelete(TChangeMsg& M, const std::string& Xml, TkrnZoneXoKeyCache& Sanctions) {
  const std::int32_t z = GetValueFromXML(Xml, "ID_ZONE", -1);
  const std::int32_t k = GetValueFromXML(Xml, "ID_KEY", -1);
  const std::int32_t k2 = GetValueFromXML(Xml, "ID_KEY2", -1);
  SearchSanction(M, z, k, k2);
  if (z > 0 && k < 0 && k2 < 0) Sanctions.DelZoneXoKeyByIdZone(z);
  if (z < 0 && k > 0 && k2 < 0) Sanctions.DelZoneXoKeyByIdKey(k);
  if (z < 0 && k < 0 && k2 > 0) Sanctions.DelZoneXoKeyByIdKey(k2);
  if (z > 0 && k > 0) Sanctions.DelZoneXoKey(z, k, k2);
}

}  // namespace

void ApplyZoneKeyChange(TChangeMsg& M) {
  LogChangeCase("qrdObjZoneXoKey", {4, 5, 6, 7, 9}, M);
  TkrnZoneXoKeyCache* sanctions = krnZoneXoKeyCache.load();
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  if (sanctions == nullptr || keys == nullptr) {
    KrnLogError(kZoneKeyWhere, "кэши = nil");
    return;
  }
  std::string item;
  switch (M.actCode) {
    case 4:
      SanctionAdd(M, M.Text, *sanctions, *keys, true);
      break;
    case 5:
      ListOrCompressed(M, "ZONE_KEY", "qrdObjZoneXoKey", "qrdActMassAdd");
      if (!XMLNodeAssigned(M.Text, "ZONE_KEY")) {
        while (TakeItem(M.Text, "REC", item)) SanctionAdd(M, item, *sanctions, *keys, true);
        break;
      }
      while (TakeItem(M.Text, "ZONE_KEY", item)) SanctionAdd(M, item, *sanctions, *keys, false);
      break;
    case 6:
      SanctionDelete(M, M.Text, *sanctions);
      break;
    case 7:
      ListOrCompressed(M, "ZONE_KEY", "qrdObjZoneXoKey", "qrdActMassDel");
      while (TakeItem(M.Text, "ZONE_KEY", item)) SanctionDelete(M, item, *sanctions);
      break;
    case 9:
      ListOrCompressed(M, "ZONE_KEY", "qrdObjZoneXoKey", "qrdActMassUpd");
      while (TakeItem(M.Text, "ZONE_KEY", item)) SanctionAdd(M, item, *sanctions, *keys, false);
      break;
    default:
      break;
  }
}

// --- Key holders bound to cards (7).

namespace {

TKrnACustsXORec BindingOf(const std::string& Xml) {
  TKrnACustsXORec r{};
  r.ID_CUST = GetValueFromXML(Xml, "ID_CUST", -1);
  r.Id_XO = GetValueFromXML(Xml, "ID_XO", -1);
  r.XO_Number = Int64Of(Xml, "XO_NUM", -1);
  r.Who_Is_XO = GetValueFromXML(Xml, "WHO_IS_XO", -1);
  return r;
}

}  // namespace

void ApplyCardBindingChange(TChangeMsg& M) {
  LogChangeCase("qrdObjAnotherCustXO", {4, 6, 8, 9}, M);
  TkrnACustsXoCache* bindings = krnACustsXoCache.load();
  if (bindings == nullptr) return;
  std::string item;
  switch (M.actCode) {
    case 4: {
      const TKrnACustsXORec r = BindingOf(M.Text);
      if (r.ID_CUST > 0 && r.Id_XO > 0)
        bindings->AddACustsXo(r);
      else if (r.ID_CUST > 0 && r.Id_XO == -1 && M.DM != nullptr)
        M.DM->xAddACustsXoByIdCust(r.ID_CUST, "krnUpdate.DoUpdateQardoObject");
      break;
    }
    case 6: {
      const TKrnACustsXORec r = BindingOf(M.Text);
      if (r.ID_CUST > 0 && r.Id_XO > 0) {
        bindings->DelACustsXo(r.ID_CUST, r.Id_XO);
      } else if (r.ID_CUST > 0 && r.Id_XO == -1) {
        for (const TPersPL2& p : bindings->Get_XosByIdCust(r.ID_CUST))
          if (p.Id_Person > 0) bindings->DelACustsXo(r.ID_CUST, p.Id_Person);
      }
      break;
    }
    case 7:
      ListOrCompressed(M, "AC_XO", "qrdObjAnotherCustXO", "qrdActMassDel");
      while (TakeItem(M.Text, "AC_XO", item)) {
        const TKrnACustsXORec r = BindingOf(item);
        if (r.ID_CUST > 0 && r.Id_XO > 0) bindings->DelACustsXo(r.ID_CUST, r.Id_XO);
      }
      break;
    case 8: {
      const TKrnACustsXORec r = BindingOf(M.Text);
      if (r.ID_CUST > 0 && r.Id_XO > 0 && r.XO_Number >= 0)
        bindings->AddACustsXo(r);
      else
        bindings->Set_NewXoNumByIdCustAndIdXo(r.ID_CUST, r.Id_XO, r.XO_Number, r.Who_Is_XO);
      break;
    }
    case 9:
      ListOrCompressed(M, "AC_XO", "qrdObjAnotherCustXO", "qrdActMassUpd");
      while (TakeItem(M.Text, "AC_XO", item)) {
        const TKrnACustsXORec r = BindingOf(item);
        if (r.ID_CUST <= 0 || r.Id_XO <= 0) continue;
        if (bindings->Get_ByIdCustAndIdXo(r.ID_CUST, r.Id_XO) < 0)
          bindings->AddACustsXo(r);
        else
          bindings->Set_NewXoNumByIdCustAndIdXo(r.ID_CUST, r.Id_XO, r.XO_Number, r.Who_Is_XO);
      }
      break;
    default:
      break;
  }
}

// --- Key-holder photos (51).

void ApplyPhotoChange(TChangeMsg& M) {
  if (!XMLNodeAssigned(M.Text, "XOPHOTO") || M.DM == nullptr) return;
  TKrnMemoryStream ms;
  std::string value;
  while (TakeItem(M.Text, "ID", value)) {
    std::int32_t id = 0;
    if (!TryStrToInt32(TrimBlanks(value), id)) break;
    if (id <= 0) continue;
    ms.Bytes.clear();
    ms.Position = 0;
    if (M.actCode != 7) xGetXOPhoto(*M.DM, ms, id);
    if (M.actCode == 7 || !ms.Bytes.empty())
      Pers_SendPhotoEvent(*M.DM, id, static_cast<std::int32_t>(ms.Bytes.size()), ms);
  }
}

}  // namespace qardoa::krn
