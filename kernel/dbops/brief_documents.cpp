#include "kernel/dbops/brief_documents.h"

#include <exception>
#include <optional>
#include <vector>

#include "framework/base/format.h"
#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/time_intervals.h"
#include "kernel/feeds/building_characteristics.h"
#include "kernel/feeds/card_characteristics.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/phone_key_texts.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/command_records.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/types/small_tables.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kBriefOwnerPerson = 2;
constexpr std::int32_t kBriefHomeAddress = 1;
constexpr std::int32_t kBriefOwnerKey = 1;

std::string BriefElem(std::string_view Name, const std::string& Value) {
  return "<" + std::string(Name) + ">" + Value + "</" + std::string(Name) + ">";
}
std::string BriefElem(std::string_view Name, std::int64_t Value) { return BriefElem(Name, std::to_string(Value)); }
std::string BriefEscaped(std::string_view Name, const std::string& Value) { return BriefElem(Name, XMLEscapeAngles(Value)); }
std::string BriefTrimmed(const std::string& Text) { return std::string(TrimBlanks(Text)); }

// The fields the card state documents share, copied out of the packed records.
struct TBriefCardState {
  std::int32_t CustId, CustNum, ZoneId, OpId, ShlfId, Status, StatusEx;
  TDateTime StatusDt;
  std::int32_t Delta;
};

template <class TRec>
TBriefCardState BriefStateOf(const TRec& R) {
  return {R.cust_id, R.cust_num, R.zoneId, R.OP_id, R.ShleifId, R.Cust_Status, R.Cust_StatusEx,
          R.Cust_StatusUpdated, R.Cust_DeltaTime};
}
TBriefCardState BriefStateOf(const TCardStatusRec& R) {
  return {R.id, R.CUSTNUM, R.ZONEID, R.OPid, R.ShleifId, R.status, R.StatusEx, R.StatusUpdated, R.deltaTime};
}

// The document is built into Out step by step, so that a failure keeps what was built.
void BriefCardStateDocument(std::string& Out, const TBriefCardState& S, const std::optional<std::pair<std::int32_t, std::int32_t>>& Old,
                       std::int32_t Tag) {
  Out = "<CustStatusInfo>";
  Out += BriefElem("CustId", S.CustId) + BriefElem("CustNum", S.CustNum) + BriefElem("ZoneId", S.ZoneId) + BriefElem("OpId", S.OpId) +
         BriefElem("ShlfId", S.ShlfId) + BriefElem("Status", S.Status) + BriefElem("StatusEx", S.StatusEx);
  Out += BriefElem("StatusDt", FloatToKrnStr(S.StatusDt));
  if (Old) Out += BriefElem("OldStatus", Old->first) + BriefElem("OldStatusEx", Old->second);
  Out += BriefElem("CustDelta", S.Delta);
  if (Tag != 0) Out += BriefElem("Tag", Tag);
  Out += "</CustStatusInfo>";
}

template <class TRec>
std::string BriefCardStateOperation(TDM_44& DM, std::string_view Name, const TRec& Rec,
                               std::optional<std::pair<std::int32_t, std::int32_t>> Old, std::int32_t Tag) {
  std::string out;
  try {
    BriefCardStateDocument(out, BriefStateOf(Rec), Old, Tag);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace(Name), E.what());
  }
  return out;
}

// The driver's licence inside the INFO element of a holder's DATA, markers in any case.
std::string BriefDriverLicence(const std::string& Data) {
  static const std::string kFirst = "<DRIVER_CARD NUMBER=\"";
  static const std::string kSecond = "\" ISSUE_DATE=\"";
  static const std::string kThird = "\"></DRIVER_CARD>";
  const std::string info = BriefTrimmed(GetValueFromXML(Data, "INFO"));
  const std::string upper = XmlUpperAscii(info);
  const std::size_t a = upper.find(kFirst);
  const std::size_t b = upper.find(kSecond);
  const std::size_t c = upper.find(kThird);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return {};
  const auto between = [&](std::size_t From, std::size_t To) {
    return From <= To ? info.substr(From, To - From) : std::string();
  };
  return "<ВодУдостоверение>" + BriefEscaped("Номер", between(a + kFirst.size(), b)) +
         BriefEscaped("Выдано", between(b + kSecond.size(), c)) + "</ВодУдостоверение>";
}

std::string BriefHomeAddressParts(std::int32_t IdXo) {
  TkrnCustsCh* cards = kcusts.load();
  std::string street, house, flat, section, block, building, settlement;
  if (cards == nullptr ||
      !cards->Get_AddressParts(IdXo, kBriefOwnerPerson, kBriefHomeAddress, street, house, flat, section, block, building,
                               settlement))
    return {};
  return "<Домашний_адрес>" + BriefEscaped("Населенный_пункт", settlement) + BriefEscaped("Улица", street) +
         BriefEscaped("Дом", house) + BriefEscaped("Строение", building) + BriefEscaped("Корпус", block) +
         BriefEscaped("Блок_секция", section) + BriefEscaped("Квартира", flat) + "</Домашний_адрес>";
}

std::string BriefHomeAddressText(std::int32_t IdXo) {
  TkrnCustsCh* cards = kcusts.load();
  return cards == nullptr ? std::string() : cards->Get_Address(IdXo, kBriefOwnerPerson, kBriefHomeAddress);
}

TPhns BriefCachedPhones(std::int32_t Owner, std::int32_t OwnerType) {
  TkrnPhonesCache* phones = krnPhonesCache.load();
  return phones == nullptr ? TPhns() : phones->Get_Phones(Owner, static_cast<std::int16_t>(OwnerType));
}

std::optional<TKrnPersonInfo> BriefCachedPerson(std::int32_t Id) {
  TkrnPersonsCache* persons = kpersons.load();
  std::optional<TKrnPersonInfo> found;
  if (persons == nullptr || Id <= 0) return found;
  persons->ProcessPerson([&](TKrnPersonInfo* P) { if (P != nullptr) found = *P; }, Id);
  return found;
}

// Runs Body in a read transaction of xROQuery, committed on every path; empty when the
// transaction cannot start or Body fails.
template <class TBody>
std::string BriefInReadTransaction(TDM_44& DM, std::string_view Name, TBody Body) {
  try {
    if (!DM.StartTransaction(DM.xROQuery)) return {};
    std::string out;
    try {
      out = Body(DM.xROQuery);
    } catch (...) {
      DM.CommitTransaction(DM.xROQuery);
      throw;
    }
    DM.CommitTransaction(DM.xROQuery);
    return out;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace(Name), E.what());
    return {};
  }
}

// The key's code in upper-case hexadecimal; empty for a key the cache does not hold.
std::optional<TKrnPersonKey> BriefCachedKey(TkrnPersonsKeysCache& Keys, std::int32_t Id) {
  TKrnPersonKey key{};
  if (Id <= 0 || !Keys.Get_KeyById2(Id, key)) return std::nullopt;
  return key;
}
std::string BriefKeyCode(const std::optional<TKrnPersonKey>& Key) {
  return Key ? Format("%X", static_cast<std::uint64_t>(Key->PIN + 0)) : std::string();
}
std::string BriefKeyElement(std::int32_t IsEm, const std::string& Code) {
  return Format("<Ключ IsEmKey=\"%d\">%s</Ключ>", IsEm, XMLEscapeAngles(Code));
}

}  // namespace

bool IsZoneKeyInList(const TZxkArr& List, std::int32_t IdZone, std::int32_t IdKey, std::int32_t IdKey2) {
  for (const TZxk& z : List)
    if (z.Id_Zone == IdZone && z.Id_Key == IdKey && z.id_key2 == IdKey2) return true;
  return false;
}

std::string xBuildXmlBriefCustInfoByCardStatusRec(TDM_44& DM, TCardStatusRec& CardStatus) {
  return BriefCardStateOperation(DM, "xBuildXmlBriefCustInfoByCardStatusRec", CardStatus, std::nullopt, 0);
}

std::string xBuildXmlBriefCustInfoByCardStatusRec2(TDM_44& DM, TCardStatusRec& CardStatus, std::int32_t& oldstatus,
                                                   std::int32_t& oldstatusext) {
  return BriefCardStateOperation(DM, "xBuildXmlBriefCustInfoByCardStatusRec2", CardStatus,
                            std::make_pair(oldstatus, oldstatusext), 0);
}

std::string xBuildXmlBriefCustInfoByMHR(TDM_44& DM, const TKrnMsgHandlerRec& MHR, std::int32_t oldstatus,
                                        std::int32_t oldstatusext, std::int32_t Tag) {
  return BriefCardStateOperation(DM, "xBuildXmlBriefCustInfoByMHR", MHR, std::make_pair(oldstatus, oldstatusext), Tag);
}

std::string xBuildXmlBriefCustInfoByEventRec(TDM_44& DM, const TKrnEventHandlerRec& EvHR, std::int32_t oldstatus,
                                             std::int32_t oldstatusext) {
  return BriefCardStateOperation(DM, "xBuildXmlBriefCustInfoByEventRec", EvHR, std::make_pair(oldstatus, oldstatusext),
                            0);
}

std::string xBuildXmlBriefObjState(TDM_44& DM, std::int32_t Dev_Id, std::int32_t State, std::int32_t State_Ex,
                                   std::int32_t State_HW, TDateTime StateDT, TDateTime StateHWDT) {
  std::string out;
  try {
    out = "<ObjStatusInfo>" + BriefElem("DevId", Dev_Id);
    if (State >= 0) out += BriefElem("Status", State);
    if (State_Ex >= 0) out += BriefElem("StatusEx", State_Ex);
    if (State_HW >= 0) out += BriefElem("StatusHW", State_HW);
    out += BriefElem("StatusDt", FloatToKrnStr(StateDT));
    out += BriefElem("StatusHWDt", FloatToKrnStr(StateHWDT));
    out += "</ObjStatusInfo>";
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xBuildXmlBriefObjState"), E.what());
  }
  return out;
}

std::string xGetXmlInfoByIDXO(TDM_44& DM, std::int32_t Id_XO, std::int32_t, bool) {
  return BriefInReadTransaction(DM, "xGetXmlInfoByIDXO", [&](TKrnQuery& q) -> std::string {
    q.SetSQL("select NAME, PATRONYMIC, SURNAME, COMMENT, DATA from XO where id_xo = :ID_XO");
    q.SetParam("ID_XO", Id_XO);
    DM.Exec_Query(q, "", true, false);
    if (q.Eof()) return {};
    std::string sheet = "<Информация_по_Xоз.органу>";
    sheet += BriefEscaped("Фамилия", q.Field(2).AsString()) + BriefEscaped("Имя", q.Field(0).AsString()) +
             BriefEscaped("Отчество", q.Field(1).AsString()) + BriefEscaped("Коментарий", q.Field(3).AsString());
    sheet += BriefDriverLicence(q.Field(4).AsString());
    sheet += BriefHomeAddressParts(Id_XO);
    q.SetSQL("select PHONE_TYPE, PHONE, COMMENT from PHONES where ID_OWNER = :ID_OWNER and OWNER_TYPE = 2");
    q.SetParam("ID_OWNER", Id_XO);
    DM.Exec_Query(q, "", true, false);
    if (!q.Eof()) {
      sheet += "<Телефоны>";
      for (; !q.Eof(); q.Next()) {
        sheet += "<Телефон>" + BriefElem("Тип", KrnPhoneKindToStr(static_cast<std::int32_t>(q.Field(0).AsInt64()))) +
                 BriefEscaped("Номер", q.Field(1).AsString()) + BriefEscaped("Коментарий", q.Field(2).AsString()) +
                 "</Телефон>";
      }
      sheet += "</Телефоны>";
    }
    return sheet + "</Информация_по_Xоз.органу>";
  });
}

std::string xGetXmlInfoByIDXO_Client(TDM_44& DM, std::int32_t Id_XO) {
  return BriefInReadTransaction(DM, "xGetXmlInfoByIDXO_Client", [&](TKrnQuery& q) -> std::string {
    q.SetSQL("select NAME, PATRONYMIC, SURNAME, BIRTHDATE, WORKPLACE, DATA from XO where id_xo = :ID_XO");
    q.SetParam("ID_XO", Id_XO);
    DM.Exec_Query(q, "", true, false);
    if (q.Eof()) return {};
    std::string sheet = "<Информация_по_Xоз.органу>";
    sheet += BriefEscaped("Фамилия", q.Field(2).AsString()) + BriefEscaped("Имя", q.Field(0).AsString()) +
             BriefEscaped("Отчество", q.Field(1).AsString());
    sheet += BriefElem("Дата_рождения", DateTimeToKrnStr(q.Field(3).AsDateTime()));
    // Stored text must not add elements to the sheet, so these are escaped as well.
    sheet += BriefEscaped("Адрес", BriefHomeAddressText(Id_XO)) + BriefEscaped("Место_работы", q.Field(4).AsString()) +
             BriefEscaped("Описание", GetTagValue(q.Field(5).AsString(), "ADDIT"));
    sheet += "<Телефоны>";
    for (const TKrnPhoneRec& p : BriefCachedPhones(Id_XO, kBriefOwnerPerson)) {
      sheet += "<Телефон>" + BriefElem("Тип", PhoneTypeName(p.PHONE_TYPE)) + BriefEscaped("Номер", p.GetPhone()) +
               "</Телефон>";
    }
    return sheet + "</Телефоны></Информация_по_Xоз.органу>";
  });
}

std::string xGetXmlPhones(TDM_44& DM, std::int32_t owner_id, std::int32_t Owner_Type, std::int32_t ExclPhoneType) {
  try {
    const TPhns phones = BriefCachedPhones(owner_id, Owner_Type);
    if (phones.empty()) return {};
    std::string list = "<Телефоны>";
    for (const TKrnPhoneRec& p : phones) {
      if (ExclPhoneType != -1 && p.PHONE_TYPE == ExclPhoneType) continue;
      const std::string comment = BriefTrimmed(p.GetCOMMENT());
      list += "<Телефон Type = '" + PhoneTypeName(p.PHONE_TYPE) + "'>" + BriefEscaped("Номер", p.GetPhone());
      list += comment.empty() ? std::string("<Коментарий/>") : BriefEscaped("Коментарий", p.GetCOMMENT());
      list += "</Телефон>";
    }
    return list + "</Телефоны>";
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlPhones"), E.what());
    return {};
  }
}

std::string xGetXmlXoForCust(TDM_44& DM, std::int32_t custId, bool AddAttr) {
  try {
    TkrnACustsXoCache* holders = krnACustsXoCache.load();
    if (holders == nullptr) return {};
    std::int32_t cardNum = 0, zoneId = -1, zoneNum = 0;
    xGetOPidCardNumZoneIdByCardIdFromDB(DM, custId, cardNum, zoneId, zoneNum);
    TArrPers2 list = holders->Get_XosByIdCust(custId);
    GetVekra_PACS_Keys(DM, custId, list, false);
    if (list.empty()) return {};
    std::string doc = AddAttr ? "<Хоз.Органы>" : "";
    for (const TPersPL2& entry : list) {
      const std::int32_t id = entry.Id_Person;
      const std::optional<TKrnPersonInfo> person = BriefCachedPerson(id);
      if (!person) continue;
      doc += "<Хоз.Орган>";
      if (!AddAttr) doc += BriefElem("CustID", custId);
      doc += BriefElem("XoId", id) + BriefElem("Номер", entry.XO_NUM) + BriefElem("Статус", FlagsToText(entry.WhoIsXO, true));
      doc += BriefEscaped("ФИО", person->Name3() + " " + person->Name1() + " " + person->Name2());
      const std::string work = person->WORKPLACE();
      doc += BriefTrimmed(work).empty() ? std::string("<Место_работы></Место_работы>") : BriefEscaped("Место_работы", work);
      doc += xGetXmlXOKeysWithRightsForCust(DM, custId, zoneId, id);
      for (const TKrnPhoneRec& p : BriefCachedPhones(id, kBriefOwnerPerson)) {
        std::string text = KrnPhoneKindToStr(p.PHONE_TYPE) + ": " + XMLEscapeAngles(p.GetPhone());
        if (!BriefTrimmed(p.GetCOMMENT()).empty()) text += " (" + XMLEscapeAngles(p.GetCOMMENT()) + ")";
        doc += BriefElem("Телефон", text);
      }
      const std::string home = BriefTrimmed(BriefHomeAddressText(id));
      // Stored text must not add elements to the document.
      if (!home.empty()) doc += BriefEscaped("Домашний_адрес", home);
      doc += "</Хоз.Орган>";
    }
    if (AddAttr) doc += "</Хоз.Органы>";
    return doc;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlXoForCust"), E.what());
    return {};
  }
}

std::string xGetXmlXOKeysWithRightsForCust(TDM_44& DM, std::int32_t, std::int32_t Id_Zone, std::int32_t XO_Id) {
  try {
    TkrnPersonsKeysCache* keys = krnPersonsKeysCache.load();
    TkrnZoneXoKeyCache* zoneKeys = krnZoneXoKeyCache.load();
    if (keys == nullptr || zoneKeys == nullptr) return {};
    const TZxkArr sanctions = zoneKeys->Get_ZoneXoKeyByIdZoneAndId_Xo(Id_Zone, XO_Id);
    std::string out;
    for (const std::int32_t keyId : keys->Get_KeysById_XoAndOwnerType(XO_Id, kBriefOwnerKey)) {
      const std::optional<TKrnPersonKey> key = BriefCachedKey(*keys, keyId);
      if (!key) continue;
      const std::string code = BriefKeyCode(key);
      const bool inZone = IsZoneKeyInList(sanctions, Id_Zone, keyId, -1);
      out += BriefKeyElement(key->IsEmergencyKey, inZone ? "<" + code + ">" : "(" + code + ")");
    }
    for (const TZxk& pair : sanctions) {
      if (pair.Id_Key <= 0 || pair.id_key2 <= 0) continue;
      const std::optional<TKrnPersonKey> first = BriefCachedKey(*keys, pair.Id_Key);
      const std::optional<TKrnPersonKey> second = BriefCachedKey(*keys, pair.id_key2);
      std::int32_t isEm = first ? first->IsEmergencyKey : 0;
      if (isEm == 0 && second) isEm = second->IsEmergencyKey;
      out += BriefKeyElement(isEm, "<" + BriefKeyCode(first) + " + " + BriefKeyCode(second) + ">");
    }
    return out;
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlXOKeysWithRightsForCust"), E.what());
    return {};
  }
}

std::string xGetXmlCustExtBriefInfo(TDM_44& DM, std::int32_t Id_Cust, const std::string& xos) {
  std::string out;
  try {
    out = xGetXKA(DM, Id_Cust, xos);
  } catch (const std::exception& E) {
    KrnLogError(DM.ThreadPlace("xGetXmlCustExtBriefInfo"), E.what());
  }
  return out;
}

}  // namespace qardoa::krn
