#include "kernel/custcache/db_api_queries.h"

#include <exception>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/globals/text_sql_xml.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kProgramObjectType = 144;
constexpr std::uint32_t kBanEventClass = 1064960;
constexpr std::size_t kJournalTextChars = 200;

void LogFailure(std::string_view Name) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    KrnLogError(Name, e.what());
  } catch (...) {
    KrnLogError(Name, "unknown exception");
  }
}

// The first Count characters of a UTF-8 text.
std::string FirstChars(const std::string& Text, std::size_t Count) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < Text.size() && n < Count; ++n) {
    ++at;
    while (at < Text.size() && (static_cast<unsigned char>(Text[at]) & 0xC0) == 0x80) ++at;
  }
  return Text.substr(0, at);
}

// The names of the notified kinds in Code, without the last "; " when the text is short.
std::string EventsText(std::int32_t Code) {
  std::string text = NotifyMaskToText(static_cast<std::uint32_t>(Code));
  const std::size_t chars = Utf8CharCount(text);
  if (chars > 2 && chars <= 199) text.resize(text.size() - 2);
  return text;
}

std::int32_t ReadInt(TFbTransaction& Tr, std::string_view Sql, std::initializer_list<TFbValue> Params,
                     std::int32_t Default) {
  TFbResultSet rows = Tr.Open(Sql, Params);
  if (rows.Eof() || rows.Field(0).IsNull()) return Default;
  return rows.Field(0).AsInteger();
}

// The stored phone an InsertPhone call names.
struct TStoredPhone {
  bool Found = false;
  std::int32_t Id = -1;
  std::int32_t Code = 0;
  std::int32_t Status = 1;
};

TStoredPhone FindStoredPhone(TFbTransaction& Tr, const TRecPhone& Phone) {
  TStoredPhone stored;
  TFbResultSet rows = Tr.Open(
      "select ID_PHONE, CODE, STATUS_NOTIFY from PHONES where ID_OWNER = ? and PHONE_TYPE = ? "
      "and PHONE = ?",
      {Phone.IdOwner, Phone.TypePhone, Phone.GetPhone()});
  if (rows.Eof() || rows.Field(0).IsNull() || rows.Field(0).AsInteger() < 1) return stored;
  stored.Found = true;
  stored.Id = rows.Field(0).AsInteger();
  stored.Code = rows.Field(1).IsNull() ? 0 : rows.Field(1).AsInteger();
  stored.Status = (!rows.Field(2).IsNull() && rows.Field(2).AsInteger() == 2) ? 2 : 1;
  return stored;
}

// Runs the statement for the phone and answers its journal text.
std::string SavePhone(TFbTransaction& Tr, const TRecPhone& Phone, std::int32_t IdPhone, bool IsNew,
                      std::int32_t Status, const TStoredPhone& Stored, const std::string& CustNum) {
  const std::string phone = Phone.GetPhone();
  if (Phone.Code == 0) {
    Tr.Execute("DELETE from PHONES where id_phone = ?", {IdPhone});
    return Format("Для карточки %s удален тел. SMS-оповещения \"%s\"", CustNum, phone);
  }
  const std::string events = EventsText(Phone.Code);
  if (IsNew) {
    Tr.Execute(
        "insert into PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, PHONE_DIGIT, COMMENT, "
        "CODE, STATUS_NOTIFY) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {IdPhone, Phone.IdOwner, Phone.TypeOwner, Phone.TypePhone, phone, Phone.GetPhoneDigit(),
         Phone.GetComment(), Phone.Code, Status});
    if (Status == 2)
      return Format("Для карточки %s добавлен %s тел. SMS-оповещения \"%s\" события (%s)", CustNum,
                    "выключенный", phone, events);
    return Format("Для карточки %s добавлен тел. SMS-оповещения \"%s\" события (%s)", CustNum, phone,
                  events);
  }
  Tr.Execute(
      "update PHONES set PHONE = ?, PHONE_DIGIT = ?, COMMENT = ?, CODE = ?, STATUS_NOTIFY = ? "
      "where ID_PHONE = ?",
      {phone, Phone.GetPhoneDigit(), Phone.GetComment(), Phone.Code, Status, IdPhone});
  const std::string state = Status == 2 ? "выключено" : "включено";
  const bool statusChanged = Status != Stored.Status;
  const bool codeChanged = Phone.Code != Stored.Code;
  if (statusChanged && codeChanged)
    return Format(
        "Для карточки %s и тел. \"%s\" было %s SMS-оповещение и изменены события SMS-оповещения "
        "стало (%s)",
        CustNum, phone, state, events);
  if (codeChanged)
    return Format("Для карточки %s и тел. \"%s\" изменены события SMS-оповещения стало (%s)", CustNum,
                  phone, events);
  if (statusChanged)
    return Format("Для карточки %s и тел. \"%s\" было %s SMS-оповещение", CustNum, phone, state);
  return {};
}

// The ids of a comma-separated list; false when an item is no integer.
bool ParseIdList(std::string Text, std::vector<std::int32_t>& Ids) {
  if (Text.empty() || Text.back() != ',') Text += ',';
  std::size_t from = 0;
  for (std::size_t comma = Text.find(','); comma != std::string::npos;
       from = comma + 1, comma = Text.find(',', from)) {
    std::string item = Text.substr(from, comma - from);
    const auto first = item.find_first_not_of(' ');
    const auto last = item.find_last_not_of(' ');
    if (first == std::string::npos) return false;
    item = item.substr(first, last - first + 1);
    std::size_t used = 0;
    long long value = 0;
    try {
      value = std::stoll(item, &used, 10);
    } catch (const std::exception&) {
      return false;
    }
    if (used != item.size() || value < INT32_MIN || value > INT32_MAX) return false;
    Ids.push_back(static_cast<std::int32_t>(value));
  }
  return true;
}

// The major and minor number of an engine version text, as the pattern "(\d+).(\d+)"
// finds them: the leftmost digits, any one character, digits.
bool EngineMajorMinor(const std::string& Text, std::int32_t& Major, std::int32_t& Minor) {
  const auto digit = [&](std::size_t At) { return At < Text.size() && Text[At] >= '0' && Text[At] <= '9'; };
  const auto runEnd = [&](std::size_t At) {
    while (digit(At)) ++At;
    return At;
  };
  const auto value = [&](std::size_t From, std::size_t To, std::int32_t& Out) {
    if (To - From > 9) return false;
    Out = std::stoi(Text.substr(From, To - From));
    return true;
  };
  for (std::size_t start = 0; start < Text.size(); ++start) {
    if (!digit(start)) continue;
    const std::size_t end = runEnd(start);
    if (digit(end + 1)) return value(start, end, Major) && value(end + 1, runEnd(end + 1), Minor);
    if (end - start >= 3) return value(start, end - 2, Major) && value(end - 1, end, Minor);
  }
  return false;
}

// Runs Body between StartTranz and StopTranz; StopTranz runs on every path, so statements
// already executed are committed after a failure too.
template <class T, class F>
T InTranz(TDbApiTransaction* Query, std::string_view Name, T Result, F&& Body) {
  if (Query == nullptr || !StartTranz(Query)) return Result;
  try {
    Body(Query->Handle(), Result);
  } catch (...) {
    LogFailure(Name);
  }
  StopTranz(Query);
  return Result;
}

}  // namespace

bool StartTranz(TDbApiTransaction* Query) {
  if (Query == nullptr) return true;
  try {
    if (Query->Active()) Query->Commit();
    Query->Start();
    return true;
  } catch (...) {
    LogFailure("UDBAPI.StartTranz");
    return false;
  }
}

bool StopTranz(TDbApiTransaction* Query) {
  if (Query == nullptr) return false;
  try {
    Query->Commit();
    return true;
  } catch (...) {
    LogFailure("UDBAPI.StopTranz");
    return false;
  }
}

std::string GetCustNumText(TDbApiTransaction& Query, std::int32_t CustId) {
  TFbResultSet rows = Query.Handle().Open(
      Format("select a.custnum, a.zonenum from anothercust a where a.id_cust = %d", CustId));
  if (rows.Eof()) return {};
  const std::int32_t num = rows.Field(0).IsNull() ? 0 : rows.Field(0).AsInteger();
  const std::int32_t zone = rows.Field(1).IsNull() ? -1 : rows.Field(1).AsInteger();
  return Cust_GetNumStr(num, zone, 0, '.', 0);
}

bool UpdAnotherCust_LastUpdateDT(TDbApiTransaction& Query, std::int32_t CustId) {
  try {
    Query.Handle().Execute(
        Format("UPDATE anothercust SET lastcustupdate = current_timestamp WHERE id_cust = %d", CustId));
    return true;
  } catch (...) {
    LogFailure("UDBAPI.UpdAnotherCust_LastUpdateDT");
    return false;
  }
}

std::string GetPhoneText(TDbApiTransaction& Query, std::int32_t PhoneId) {
  TFbResultSet rows =
      Query.Handle().Open(Format("Select PHONE from PHONES where id_phone = %d", PhoneId));
  if (rows.Eof() || rows.Field(0).IsNull()) return {};
  return rows.Field(0).AsString();
}

void AddToProtokol(TDbApiTransaction& Query, const std::string& Text, std::int32_t ProgNum,
                   std::int32_t UserId, std::int32_t /*Unused*/, const std::string& CompName,
                   std::int32_t CustId) {
  try {
    TFbTransaction& tr = Query.Handle();
    std::string userName;
    {
      TFbResultSet rows = tr.Open(Format("select name from USERS_PROFILES where id_xo = %d", UserId));
      if (rows.Eof())
        userName = "Неизвестный оператор с Id = " + std::to_string(UserId);
      else if (!rows.Field(0).IsNull())
        userName = rows.Field(0).AsString();
    }
    std::int32_t progObj = -1;
    if (ProgNum > 0)
      progObj = ReadInt(tr, Format("Select id from OBJECTS where ncntype = %d and ncn = %d",
                                   kProgramObjectType, ProgNum),
                        {}, -1);
    std::int32_t custObj = -1;
    if (CustId > 0) {
      const std::int32_t found =
          ReadInt(tr, Format("select first 1 id from objects where cust_id = %d", CustId), {}, -1);
      if (found > 0) custObj = found;
    }
    tr.Execute(
        "insert into USERACTIONSLOG (ID_ACTION, DATE_TIME, ID_PROG, ID_COMP, COMP_NAME, ID_USER, "
        "USER_NAME, ACTION_TEXT, OBJ_ID) values (GEN_ID(ACTIONS_GEN, 1), ?, ?, -1, ?, ?, ?, ?, ?)",
        {TFbValue::DateTime(Now()), progObj, CompName, UserId, userName,
         FirstChars(Text, kJournalTextChars), custObj});
  } catch (...) {
    LogFailure("UDBAPI.AddToProtokol");
  }
}

std::int32_t InsertPhone(TDbApiTransaction* Query, const TRecPhone& Phone, std::int32_t ProgNum,
                         std::int32_t UserId, std::int32_t Unused, const std::string& CompName) {
  return InTranz<std::int32_t>(Query, "UDBAPI.InsertPhone", -1, [&](TFbTransaction& tr, std::int32_t& Result) {
    const std::string custNum = GetCustNumText(*Query, Phone.IdOwner);
    const TStoredPhone stored = FindStoredPhone(tr, Phone);
    std::int32_t idPhone = stored.Found ? stored.Id : Phone.IdPhone;
    bool isNew = !stored.Found;
    std::int32_t status = Phone.StatusNotify;
    if (Phone.StatusNotify == kRecPhoneKeepStatus) status = isNew ? 1 : stored.Status;
    if (idPhone < 0) {
      idPhone = ReadInt(tr, "SELECT GEN_ID(ID_PHONE_GEN,1) FROM RDB$DATABASE", {}, -1);
      isNew = true;
    }
    const std::string journal = SavePhone(tr, Phone, idPhone, isNew, status, stored, custNum);
    UpdAnotherCust_LastUpdateDT(*Query, Phone.IdOwner);
    AddToProtokol(*Query, journal, ProgNum, UserId, Unused, CompName, Phone.IdOwner);
    Result = idPhone;
  });
}

// The statement treats the ids as phone ids; the journal names each phone's own card (its
// owner when that is a card), not a card that happens to share the phone's id.
bool DelPhoneBranch(TDbApiTransaction* Query, const std::string& NewNumber,
                    const std::string& IdList, std::int32_t ProgNum, std::int32_t UserId,
                    std::int32_t Unused, const std::string& CompName) {
  std::vector<std::int32_t> ids;
  if (!ParseIdList(IdList, ids)) return false;
  return InTranz<bool>(Query, "UDBAPI.DelPhoneBranch", false, [&](TFbTransaction& tr, bool& Result) {
    struct TChange {
      std::int32_t CustId;
      std::string Journal;
    };
    std::vector<TChange> changes;
    for (const std::int32_t id : ids) {
      const std::int32_t card = ReadInt(
          tr, "select ID_OWNER from PHONES where ID_PHONE = ? and OWNER_TYPE = 1", {id}, -1);
      const std::string custNum = card > 0 ? GetCustNumText(*Query, card) : std::string();
      changes.push_back({card, Format("Для карточки %s изменен номер тел. оповещения c \"%s\" на \"%s\"",
                                      custNum, GetPhoneText(*Query, id), NewNumber)});
    }
    const std::string digits = Phone_DelNotDigit(NewNumber);
    for (const std::int32_t id : ids)
      tr.Execute("update PHONES set PHONE = ?, PHONE_DIGIT = ?, COMMENT = '' where ID_PHONE = ?",
                 {NewNumber, digits, id});
    Result = true;
    for (const TChange& change : changes)
      AddToProtokol(*Query, change.Journal, ProgNum, UserId, Unused, CompName, change.CustId);
  });
}

bool ServerVersionsMatch(std::int32_t EngineMajor, std::int32_t EngineMinor, std::int32_t OdsMajor,
                         std::int32_t OdsMinor) noexcept {
  const auto engine = [&](std::int32_t Major, std::int32_t Minor) {
    return EngineMajor == Major && EngineMinor == Minor;
  };
  const auto ods = [&](std::int32_t Major, std::int32_t Minor) {
    return OdsMajor == Major && OdsMinor == Minor;
  };
  if (engine(3, 0)) return OdsMajor == 12 && OdsMinor >= 0 && OdsMinor < 3;
  if (engine(2, 5) || engine(2, 1)) return ods(11, 2);
  if (engine(2, 0)) return ods(11, 0);
  if (engine(1, 5)) return ods(10, 1);
  if (engine(1, 0)) return ods(10, 0);
  return false;
}

bool CheckServerVersions(TFbAttachment& Connection, std::string& EngineVersion,
                         std::string& FileVersion) {
  EngineVersion.clear();
  FileVersion.clear();
  std::int32_t odsMajor = -1;
  std::int32_t odsMinor = -1;
  try {
    TFbTransactionOptions options;
    options.ReadOnly = true;
    TFbTransaction tr = Connection.StartTransaction(options);
    try {
      {
        TFbResultSet rows =
            tr.Open("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
        if (!rows.Eof() && !rows.Field(0).IsNull()) EngineVersion = rows.Field(0).AsString();
      }
      {
        TFbResultSet rows = tr.Open("select mon$ods_major, mon$ods_minor from mon$database");
        if (!rows.Eof()) {
          odsMajor = rows.Field(0).AsInteger();
          odsMinor = rows.Field(1).AsInteger();
          FileVersion = Format("%d.%d", odsMajor, odsMinor);
        }
      }
      tr.Commit();
    } catch (...) {
      if (tr.Active()) tr.Rollback();
      throw;
    }
  } catch (...) {
    return false;
  }
  if (EngineVersion.empty() || FileVersion.empty()) return false;
  std::int32_t major = -1;
  std::int32_t minor = -1;
  if (!EngineMajorMinor(EngineVersion, major, minor)) return false;
  return ServerVersionsMatch(major, minor, odsMajor, odsMinor);
}

std::string BanMessage(std::int32_t Banned, std::int32_t Minutes) {
  if (Banned == 0) return {};
  if (Minutes < 0) Minutes = 1;
  std::string text = "Превышено количество попыток входа.";
  if (Minutes == 0) return text;
  text += "\nПовторное подключение возможно через " + std::to_string(Minutes) + " минут";
  std::int32_t n = Minutes;
  while (n >= 100) n /= 10;
  const std::int32_t tens = n / 10;
  const std::int32_t units = n % 10;
  if (tens != 1) {
    if (units == 1) text += "у";
    else if (units >= 2 && units <= 4) text += "ы";
  }
  return text + ".";
}

std::string IsBanConnect(TDbApiTransaction* Query, const TGuidBytes& Guid, std::int32_t ProgType) {
  return InTranz<std::string>(Query, "UDBAPI.IsBanConnect", {}, [&](TFbTransaction& tr, std::string& Result) {
    TFbResultSet rows = tr.Open("select REASON_BAN, WAIT_MIN from IS_BAN_CONNECT(?, ?, ?)",
                                {GuidToString(Guid), ProgType, maxCntBadAuth.load()});
    if (rows.Eof()) return;
    Result = BanMessage(rows.Field(0).IsNull() ? 0 : rows.Field(0).AsInteger(),
                        rows.Field(1).IsNull() ? 0 : rows.Field(1).AsInteger());
  });
}

std::int32_t ActionAfterAuth(TDbApiTransaction* Query, const TGuidBytes& Guid, std::int32_t ProgType,
                             std::int32_t LoginSucceeded, std::string& Message) {
  Message.clear();
  return InTranz<std::int32_t>(Query, "UDBAPI.ActionAfterAuth", 0, [&](TFbTransaction& tr, std::int32_t& Result) {
    const std::int32_t limit = maxCntBadAuth.load();
    if (limit == 0) return;
    const std::int32_t minutes = timeBanForBadAuth.load();
    TFbResultSet rows = tr.Open("select CNT_BAD_AUTH from ACTION_AFTER_AUTH(?, ?, ?, ?, ?)",
                                {GuidToString(Guid), ProgType, LoginSucceeded != 0 ? 1 : 0, limit,
                                 minutes * 60});
    if (rows.Eof() || rows.Field(0).IsNull()) return;
    Result = rows.Field(0).AsInteger();
    if (Result > 0 && Result >= limit) Message = BanMessage(1, minutes);
  });
}

bool CreateAlarmBan(TDbApiTransaction* Query, const std::string& GuidText, std::int32_t ProgType,
                    std::int32_t AlarmType, const std::string& Ip, const std::string& CompName,
                    const std::string& Mac, std::string Login, const std::string& Ver,
                    const std::string& Info, std::int32_t UserId) {
  return InTranz<bool>(Query, "CreateAlarmBan", false, [&](TFbTransaction& tr, bool& Result) {
    if (maxCntBadAuth.load() == 0) return;
    if (Login.empty() && UserId > 0) {
      TFbResultSet rows = tr.Open(Format("select NAME from USERS_PROFILES where id_xo = %d", UserId));
      if (!rows.Eof() && !rows.Field(0).IsNull()) Login = rows.Field(0).AsString();
    }
    const TDateTime now = Now();
    tr.Execute(
        "insert into BAN_ALARM_INFO (GUID_COMP, TYPE_PROG, TYPE_ALARM, IP, COMP_NAME, MAC, LOGIN, VER, "
        "INFO, DT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {GuidText, ProgType, AlarmType, Ip, CompName, Mac, Login, Ver, Info, TFbValue::DateTime(now)});
    const std::int32_t appObj = KrnAppObjId.load();
    tr.Execute(
        "insert into events(ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,USER_ID,MSG_ID,ADD_INFO,CARDID,XO_ID)"
        "values(NEXT VALUE FOR EVENTS_GEN,?,?,?,?,?,0,'',-1,-1)",
        {TFbValue::DateTime(now), static_cast<std::int64_t>(kBanEventClass), AlarmType == 1 ? 257 : 256,
         appObj, appObj});
    Result = true;
  });
}

}  // namespace qardoa::krn
