#include "kernel/feeds/customer_card_document.h"

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "framework/text/integers.h"
#include "framework/text/text_case.h"
#include "framework/text/utf8_chars.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbops/card_extended_data.h"
#include "kernel/feeds/card_search_and_time_zones.h"
#include "kernel/feeds/feed_rows.h"
#include "kernel/feeds/key_holder_values.h"
#include "kernel/feeds/label_lists_and_plans.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_flags.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/event_records.h"

namespace qardoa::krn {

namespace {

const std::string kCaller = "xBuildXmlCustInfoByCustId";
// Clients match these names byte for byte: the first letter is the Latin capital C.
const std::string kStateNode = std::string("C") + "остояние";
const std::string kEventNode = std::string("C") + "обытие";

constexpr std::int32_t kCardOwnerType = 1;
constexpr std::int32_t kCardAddressKind = 5;
constexpr std::int16_t kNotifyPhoneType = 10;
constexpr std::int32_t kCardPanelType = 157;
constexpr std::int32_t kLoopType = 162;

std::string El(std::string_view Name, std::string_view Value) { return XoElement(Name, Value); }
std::string Esc(const std::string& Text) { return XMLEscapeAngles(Text); }
std::string CardLabel(std::int32_t ObjId) {
  TkrnObjCh* objects = kc.load();
  return objects != nullptr ? objects->Get_LabelByObjId(ObjId) : std::string();
}

// A copy of the cached person taken under the cache's lock.
std::optional<TKrnPersonInfo> PersonCopy(std::int32_t Id) {
  TkrnPersonsCache* persons = kpersons.load();
  if (persons == nullptr || Id <= 0) return std::nullopt;
  std::optional<TKrnPersonInfo> copy;
  persons->ProcessPerson([&](TKrnPersonInfo* P) { if (P != nullptr) copy = *P; }, Id);
  return copy;
}

// The first character of the text in upper case, then a point.
std::string Initial(std::string_view Text) {
  const std::u32string chars = Utf8ToChars(Text);
  return CharsToUtf8(std::u32string(1, UpperCaseChar(chars.front()))) + ".";
}

// "Family N. P." of the non-blank parts.
std::string ShortName(const TKrnPersonInfo& P) {
  std::string name;
  const std::string family = P.Name3();
  if (!TrimBlanks(family).empty()) name = family + " ";
  for (const std::string& part : {P.Name1(), P.Name2()}) {
    const std::string_view trimmed = TrimBlanks(part);
    if (!trimmed.empty()) name += Initial(trimmed);
  }
  return name;
}

struct TCardSources {
  TKrnCustRec Card;
  std::unique_ptr<TKrnConfigTreeNodeRec2> Node;  // null without an object node
};

std::unique_ptr<TKrnConfigTreeNodeRec2> NodeCopy(const TDM_44& DM, std::int32_t custId) {
  TkrnObjCh* objects = kc.load();
  if (objects == nullptr) return nullptr;
  const std::int32_t objId = objects->Get_ObjIdByCustId(custId, DM.fOwnerThreadName);
  if (objId <= 0) return nullptr;
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  if (!objects->Get_ObjectById2(objId, node.get(), DM.fOwnerThreadName)) return nullptr;
  return node;
}

std::string StateBlock(const TKrnCustRec& C) {
  std::string state, extended, time;
  if (C.CustStatusUpdateDT > 0) {
    state = std::to_string(C.CustStatus);
    if (C.CustStatusEx != 0) extended = std::to_string(C.CustStatusEx);
    time = DateTimeToStr37(true, C.CustStatusUpdateDT);
  }
  return "<" + kStateNode + ">" + El("Карточки", state) + El("Расширенное", extended) + El("Время", time) +
         El("Охрана", std::to_string(C.CustAlwaysGuarded)) + "</" + kStateNode + ">";
}

std::string AddInfoOf(const TEventRec& E) { return KrnEventHasAddInfo(E.code) ? GetEventRecAddInfo(E) : std::string(); }

// The card's last event; the id read goes back to the card unless it moved meanwhile.
std::string LastEventBlock(TDM_44& DM, TkrnCustsCh& Custs, PKrnCustRec Cached, const TKrnCustRec& C) {
  std::uint32_t lastId = C.LastEventId;
  const std::optional<TEventRec> event = DM.xGetLastEventRecByCustId(C.ID_CUST, lastId, kCaller);
  if (lastId != C.LastEventId) {
    const auto lock = Custs.LockCard(Cached);
    if (Cached->LastEventId == C.LastEventId) Cached->LastEventId = lastId;
  }
  if (!event) return {};
  const bool dated = event->date_time > 0;
  return "<" + kEventNode + ">" + El("Код_события", dated ? KrnEventCodeToStr(event->code, false) : "") +
         El("Код_события_код", dated ? std::to_string(event->code) : "-1") + El("Код_события2", AddInfoOf(*event)) +
         El("Время", DateTimeToStr37(true, event->date_time)) + El("EvClass", std::to_string(event->ev_class)) + "</" +
         kEventNode + ">";
}

std::string OperatorBlock(TDM_44& DM, const TKrnCustRec& C) {
  if (C.Lastoperactionid <= 0) return {};
  const std::optional<TEventRec> event = DM.xGetEventRecById(static_cast<std::uint32_t>(C.Lastoperactionid), kCaller);
  if (!event) return {};
  return "<Оператор>" + El("Код_оператора", KrnEventCodeToStr(event->code, false)) +
         El("Код_оператора2", AddInfoOf(*event)) + El("Время", DateTimeToStr37(true, event->date_time)) +
         "</Оператор>";
}

// The non-empty of the two phones (not "+7"), joined by "; ".
std::string PhonePair(const std::string& First, const std::string& Second) {
  std::string taken;
  for (const std::string& phone : {First, Second}) {
    const std::string_view p = TrimBlanks(phone);
    if (p.empty() || p == "+7") continue;
    if (!taken.empty()) taken += "; ";
    taken += p;
  }
  return taken;
}

std::string DeviceLines(TDM_44& DM, const TKrnCustRec& C, const TKrnConfigTreeNodeRec2* Node) {
  std::string sim, firmware;
  if (Node != nullptr && Node->objType == kCardPanelType) {
    const TKrnObjInfo2& info = Node->ObjInfo;
    const std::string gps = PhonePair(info.GetGPSPhone(), info.GetGPSPhone2());
    if (!gps.empty()) {
      sim = "SIM: " + gps;
    } else if (Node->LUID > 0 && info.TrelxUse) {
      const std::string trelx = PhonePair(info.GetTrelxPhone(), info.GetTrelxPhone2());
      if (!trelx.empty()) sim = "Трелкс SIM: " + trelx;
    }
    const std::string hw = info.GetHWVersion();
    if (!TrimBlanks(hw).empty()) firmware = hw;
  }
  std::string infoEx;
  const std::string device = DM.xGetOpLabelFromOpsTypes(C.ObjId, infoEx, sim, firmware, kCaller);
  return El("InfoExOP", Esc(infoEx)) + El("Прибор", Esc(device)) +
         El("Серийный_номер", Node != nullptr ? std::to_string(Node->ObjInfo.SerialNum + 0) : "");
}

std::string LoopStateText(std::int32_t StateHw, std::int32_t StateEx) {
  switch (StateHw) {
    case 2: return "норма";
    case 7: return StateEx == 32 ? "КЗ" : StateEx == 33 ? "обрыв" : "не норма";
    case 32: return "КЗ";
    case 33: return "обрыв";
    default: return {};
  }
}

std::string LoopLines(const TKrnConfigTreeNodeRec2* Node) {
  if (Node == nullptr || Node->objType != kLoopType) return {};
  std::string xml = El("SHLEIFSTATUS", LoopStateText(Node->state_hw, Node->state_ex));
  const std::int32_t subtype = Node->ObjSubtype;
  std::string value;
  if ((subtype == 16 || subtype == 17) && SensorValueTextOrDash(Node->state_hw, value, Node->state_hwchanged))
    xml += El("SHLEIFVALUE", value + (subtype == 16 ? "C" : "%"));
  return xml;
}

std::string CurrentHolder(const TKrnCustRec& C) {
  const std::optional<TKrnPersonInfo> holder = PersonCopy(C.CurrentXOid);
  if (!holder) return {};
  return Esc(holder->Name3() + " " + holder->Name1() + " " + holder->Name2());
}

std::string TimeZoneBlock(TDM_44& DM, const TKrnCustRec& C) {
  return "<TZLIST_ALL>" + xGetXMLByTZID(DM, C.CustTZId, "TZLIST_RT") +
         xGetXMLByTZID(DM, C.CustTZTrouble_Id, "TZLIST_TT") + xGetXMLByTZID(DM, C.CustTZDisArm_Id, "TZLIST_DT") +
         El("TZLIST_RT_NAME", CardLabel(C.CustTZId)) + El("TZLIST_TT_NAME", CardLabel(C.CustTZTrouble_Id)) +
         El("TZLIST_DT_NAME", CardLabel(C.CustTZDisArm_Id)) + "</TZLIST_ALL>";
}

std::string CardDocument(TDM_44& DM, TkrnCustsCh& Custs, PKrnCustRec Cached, const TCardSources& S) {
  const TKrnCustRec& C = S.Card;
  const TKrnCustRecExt& E = C.AnotherCust_Ext;
  const std::int32_t custId = C.ID_CUST;
  std::string xml = "<CustInfo>";
  xml += El("PultId", std::to_string(KrnPultId.load()));
  xml += El("CustId", std::to_string(custId)) + El("CustState", std::to_string(C.CustStatus));
  xml += El("Карточка", Cust_GetNumStr(C.CustNum, C.CustZoneNum, 0, '.', 0));
  xml += El("Наименование", Esc(C.GetCustName()));
  xml += El("Адрес", Esc(Custs.Get_Address(custId, kCardOwnerType, kCardAddressKind)));
  xml += StateBlock(C);
  xml += LastEventBlock(DM, Custs, Cached, C);
  xml += OperatorBlock(DM, C);
  xml += El("Тактика", Esc(CardLabel(C.CustTacticId)));
  if (TkrnPhonesCache* phones = krnPhonesCache.load(); phones != nullptr) {
    std::int16_t type = 0;
    const std::string first = phones->Get_FirstPhoneNumberObject(custId, kCardOwnerType, type);
    xml += El("Телефон_1", Esc(first)) + El("PHONETYPE", std::to_string(type));
  }
  xml += El("Ключей_от_объекта", std::to_string(E.ObjKeysNum)) +
         El("Ключей_от_подъезда", std::to_string(E.ObjPodezdNum));
  xml += El("Подъезд", Esc(E.GetPODEZD())) + El("Этаж", Esc(E.GetFLOOR())) + El("Комнат", Esc(E.GetROOMS())) +
         El("Окон", Esc(E.GetWINDOWS())) + El("Фасад", Esc(E.GetFRONT())) + El("Торец", Esc(E.GetTOREC())) +
         El("Тыл", Esc(E.GetBACK()));
  std::string hint;
  const std::string contract = DM.xGetContractPauseAndActiveInfo(custId, hint);
  xml += El("Договор", contract) + El("Hint_Dogovor", Esc(hint));
  xml += El("СпецНаз", Esc(E.Getother1())) + El("Примечание", Esc(C.GetCustInfo())) +
         El("Пенал", Esc(E.GetCUSTKEYCASE())) + El("Тип", Esc(CardLabel(C.CustClassId))) +
         El("Пароль", Esc(C.GetCustIndividualPassword()));
  if (C.CustTechnicId > 0) {
    if (const std::optional<TKrnPersonInfo> technician = PersonCopy(C.CustTechnicId))
      xml += El("Техник", Esc(ShortName(*technician))) + El("ИдТехник", std::to_string(C.CustTechnicId));
  }
  if (E.SupportFirm > 0) xml += El("SupportFirm", CardLabel(E.SupportFirm));
  xml += El("Вскрытие", Esc(CardLabel(E.ObjOpen)));
  xml += El("Время_на_выход", std::to_string(C.CustTimeForExit)) +
         El("Время_до_звонка", std::to_string(C.CustTimeCallWait)) + El("DELTAPARAMS", std::to_string(C.DeltaTime));
  xml += DeviceLines(DM, C, S.Node.get());
  xml += LoopLines(S.Node.get());
  xml += El("ХозОрган", CurrentHolder(C));
  xml += TimeZoneBlock(DM, C);
  xml += El("GROUPLABEL", KrnDBDefragmenting.load() ? std::string() : DM.IsParentForGroup(custId, kCaller));
  const std::string phones = xGetXmlPhones(DM, custId, kCardOwnerType, kNotifyPhoneType);
  xml += phones.empty() ? "<Телефоны/>" : phones;
  xml += El("STATUS_SMS_INFORM", std::to_string(static_cast<int>(C.CustNotification)));
  xml += xGetXmlXoForCust(DM, custId, true);
  return xml + "</CustInfo>";
}

}  // namespace

std::string xBuildXmlCustInfoByCustId(TDM_44& DM, std::int32_t custId) {
  std::string result;
  try {
    TkrnCustsCh* custs = kcusts.load();
    const PKrnCustRec cached = custId >= 0 && custs != nullptr ? custs->Get_CustById(custId) : nullptr;
    if (cached == nullptr) {
      if (custId > 0) KrnLogError("XmlCustInfoByCustId", "Карточка CustId=" + std::to_string(custId) + " не найдена!");
    } else {
      TCardSources sources;
      {
        const auto lock = custs->LockCard(cached);
        sources.Card = *cached;
      }
      sources.Node = NodeCopy(DM, custId);
      result = CardDocument(DM, *custs, cached, sources);
      if ((sources.Card.AnotherCust_Ext.RecMode & 1) == 0) xGetAnothercustBlobFields(DM, custId);
    }
  } catch (const std::exception& E) {
    result.clear();
    KrnLogError(FeedPlace(DM, "xBuildXmlCustInfoByCustId"), E.what());
  }
  DM.CommitTransaction(DM.CustQr);
  return result;
}

std::string xBuildXmlCustOtherFieldsByCustId(TDM_44& DM, std::int32_t custId, std::int32_t) {
  std::string result;
  if (!DM.StartTransaction(DM.xROQuery)) return result;
  try {
    TKrnQuery& q = DM.xROQuery;
    DM.Exec_Query(q, Format("select OTHER1,OTHER2,OTHER3,OTHER4,OTHER5 from ANOTHERCUST_EXT where ID_CUST=%d", custId),
                  true, false);
    if (!q.Eof()) {
      std::string fields;
      std::int32_t filled = 0;
      for (std::int32_t n = 1; n <= 5; ++n) {
        const std::string name = Format("OTHER%d", n);
        const std::string value(TrimBlanks(FeedStr(q, name)));
        fields += Format("<%s>%s</%s>", name.c_str(), value.c_str(), name.c_str());
        if (!value.empty()) ++filled;
      }
      std::string captions;
      xSendOtherFieldsNames(DM, 0, &captions, true);
      if (filled > 0) {
        result = "<CUST_OTHER_FIELDS><PultId>" + std::to_string(KrnPultId.load()) + "</PultId><CustId>" +
                 std::to_string(custId) + "</CustId>" + fields + CodepageToStr(captions, false) +
                 "</CUST_OTHER_FIELDS>";
      }
    }
  } catch (const std::exception& E) {
    result.clear();
    KrnLogError(FeedPlace(DM, "xBuildXmlCustOtherFieldsByCustId"), E.what());
  }
  DM.CommitTransaction(DM.xROQuery);
  return result;
}

std::string xBuildXmlKeysXOByCustIdAndChildrens(TDM_44& DM, std::string XMLCustId) {
  std::string first;
  std::string holders;
  bool any = false;
  for (;;) {
    const std::size_t before = XMLCustId.size();
    const std::string value = GetValueFromXMLwithDelete(XMLCustId, "CustID");
    if (XMLCustId.size() == before) break;
    if (!any) first = value;
    any = true;
    holders += xGetXmlXoForCust(DM, StrToInt(TrimBlanks(value)), false);
  }
  return "<crrGetActiveKeysXO><Хоз.Органы><CustID>" + first + "</CustID>" + holders +
         "</Хоз.Органы></crrGetActiveKeysXO>";
}

}  // namespace qardoa::krn
