// Start-up loads of the card bindings, the access-control schedules, the phones, the time
// zones and the cards' notification status, through the read-only query of the module.
#include <exception>
#include <functional>
#include <string>

#include "kernel/custcache/cust_record.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/custcache/tz_cache.h"
#include "kernel/dbmodule/customer_row_fills.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"

namespace qardoa::krn {

namespace {

const char* const kLoadNoTransaction = "  Не смогли стартовать транзакцию. Выход. Кэш не заполнен.";

std::string LoadPlace(const TDM_44& Dm, const std::string& Operation) {
  return "Трэд(" + Dm.thrname + ") Функция(TDM_44." + Operation + ")  Ошибка:";
}

// Executes Sql on the read-only query and hands every row to Row; the count of rows Row
// accepted. Raises what the statement raises.
std::int32_t LoadRows(TDM_44& Dm, const std::string& Sql, const std::string& FillingLine,
                      const std::function<bool(TKrnQuery&)>& Row) {
  KrnLogInfo("  Выбираем записи из БД...");
  Dm.Exec_Query(Dm.xROQuery, Sql, false, false);
  KrnLogInfo("  Записи из БД выбраны");
  if (!FillingLine.empty()) KrnLogInfo(FillingLine);
  std::int32_t count = 0;
  for (; !Dm.xROQuery.Eof(); Dm.xROQuery.Next()) {
    if (Row(Dm.xROQuery)) ++count;
  }
  return count;
}

std::int16_t Field16(const TKrnQuery& Q, const char* Name) {
  return static_cast<std::int16_t>(Q.FieldByName(Name).AsInteger());
}

}  // namespace

TKrnACustsXORec ACustsXoFromRow(const TKrnQuery& q) {
  TKrnACustsXORec rec;
  rec.ID_CUST = q.FieldByName("ID_CUST").AsInteger();
  rec.Id_XO = q.FieldByName("ID_XO").AsInteger();
  rec.XO_Number = q.FieldByName("XO_NUMBER").AsInt64();
  rec.Who_Is_XO = q.FieldByName("WHO_IS_XO_HERE").AsInteger();
  return rec;
}

TKrnPhoneRec PhoneFromRow(const TKrnQuery& q) {
  TKrnPhoneRec rec;
  rec.ID_PHONE = q.FieldByName("ID_PHONE").AsInteger();
  rec.ID_OWNER = q.FieldByName("ID_OWNER").AsInteger();
  rec.OWNER_TYPE = Field16(q, "OWNER_TYPE");
  rec.PHONE_TYPE = Field16(q, "PHONE_TYPE");
  rec.SetPhone(q.FieldByName("PHONE").AsString());
  rec.SetCOMMENT(q.FieldByName("COMMENT").AsString());
  rec.CODE = q.FieldByName("CODE").AsInteger();
  const TFbField status = q.FieldByName("STATUS_NOTIFY");
  rec.STATUS_NOTIFY =
      static_cast<std::uint8_t>(TStatusNotifyPhoneHelper::getByInt(status.IsNull() ? 0 : status.AsInteger()));
  return rec;
}

void TDM_44::xKrnFillInCustNotificationStatus(const std::string&) {
  KrnLogInfo("Запрос настроек уведомления по карточкам");
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr) {
    KrnLogInfo("  Ошибка! Кэш Custs не создан.");
    return;
  }
  if (!StartTransaction(xROQuery)) {
    KrnLogInfo(kLoadNoTransaction);
    return;
  }
  struct TCommitAtEnd {
    TDM_44& Dm;
    ~TCommitAtEnd() { Dm.CommitTransaction(Dm.xROQuery); }
  } commit{*this};
  KrnLogInfo("  Выбираем настройки уведомления по карточкам...");
  Exec_Query(xROQuery,
             "Select c.id_cust, (select STATUS_NOTIFY from STATUS_CUST_NOTIFY(c.id_cust)) as STATUS_NOTIFY "
             "From Anothercust c Where((c.ObjId>0)and(c.RangeId>0)) Order by c.id_cust",
             false, false);
  KrnLogInfo("  Записи из БД выбраны");
  std::int32_t count = 0;
  for (; !xROQuery.Eof(); xROQuery.Next()) {
    const PKrnCustRec card = custs->Get_CustById(xROQuery.FieldByName("ID_CUST").AsInteger());
    if (card == nullptr) continue;
    ++count;
    const TFbField status = xROQuery.FieldByName("STATUS_NOTIFY");
    card->CustNotification =
        static_cast<TStatusNotifyCust>(TStatusNotifyCustHelper::getByInt(status.IsNull() ? 0 : status.AsInteger()));
  }
  KrnLogInfo("  Закончили обработку настроек уведомления карточек.");
  KrnLogInfo("  Количество карточек - " + std::to_string(count));
}

void TDM_44::xKrnFillInMemACustsXO(const std::string& PreviosFunction) {
  KrnLogInfo("A_CUSTS_XO");
  KrnLogInfo("  Создаем кэш ХО в карточках");
  TkrnACustsXoCache* cache = krnACustsXoCache.load();
  if (cache == nullptr) {
    KrnLogInfo("  Ошибка! Кэш ACustsXo не создан.");
    return;
  }
  try {
    if (!StartTransaction(xROQuery)) {
      KrnLogInfo(kLoadNoTransaction);
      return;
    }
    const std::int32_t count = LoadRows(
        *this, "Select Id_Cust, Id_Xo, Xo_Number, WHO_IS_XO_HERE  From AnotherCust_Xo order By Id_Cust, Id_Xo", "",
        [&](TKrnQuery& q) { return cache->AddACustsXo(ACustsXoFromRow(q)); });
    KrnLogInfo("  Кэш ХО в карточках заполнен. Количество добавленных записей в кэш: " + std::to_string(count));
  } catch (const std::exception& E) {
    KrnLogError(LoadPlace(*this, "xKrnFillInMemACustsXO"), std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

void TDM_44::xKrnFillInTzs(const std::string& PreviosFunction) {
  KrnLogInfo("AC, AL, TZ и Holidays ");
  KrnLogInfo("  Создаем кэши зон доступа, временных зон, уровней доступа и праздников.");
  TkrnTzCache* tz = krnTzCache.load();
  if (tz == nullptr) {
    KrnLogInfo("  Ошибка! Кэш Tz не создан.");
    return;
  }
  struct TTzTable {
    const char* Creating;
    const char* SizePrefix;
    std::size_t Size;
    const char* Filling;
    const char* CountPrefix;
    const char* Sql;
    std::function<bool(TKrnQuery&)> Row;
  };
  const TTzTable tables[] = {
      {"  Заполняем кэш зон доступа.", "  Размер одной записи в таблице зон доступа равен ", sizeof(TAZRec),
       "  Заполняем таблицу зон доступа...", "  Таблица зон доступа заполнена. Количество добавленных записей: ",
       "select ID,READERID from ACCESSZONES order by ID",
       [tz](TKrnQuery& q) {
         tz->UpdateAccZone(q.FieldByName("ID").AsInteger(), q.FieldByName("READERID").AsInteger());
         return true;
       }},
      {"  Заполняем кэш уровней доступа.", "  Размер одной записи в таблице уровней доступа равен ", sizeof(TKrnALRec),
       "  Заполняем таблицу уровней доступа...",
       "  Таблица уровней доступа заполнена. Количество добавленных записей: ",
       "select ID,AZID,TZID from ACCESSLEVELS order by ID",
       [tz](TKrnQuery& q) {
         return tz->UpdateAccLevel(q.FieldByName("ID").AsInteger(), q.FieldByName("AZID").AsInteger(),
                                   q.FieldByName("TZID").AsInteger()) >= 0;
       }},
      {"  Заполняем кэш праздников.", "  Размер одной записи в таблице праздников равен ", sizeof(TKrnHolidayRec),
       "  Заполняем таблицу праздников...", "  Таблица праздников заполнена. Количество добавленных записей: ",
       "select ID,HOLIDAY_DATE,STATUS from HOLIDAYS order by ID",
       [tz](TKrnQuery& q) {
         return tz->UpdateHoliday(q.FieldByName("ID").AsInteger(), q.FieldByName("HOLIDAY_DATE").AsDateTime(),
                                  Field16(q, "STATUS")) >= 0;
       }},
      {"  Заполняем кэш временных зон.", "  Размер одной записи в кэше равен ", sizeof(TKrnTzRec),
       "  Заполняем кэш временных зон...", "  Кэш вр. зон заполнен. Количество добавленных записей в кэш: ",
       "select tz, num, sthour, endhour, stminute, endminute, weekdays, holiday1, holiday2 from timezones order by tz, num",
       [tz](TKrnQuery& q) {
         TKrnTzRec rec;
         rec.ID_TZ = q.FieldByName("TZ").AsInteger();
         rec.NUM = q.FieldByName("NUM").AsInteger();
         rec.STHOUR = Field16(q, "STHOUR");
         rec.ENDHOUR = Field16(q, "ENDHOUR");
         rec.STMINUTE = Field16(q, "STMINUTE");
         rec.ENDMINUTE = Field16(q, "ENDMINUTE");
         rec.WEEKDAYS = Field16(q, "WEEKDAYS");
         rec.HOLIDAY1 = Field16(q, "HOLIDAY1");
         rec.HOLIDAY2 = Field16(q, "HOLIDAY2");
         tz->AddTZInterval(rec);
         return true;
       }},
  };
  try {
    for (const TTzTable& t : tables) {
      KrnLogInfo(t.Creating);
      if (!StartTransaction(xROQuery)) {
        KrnLogInfo(kLoadNoTransaction);
        CommitTransaction(xROQuery);
        return;
      }
      KrnLogInfo(std::string(t.SizePrefix) + std::to_string(t.Size) + " b");
      const std::int32_t count = LoadRows(*this, t.Sql, t.Filling, t.Row);
      KrnLogInfo(t.CountPrefix + std::to_string(count));
      CommitTransaction(xROQuery);
    }
  } catch (const std::exception& E) {
    KrnLogError(LoadPlace(*this, "xKrnFillTzs"), std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

void TDM_44::xKrnFillInPhones(const std::string& PreviosFunction) {
  KrnLogInfo("PHONES");
  KrnLogInfo("  Создаем кэш телефонов");
  TkrnPhonesCache* phones = krnPhonesCache.load();
  if (phones == nullptr) {
    KrnLogInfo("  Ошибка! Кэш PHONES не создан.");
    return;
  }
  KrnLogInfo("  Размер одной записи в кэше равен " + std::to_string(sizeof(TKrnPhoneRec)) + " b");
  try {
    if (!StartTransaction(xROQuery)) {
      KrnLogInfo(kLoadNoTransaction);
      return;
    }
    const std::int32_t count = LoadRows(
        *this,
        "select id_phone, id_owner, owner_type, phone_type, phone, comment, code, status_notify from phones "
        "order by id_owner, owner_type",
        "  Заполняем кэш телефонов...", [&](TKrnQuery& q) { return phones->AddPhone(PhoneFromRow(q)); });
    KrnLogInfo("  Кэш телефонов заполнен. Количество добавленных записей в кэш: " + std::to_string(count));
  } catch (const std::exception& E) {
    KrnLogError(LoadPlace(*this, "xKrnFillInPhones"), std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

void TDM_44::xKrnFillTimeZones(const std::string&) {
  TkrnTimeZonesCache* zones = krnTimeZonesCache.load();
  if (zones == nullptr) {
    KrnLogInfo("  Ошибка кэш временных поясов не создан. Выход.");
    return;
  }
  try {
    if (!StartTransaction(xROQuery)) {
      KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш временных поясов не заполнен.");
      return;
    }
    zones->AddTimeZone(0, "использовать часовой пояс Ядра", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    Exec_Query(xROQuery, "select * from TIME_ZONE_LIST order by ID_TIMEZONE", false, false);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const TKrnQuery& q = xROQuery;
      zones->AddTimeZone(q.FieldByName("ID_TIMEZONE").AsInteger(), q.FieldByName("TIMEZONE_TEXT").AsString(),
                         Field16(q, "BIAS"), Field16(q, "STANDARD_BIAS"), Field16(q, "DAYLIGHT_BIAS"),
                         Field16(q, "STANDARD_START_MONTH"), Field16(q, "STANDARD_START_DAY_OF_WEEK"),
                         Field16(q, "STANDARD_START_DO_WOC_CURRENCE"), q.FieldByName("STANDARD_START_TIME").AsDateTime(),
                         Field16(q, "DAYLIGHT_START_MONTH"), Field16(q, "DAYLIGHT_START_DAY_OF_WEEK"),
                         Field16(q, "DAYLIGHT_START_DO_WOC_CURRENCE"), q.FieldByName("DAYLIGHT_START_TIME").AsDateTime(),
                         Field16(q, "IS_ACTIVE"));
    }
    const TDateTimeParts now = DecodeDateTime(Now());
    zones->SetNextCheck(Date() + EncodeTime(now.Hour, 0, 1, 0));
    Tabc changed;
    zones->CalcCurBias_ByAllTimeZome(changed, false);
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xKrnFillTimeZones", E.what());
  }
  CommitTransaction(xROQuery);
}

}  // namespace qardoa::krn
