// The load of the key holders, their keys and the zone sanctions into their three caches,
// at start and on a workstation's reload request.
#include <algorithm>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

namespace {

using TSanction = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// What one load read: the ids of the keys and the sanctions, sorted.
struct TPersonsKeysSeen {
  std::vector<std::int32_t> Keys;
  std::vector<TSanction> Sanctions;
};

std::int16_t Field16(const TKrnQuery& Q, const char* Name) {
  return static_cast<std::int16_t>(Q.FieldByName(Name).AsInteger());
}

TKrnPersonInfo PersonOfRow(const TKrnQuery& Q) {
  TKrnPersonInfo person;
  person.Id_Person = Q.FieldByName("ID_XO").AsInteger();
  person.SetTABNUM(Q.FieldByName("TABNUM").AsString());
  person.SetName1(Q.FieldByName("NAME").AsString());
  person.SetName2(Q.FieldByName("PATRONYMIC").AsString());
  person.SetName3(Q.FieldByName("SURNAME").AsString());
  person.GENDER = Field16(Q, "GENDER");
  person.Dep = Q.FieldByName("DEPARTMENT").AsInteger();
  person.JOB = Q.FieldByName("JOB").AsInteger();
  person.groupId = Q.FieldByName("GROUPID").AsInteger();
  person.Photo_id = Q.FieldByName("FOTO_ID").AsInteger();
  person.SetWORKPLACE(Q.FieldByName("WORKPLACE").AsString());
  return person;
}

TKrnPersonKey KeyOfRow(const TKrnQuery& Q) {
  TKrnPersonKey key;
  key.Id_Key = Q.FieldByName("ID_KEY").AsInteger();
  key.PIN = Q.FieldByName("XO_KEY").AsInt64();
  key.Id_Person = Q.FieldByName("ID_XO").AsInteger();
  key.Curr_Zone_id = Q.FieldByName("ID_AZ").AsInteger();
  key.Curr_Reader_id = Q.FieldByName("ID_READER").AsInteger();
  key.Reader_type = Field16(Q, "READERTYPE");
  key.id_level = Q.FieldByName("ID_LEVEL").AsInteger();
  key.DeliveryDT = Q.FieldByName("DELIVERY_DATE").AsDateTime();
  key.ValidStartDT = Q.FieldByName("VALIDITY_START").AsDateTime();
  key.ValidStopDT = Q.FieldByName("VALIDITY_END").AsDateTime();
  key.isActive = Q.FieldByName("ISACTIVE").AsInteger() == 1;
  key.Pass_type = Q.FieldByName("PASS_TYPE").AsInteger();
  key.APB = Q.FieldByName("ANTIPASSBACK").AsInteger() == 1;
  key.Curr_Zone_DT = Q.FieldByName("DATETIME").AsDateTime();
  key.IsEmergencyKey = Field16(Q, "IS_EMERGENCY_KEY");
  key.OWNER_TYPE = Q.FieldByName("OWNER_TYPE").AsInteger();
  key.KEY_TYPE = Q.FieldByName("KEY_TYPE").AsInteger();
  return key;
}

// The key's PIN as the key cache holds it now (a copy: another thread may rewrite the
// record); 0 when it is not cached.
std::int64_t CachedPin(TkrnPersonsKeysCache& Keys, std::int32_t Id_Key) {
  TKrnPersonKey key;
  if (Id_Key == 0 || !Keys.Get_KeyById2(Id_Key, key)) return 0;
  return key.PIN;
}

// Removes the keys and sanctions that were cached before the load and that the database no
// longer holds; entries another thread added meanwhile are left alone.
void RemoveVanished(TPersonsKeysSeen& Seen, TkrnPersonsKeysCache& Keys, TkrnZoneXoKeyCache* Zones,
                    const Tabc& KeysBefore, const TZxkArr& SanctionsBefore) {
  std::sort(Seen.Keys.begin(), Seen.Keys.end());
  std::sort(Seen.Sanctions.begin(), Seen.Sanctions.end());
  if (Zones != nullptr) {
    for (const TZxk& s : SanctionsBefore) {
      if (!std::binary_search(Seen.Sanctions.begin(), Seen.Sanctions.end(), TSanction{s.Id_Zone, s.Id_Key, s.id_key2})) {
        Zones->DelZoneXoKey(s.Id_Zone, s.Id_Key, s.id_key2);
      }
    }
  }
  for (const std::int32_t id : KeysBefore) {
    if (!std::binary_search(Seen.Keys.begin(), Seen.Keys.end(), id)) Keys.DelKey(id);
  }
}

}  // namespace

bool TDM_44::xKrnFillInMemPersonsAndKeys(const std::string& PreviosFunction) {
  TkrnPersonsCache* persons = kpersons.load();
  if (persons != nullptr) persons->ClearAll();
  KrnLogInfo("PERSONS");
  KrnLogInfo("  Создаем кэш персон");
  if (persons == nullptr) {
    KrnLogInfo("  Ошибка! Кэш Persons не создан.");
    return false;
  }
  if (!StartTransaction(xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш не заполнен.");
    return false;
  }
  struct TCommitAtEnd {
    TDM_44& Dm;
    ~TCommitAtEnd() { Dm.CommitTransaction(Dm.xROQuery); }
  } commit{*this};
  TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
  TkrnZoneXoKeyCache* zones = krnZoneXoKeyCache.load();
  const Tabc keysBefore = keys != nullptr ? keys->Get_AllKeyIds() : Tabc();
  const TZxkArr sanctionsBefore = zones != nullptr ? zones->Get_AllSanctions() : TZxkArr();
  TPersonsKeysSeen seen;
  try {
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery,
               "select ID_XO,TABNUM,NAME,PATRONYMIC,SURNAME,GENDER,DEPARTMENT,JOB,GROUPID,FOTO_ID,WORKPLACE "
               "from xo order by id_xo",
               false, false);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш персон...");
    std::int32_t count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      persons->AddPerson3(PersonOfRow(xROQuery));
      ++count;
    }
    KrnLogInfo("  Кэш персон заполнен. Количество добавленных персон в кэш: " + std::to_string(count));

    KrnLogInfo("  Создаем кэш ключей");
    if (keys != nullptr) {
      KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(TkrnPersonsKeysCache::KeyRecSize()) + " b");
    }
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery,
               "select xo_keys.*, keys_passes.id_az, keys_passes.id_reader, keys_passes.DateTime from xo_keys "
               "Left outer join keys_passes ON xo_keys.id_key=keys_passes.id_key order by xo_keys.id_key",
               false, false);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш ключей...");
    count = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnPersonKey key = KeyOfRow(xROQuery);
      persons->AddKeyToPerson(key.Id_Person, key);
      if (keys != nullptr) keys->AddKey(key);
      seen.Keys.push_back(key.Id_Key);
      ++count;
    }
    KrnLogInfo("  Кэш ключей заполнен. Количество добавленных ключей в кэш: " + std::to_string(count));

    KrnLogInfo("  Создаем кэш зон и ключей");
    KrnLogInfo("  Выбираем записи из БД...");
    Exec_Query(xROQuery, "select id_zone, id_key, id_key2 from zone_xo_key where rights = 1 order by id_zone, id_key, id_key2 ",
               false, false);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем кэш зон и ключей...");
    count = 0;
    if (keys != nullptr && zones != nullptr) {
      for (; !xROQuery.Eof(); xROQuery.Next()) {
        TKrnZoneXoKeyRec rec;
        rec.Id_Zone = xROQuery.FieldByName("ID_ZONE").AsInteger();
        rec.Id_Key = xROQuery.FieldByName("ID_KEY").AsInteger();
        rec.Id_Key2 = xROQuery.FieldByName("ID_KEY2").AsInteger();
        rec.Key1_PIN = CachedPin(*keys, rec.Id_Key);
        rec.Key2_PIN = CachedPin(*keys, rec.Id_Key2);
        zones->AddZoneXoKey(rec);
        seen.Sanctions.emplace_back(rec.Id_Zone, rec.Id_Key, rec.Id_Key2);
        ++count;
      }
    }
    KrnLogInfo("  Кэш ключей и зон заполнен. Количество добавленных записей в кэш: " + std::to_string(count));
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnFillInMemPersonsAndKeys)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
    return false;
  }
  if (keys != nullptr) RemoveVanished(seen, *keys, zones, keysBefore, sanctionsBefore);
  return true;
}

}  // namespace qardoa::krn
