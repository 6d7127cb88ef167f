#include "kernel/alarms/sms_composer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/base/format.h"
#include "framework/text/utf8_chars.h"
#include "kernel/alarms/sms_notify_thread.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kSmsZoneType = 162;
constexpr std::int32_t kSmsPanelType = 157;

std::string TrimBlanks(const std::string& Text) {
  const std::size_t b = Text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const std::size_t e = Text.find_last_not_of(' ');
  return Text.substr(b, e - b + 1);
}

std::string ReplaceFirst(std::string Text, const std::string& From, const std::string& To) {
  const std::size_t at = Text.find(From);
  if (at != std::string::npos) Text.replace(at, From.size(), To);
  return Text;
}

void AppendJoined(std::string& Line, const std::string& Part) {
  if (!Line.empty()) Line += ", ";
  Line += Part;
}

bool BracketExists(const TSmsItemPieces& P) {
  return !P.ValueText.empty() || (P.KeyHolderInfo && (!P.XoName.empty() || !P.XoNum.empty()));
}

std::int32_t BracketBlanks(const TSmsItemPieces& P) {
  if (!BracketExists(P) || P.NoBlanks) return 0;
  return 1 + (P.KeyHolderInfo && !P.XoName.empty() && !P.XoNum.empty() ? 1 : 0);
}

std::string Bracket(const TSmsItemPieces& P) {
  if (!BracketExists(P)) return {};
  std::string inner = P.ValueText;
  if (P.KeyHolderInfo) {
    inner += P.XoName;
    if (!P.XoName.empty() && !P.XoNum.empty()) inner += (P.NoBlanks ? "," : ", ") + P.XoNum;
    else inner += P.XoNum;
  }
  return (P.NoBlanks ? "(" : " (") + inner + ")";
}

// What the composition needs of a cached card.
struct TCardView {
  bool Found = false;
  std::int32_t Id = -1;
  std::int32_t ZoneId = -1;
  std::int32_t TimeZone = 0;
  std::string Num;
  std::string Name;
};

TCardView CardView(std::int32_t CustId) {
  TCardView v;
  TkrnCustsCh* custs = kcusts.load();
  if (custs == nullptr || CustId <= 0) return v;
  const PKrnCustRec card = custs->Get_CustById(CustId);
  if (card == nullptr) return v;
  v.Found = true;
  v.Id = CustId;
  {
    auto lock = custs->LockCard(card);
    v.ZoneId = card->ZoneId;
    v.TimeZone = card->Time_Zone_Id;
    v.Num = Cust_GetNumStr(card->CustNum, card->CustZoneNum, 0, '.', 0);
    v.Name = card->GetCustName();
  }
  return v;
}

std::string FormatSmsDate(const TCardView& Card, TDateTime At) {
  TkrnTimeZonesCache* zones = krnTimeZonesCache.load();
  if (Card.Found && zones != nullptr) return zones->Get_FormatDT_By_IdTimeZone(Card.TimeZone, At);
  return FormatDT("dd.mm.yy hh:nn", At);
}

}  // namespace

std::int32_t SmsLength(const std::string& Text) { return static_cast<std::int32_t>(Utf8ToChars(Text).size()); }

std::string SmsLeft(const std::string& Text, std::int32_t Count) {
  std::u32string chars = Utf8ToChars(Text);
  if (Count >= 0 && static_cast<std::size_t>(Count) < chars.size()) chars.resize(static_cast<std::size_t>(Count));
  return CharsToUtf8(chars);
}

std::string MakeObjectEventText(const std::string& EventText) {
  return "Объект " + ReplaceFirst(ReplaceFirst(EventText, "Взят", "взят"), "Снят", "снят");
}

std::string AssembleSmsItem(const TSmsItemPieces& P) {
  std::string text;
  if (P.FirstItem) {
    text += P.Date;
    if (!P.ObjName.empty()) text += "\n" + P.ObjName;
  }
  const bool operatorText = P.Code == kNotifyExpress || P.Code == kNotifySimBalance;
  // An operator text gets a line of its own like any event text, so it never runs into
  // the date or the object name.
  text += "\n";
  text += operatorText ? P.OperText : P.EventText;
  text += Bracket(P);
  if (!P.ZoneLine.empty() && !P.WholeObject) text += "\n" + P.ZoneLine;
  return text;
}

bool ShortenSmsItem(TSmsItemPieces& Pieces, std::int32_t Length, std::int32_t Space, std::int32_t ObjInfoKind) {
  const std::int32_t excess = Length - Space;
  if (excess <= 0) return true;
  const std::int32_t nameLen = SmsLength(Pieces.ObjName);
  bool nameStep = false;
  std::int32_t newLen = 0;
  std::int32_t length = Length;
  if (Pieces.FirstItem && nameLen >= 9 && ObjInfoKind >= 2) {
    newLen = nameLen - excess;
    newLen = newLen >= 10 ? newLen - newLen % 5 : 8;
    nameStep = true;
    length -= nameLen - newLen;
    if (length <= Space) {
      Pieces.ObjName = TrimBlanks(SmsLeft(Pieces.ObjName, newLen));
      return true;
    }
  }
  const std::int32_t blanks = BracketBlanks(Pieces);
  if (blanks > 0 && length - blanks <= Space) {
    if (nameStep) Pieces.ObjName = TrimBlanks(SmsLeft(Pieces.ObjName, newLen));
    Pieces.NoBlanks = true;
    return true;
  }
  return false;
}

// --- Members of the notification thread.

std::int32_t TKrnGsmNotify::TrimItemsSMS(TSmsItemPieces& Pieces, std::int32_t Space, bool Latin, std::string& Text) {
  LogExt(Format("Начало проверки длины SMS, максимальная длина SMS - %d символов", Space));
  std::int32_t longest = 0;
  std::int32_t total = 0;
  for (const std::string& zone : Pieces.ZoneNames) {
    longest = std::max(longest, SmsLength(zone));
    total += SmsLength(zone);
  }
  LogExt(Format("Длина информации об объекте = %d", SmsLength(Pieces.ObjName)));
  LogExt(Format("Максимальная длина одного наименования зоны = %d", longest));
  LogExt(Format("Количество зон = %d. Их общая длина = %d", static_cast<std::int32_t>(Pieces.ZoneNames.size()), total));
  LogDebug(Format("(TrimItemsSMS1) eventInfo = %s; pmCode = %d", Pieces.EventText, Pieces.Code));
  auto render = [&]() {
    const std::string text = AssembleSmsItem(Pieces);
    LogDebug(Format("(TrimItemsSMS2) sMask = \"%s\"; objItem = %s; ", Pieces.Date, Pieces.ObjName) +
             Format("eventInfo = %s; dopInfo = %s; zoneItem = %s", Pieces.EventText, Bracket(Pieces), Pieces.ZoneLine));
    return Latin ? TranslitRusToLat(text, false) : text;
  };
  const std::string first = render();
  LogExt(Format("Длина SMS = %d", SmsLength(first)) + "\n---\n" + first + "\n---");
  if (SmsLength(first) <= Space) {
    Text = first;
    return kItemFits;
  }
  const TSmsItemPieces saved = Pieces;
  if (ShortenSmsItem(Pieces, SmsLength(first), Space, parSmsObjectNameKind.load())) {
    if (Pieces.ObjName != saved.ObjName)
      LogExt(Format("Уменьшили длину наименование объекта до %d символов", SmsLength(Pieces.ObjName)));
    if (Pieces.NoBlanks && !saved.NoBlanks) LogExt(Format("Удалили из SMS %d пробелов", BracketBlanks(saved)));
    const std::string second = render();
    LogExt(Format("Длина SMS = %d", SmsLength(second)) + "\n---\n" + second + "\n---");
    if (SmsLength(second) <= Space) {
      Text = second;
      return kItemShortened;
    }
  }
  Pieces = saved;
  Text = first;
  return kItemTooLong;
}

bool TKrnGsmNotify::CompareAddInfo(const TRecNotifyByCust& Entry) {
  // Texts that carry what an operator wrote never stand in for one another.
  if (Entry.pmCode == kNotifyExpress || Entry.pmCode == kNotifyTechnician) return true;
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  const TCardView card = CardView(cache->Get_CustIdByObjId(Entry.id_device));
  return card.Found && card.ZoneId != -1;
}

std::int32_t TKrnGsmNotify::MarkMergedNotify(TNotifyArray& Selection, std::size_t Start) {
  const TRecNotifyByCust& ref = Selection[Start];
  const bool compareTexts = CompareAddInfo(ref);
  const std::string text = ref.AddInfo();
  const std::int32_t card = ref.id_cust;
  const std::int32_t xo = ref.Id_XO;
  const std::int32_t num = ref.XO_Num;
  std::int32_t marked = 0;
  for (std::size_t j = Start; j < Selection.size(); ++j) {
    TRecNotifyByCust& e = Selection[j];
    if ((e.firstNotify & kNotifyAbsorbed) != 0) continue;
    if (e.id_cust != card || e.Id_XO != xo || e.XO_Num != num) continue;
    if (compareTexts && e.AddInfo() != text) continue;
    e.firstNotify |= kNotifyAbsorbed;
    ++marked;
  }
  return marked;
}

bool TKrnGsmNotify::CheckAndAddInTmpArr(const TNotifyArray& Selection, std::size_t Index, std::size_t Candidate) {
  const TRecNotifyByCust& ref = Selection[Index];
  const TRecNotifyByCust& e = Selection[Candidate];
  if (e.Id_XO != ref.Id_XO || e.XO_Num != ref.XO_Num) {
    LogExt(Format("Пропускаем уведомление (id_notify=%d) из-за несовпадения ХО.", e.id));
    return false;
  }
  if ((e.firstNotify & kNotifyAbsorbed) != 0) {
    LogExt(Format("Пропускаем уведомление (id_notify=%d), т.к. оно уже было добавлено в смс.", e.id));
    return false;
  }
  return true;
}

bool TKrnGsmNotify::IsArmOrDisArmAllZone(TNotifyArray& Selection, std::size_t Index, std::vector<std::size_t>& Merge) {
  try {
    LogExt("Начало проверки возможности объединения всех уведомлений по объекту");
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return false;
    const std::int32_t device = Selection[Index].id_device;
    const std::optional<TKrnConfigTreeNodeRec2> devNode = NodeCopy(device);
    std::vector<std::int32_t> cards;
    bool stop = false;
    auto guardZones = [&](std::int32_t Parent, bool Nested, auto& Self) -> void {
      for (const std::int32_t child : cache->Get_ChildsIdsByObjID_WithCustsOnly(Parent, kGsmNotifyThrName, false)) {
        if (stop) return;
        const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(child);
        if (!node) continue;
        if (node->objType == kSmsZoneType && (node->ObjSubtype == 2 || node->ObjSubtype == 14)) {
          if (cards.empty() && devNode && devNode->cust_id == node->cust_id) {
            stop = true;
            return;
          }
          cards.push_back(std::int32_t{node->cust_id});
        } else if (!Nested && IsDevSubtype700to722Ex(node->objType, node->ObjSubtype, false) &&
                   !IsDevSubtype700to702(node->objType, node->ObjSubtype)) {
          Self(node->id, true, Self);
        }
      }
    };
    guardZones(device, false, guardZones);
    if (stop) cards.clear();
    std::string list = "Список ОШ -> Уведомления по ОШ";
    bool all = !cards.empty();
    std::vector<std::size_t> found;
    for (const std::int32_t card : cards) {
      std::string match;
      for (std::size_t j = Index; j < Selection.size(); ++j) {
        if (Selection[j].id_cust != card || !CheckAndAddInTmpArr(Selection, Index, j)) continue;
        found.push_back(j);
        match = std::to_string(card);
      }
      list += "\n" + std::to_string(card) + " -> " + match;
      if (match.empty()) all = false;
    }
    LogExt(list);
    if (!all) {
      LogExt("Проверка возможности объединения всех уведомлений по объекту. Завершена, объеденение не возможно так как "
             "найдены уведомления не по всем ОШ");
      return false;
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::string ids;
    for (const std::size_t j : found) {
      if (!ids.empty()) ids += "; ";
      ids += std::to_string(Selection[j].id);
    }
    LogExt(Format("Проверка возможности объединения всех уведомлений по объекту. Завершена успешно, объеденено "
                  "уведомлений - %d (%s])",
                  static_cast<std::int32_t>(found.size()), "mergeNotifyIds = [" + ids));
    Merge = std::move(found);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.TextSms->IsArmOrDisArmAllZone", e.what());
  }
  return false;
}

std::string TKrnGsmNotify::TextSms(TNotifyArray& Selection, std::int32_t SpaceLeft, bool Latin, std::int32_t& Consumed,
                                   std::int32_t& CustForEvent, bool& FirstItem, bool& WholeObject, bool& Fit) {
  Fit = false;
  std::string result;
  std::int32_t consumed = 0;
  std::int32_t lastStatus = kItemFits;
  try {
    std::size_t first = 0;
    while (first < Selection.size() && (Selection[first].firstNotify & kNotifyAbsorbed) != 0) ++first;
    if (first == Selection.size()) return result;
    TkrnObjCh* cache = kc.load();
    TSmsItemPieces p;
    p.Code = Selection[first].pmCode;
    p.FirstItem = FirstItem;
    p.KeyHolderInfo = parSmsKeyHolderInfo.load();
    const bool tech = IsTechPmCode(p.Code);
    if (!tech) p.EventText = GetNotifyEventText(p.Code, true);
    std::int32_t prepCust = -1;
    const std::int32_t objKind = parSmsObjectNameKind.load();
    if (!tech && objKind > 0) {
      const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(Selection[first].id_device);
      const TCardView card = CardView(cache != nullptr ? cache->Get_CustIdByObjId(Selection[first].id_device) : -1);
      const bool tracker = node && IsRadioSubtype169_13(node->objType, node->ObjSubtype);
      if ((card.Found && (objKind == 1 || objKind == 2)) || (node && objKind == 3)) {
        p.ObjName = objKind == 1 ? card.Num : objKind == 2 ? card.Name : node->GetLABEL_();
        prepCust = card.Found ? card.Id : node->cust_id;
      } else if (tracker) {
        p.ObjName = node->GetLABEL_();
      }
      // The map link of a tracker goes as an SMS of its own, never inside the text.
      if (tracker)
        for (TRecNotifyByCust& e : Selection) e.AddInfo_.reset();
      LogDebug(Format("(InfoObj) parObjInfoInSMS = %d; objId =%d; pCust = %d; p = %d; kc = %d; custs = %d", objKind,
                      Selection[first].id_device, card.Found ? 1 : 0, node ? 1 : 0, cache != nullptr ? 1 : 0,
                      kcusts.load() != nullptr ? 1 : 0));
    }
    LogDebug(Format("(TextSms1) textEvent = \"%s\"; pmCode = %d", p.EventText, p.Code));
    const std::int32_t zoneKind = parSmsZoneNameKind.load();
    TkrnPersonsCache* persons = kpersons.load();
    TDateTime dateTaken = 0;
    std::vector<std::string> values;
    std::string prevXoName;
    std::string prevXoNum;
    std::int32_t pending = 0;
    for (std::size_t i = first; i < Selection.size(); ++i) {
      TRecNotifyByCust& e = Selection[i];
      if ((e.firstNotify & kNotifyAbsorbed) != 0) continue;
      if (IsTechPmCode(e.pmCode)) {
        if (consumed > 0) continue;
        result = e.AddInfo();
        e.firstNotify |= kNotifyAbsorbed;
        consumed = 1;
        FirstItem = false;
        break;
      }
      const TCardView card = CardView(e.id_cust);
      std::optional<TKrnConfigTreeNodeRec2> node;
      if (cache != nullptr)
        if (const PKrnConfigTreeNodeRec2 bound = cache->Get_ObjectByCustId(e.id_cust, kGsmNotifyThrName)) node = NodeCopy(bound->id);
      const std::string xoName = persons != nullptr && e.Id_XO > 0 ? persons->Get_PersonFIO_Short(e.Id_XO) : "";
      const std::string xoNum =
          e.XO_Num > 0 || (e.XO_Num == 0 && (e.pmCode == 5 || e.pmCode == 6)) ? Format("#%.2d", e.XO_Num) : "";
      if (consumed > 0 && (xoName != prevXoName || xoNum != prevXoNum)) continue;
      if (consumed > 0 && e.pmCode == kNotifyExpress && e.AddInfo() != p.OperText) continue;
      const TSmsItemPieces before = p;
      const std::vector<std::string> valuesBefore = values;
      const TDateTime dateBefore = dateTaken;
      const std::int32_t custBefore = CustForEvent;
      if (consumed == 0 || e.addDT < dateTaken) {
        dateTaken = e.addDT;
        p.Date = FormatSmsDate(card, dateTaken);
      }
      p.XoName = xoName;
      p.XoNum = xoNum;
      if (!card.Found || e.id_cust != CustForEvent) CustForEvent = prepCust;
      if (e.value_ > kNotifyNoValue && node && node->objType == kSmsZoneType &&
          (node->ObjSubtype == 16 || node->ObjSubtype == 17)) {
        std::string value;
        SensorValueHW2Str(static_cast<std::int16_t>(e.value_), value, 2);
        values.push_back(value + (node->ObjSubtype == 16 ? "C" : "%"));
        p.ValueText.clear();
        for (const std::string& v : values) AppendJoined(p.ValueText, v);
      }
      bool isWhole = false;
      if (consumed == 0 && (e.pmCode == 1 || e.pmCode == 2 || e.pmCode == 5 || e.pmCode == 6 || e.pmCode == 116)) {
        std::vector<std::size_t> merge;
        if (IsArmOrDisArmAllZone(Selection, i, merge)) {
          p.ZoneLine.clear();
          p.ZoneNames.clear();
          isWhole = true;
          WholeObject = true;
          p.WholeObject = true;
          for (const std::size_t j : merge) {
            if ((Selection[j].firstNotify & kNotifyAbsorbed) != 0) continue;
            Selection[j].firstNotify |= kNotifyAbsorbed;
            ++pending;
          }
        }
      }
      if (!e.HasAddInfo() || e.pmCode == kNotifyExpress) {
        const bool zoneNamed =
            (node && node->objType == kSmsZoneType) || e.pmCode == kNotifyExpress ||
            (node && node->objType == kSmsPanelType && (e.pmCode == 1 || e.pmCode == 2) && card.Found && card.ZoneId == -1);
        if (zoneNamed && !isWhole) {
          std::string zone;
          if (zoneKind == 3 && node) zone = node->GetLABEL_();
          else if (zoneKind == 1) zone = card.Num;
          else if (zoneKind == 2) zone = card.Name;
          if (!zone.empty()) {
            AppendJoined(p.ZoneLine, zone);
            p.ZoneNames.push_back(zone);
          }
        }
      } else {
        AppendJoined(p.ZoneLine, e.AddInfo());
      }
      if (consumed == 0 && e.pmCode != kNotifyExpress && isWhole) p.EventText = MakeObjectEventText(p.EventText);
      if (consumed == 0 && e.pmCode == kNotifyExpress) p.OperText = e.AddInfo();
      std::string text;
      const std::int32_t status = TrimItemsSMS(p, SpaceLeft, Latin, text);
      const bool firstOfItem = consumed == 0;
      if (firstOfItem) {
        FirstItem = false;
      } else if (status == kItemTooLong || SmsLength(text) > SpaceLeft) {
        p = before;
        values = valuesBefore;
        dateTaken = dateBefore;
        CustForEvent = custBefore;
        break;
      }
      lastStatus = status;
      result = text;
      if (isWhole) {
        if ((e.firstNotify & kNotifyAbsorbed) == 0) {
          e.firstNotify |= kNotifyAbsorbed;
          ++pending;
        }
        consumed += pending;
      } else {
        consumed += MarkMergedNotify(Selection, i);
      }
      prevXoName = xoName;
      prevXoNum = xoNum;
      LogDebug(Format("(TextSms2) textEvent = \"%s\"; pmCode = %d; i = %d", p.EventText, e.pmCode,
                      static_cast<std::int32_t>(i)));
      if (firstOfItem && SmsLength(text) > SpaceLeft) break;
    }
    LogDebug(Format("(TextSms3) textEvent = \"%s\"; pmCode = %d; i = %d", p.EventText, p.Code, consumed));
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.TextSms ->", e.what());
  }
  Fit = lastStatus < kItemShortened && consumed > 0;
  Consumed += consumed;
  return result;
}

TNotifyArray TKrnGsmNotify::getNotifyByCust(std::int32_t Device, std::int32_t pmCode, const std::string& Phone,
                                            const std::vector<std::int32_t>& Ignore) {
  TNotifyArray selection;
  try {
    if (!Ignore.empty() && IsOwnSmsPmCode(Ignore.front())) return selection;
    std::int32_t code = pmCode;
    bool found = false;
    {
      std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
      const TNotifyArray& keys = fQueue.KeyList();
      TRecNotifyByCust probe;
      probe.id_device = Device;
      probe.fphone = Phone;
      probe.pmCode = pmCode;
      auto byCode = [](const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
        return CompareNotifyByDevPhoneCode(A, B) < 0;
      };
      auto run = std::equal_range(keys.begin(), keys.end(), probe, byCode);
      found = run.first != run.second;
      if (found && !Ignore.empty()) {
        const auto devPhone = std::equal_range(keys.begin(), keys.end(), probe,
                                               [](const TRecNotifyByCust& A, const TRecNotifyByCust& B) {
                                                 return CompareNotifyByDevPhone(A, B) < 0;
                                               });
        const auto next = std::find_if(devPhone.first, devPhone.second, [&](const TRecNotifyByCust& e) {
          return !IsOwnSmsPmCode(e.pmCode) && std::find(Ignore.begin(), Ignore.end(), e.pmCode) == Ignore.end();
        });
        if (next == devPhone.second) {
          run = {keys.end(), keys.end()};
        } else {
          code = next->pmCode;
          probe.pmCode = code;
          run = std::equal_range(keys.begin(), keys.end(), probe, byCode);
        }
      }
      selection.assign(run.first, run.second);
    }
    if (!found) {
      LogExt(Format("В очереди нет уведомлений с id_device = %d, phone = %s, pmCode = %d", Device, Phone, pmCode));
      return selection;
    }
    std::string ids;
    for (const TRecNotifyByCust& e : selection) {
      if (!ids.empty()) ids += ",";
      ids += std::to_string(e.id);
    }
    LogExt(Format("Из очереди выбрано %d уведомлений с id_device = %d, phone = %s, pmCode = %d (len ignoreArrPmCode = "
                  "%d).",
                  static_cast<std::int32_t>(selection.size()), Device, Phone, code,
                  static_cast<std::int32_t>(Ignore.size())) +
           "\n" + Format("id выбранных уведомлений: %s", ids));
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.getNotifyByCust ->", e.what());
    selection.clear();
  }
  return selection;
}

void TKrnGsmNotify::CollectMergedNotifyIds(TNotifyArray& Selection, std::vector<std::uint32_t>& Ids) {
  for (TRecNotifyByCust& e : Selection) {
    if ((e.firstNotify & kNotifyAbsorbed) == 0 || (e.firstNotify & kNotifyTakenForDelete) != 0) continue;
    Ids.push_back(e.id);
    e.firstNotify |= kNotifyTakenForDelete;
  }
}

void TKrnGsmNotify::DeleteMergedNotifies(const std::vector<std::uint32_t>& Ids) {
  for (const std::uint32_t id : Ids)
    if (const std::optional<TRecNotifyByCust> e = GetNotifyById(id)) DeleteNotifyByCust(*e);
}

bool TKrnGsmNotify::GenerateSMSByNotifyStack(std::int32_t& Cursor, std::int32_t& SenderIndex) {
  try {
    for (std::int32_t pass = 0; pass < kSmsPassesPerCycle; ++pass) {
      if (QueueCount() == 0) break;
      if (Cursor < 0) Cursor = 0;
      std::optional<TRecNotifyByCust> head = GetNotifyByIndex(Cursor);
      if (!head) {
        Cursor = 0;
        head = GetNotifyByIndex(0);
      }
      if (!head || GsmNotifyMsSince(head->addDT, KrnNow()) < kSmsHeadSettleMs) break;
      SenderIndex = GetSenderId();
      if (SenderIndex < 0) {
        SetLastUpdArrSender(0);
        break;
      }
      bool latin = true;
      {
        const std::vector<TRecSenderSMS> senders = Senders();
        if (SenderIndex < static_cast<std::int32_t>(senders.size())) latin = senders[SenderIndex].translit;
      }
      const std::int32_t limit = latin ? kSmsLimitLatin : kSmsLimitCyrillic;
      std::string sms;
      std::vector<std::int32_t> ignore;
      std::vector<std::uint32_t> del;
      bool firstItem = true;
      bool whole = false;
      if (head->pmCode == kNotifyLoginData && head->backwards.fValid)
        head->backwards.ReturnStatus(sasSending, "", "");
      const std::int32_t xo = head->pmCode == kNotifyLoginData ? head->Id_XO : -1;
      std::int32_t cust = head->id_cust;
      const std::optional<TKrnConfigTreeNodeRec2> headNode = NodeCopy(head->id_device);
      bool sendNow = false;
      while (!sendNow) {
        TNotifyArray selection = getNotifyByCust(head->id_device, head->pmCode, head->fphone, ignore);
        if (selection.empty()) break;
        ignore.push_back(selection.front().pmCode);
        const TDateTime began = KrnNow();
        std::int32_t consumed = 0;
        auto remaining = [&]() {
          return std::any_of(selection.begin(), selection.end(),
                             [](const TRecNotifyByCust& e) { return (e.firstNotify & kNotifyAbsorbed) == 0; });
        };
        while (remaining()) {
          const std::int32_t before = consumed;
          bool fit = false;
          const std::string item =
              TextSms(selection, limit - SmsLength(sms), latin, consumed, cust, firstItem, whole, fit);
          if (SmsLength(sms) + SmsLength(item) > limit || !fit) {
            if (!sms.empty()) {
              sendNow = true;
              break;
            }
            sms = item;
            CollectMergedNotifyIds(selection, del);
            break;
          }
          sms += item;
          CollectMergedNotifyIds(selection, del);
          if (IsOwnSmsPmCode(head->pmCode)) {
            sendNow = true;
            break;
          }
          if (consumed == before || GsmNotifyMsSince(began, KrnNow()) >= kSmsSelectionGuardMs) {
            LogExt("Аварийный выход из цикла while(cntAddNotify < cntNotify) в функции GenerateSMSByNotifyStack");
            sendNow = true;
            break;
          }
        }
        if (SmsLength(sms) > limit) sendNow = true;
      }
      if (whole && headNode) cust = headNode->cust_id;
      SendSMS(sms, head->fphone, head->pmCode, head->backwards, SenderIndex, limit, head->id_device, cust, xo,
              static_cast<std::int32_t>(del.size()));
      if (headNode && IsRadioSubtype169_13(headNode->objType, headNode->ObjSubtype) && head->HasAddInfo())
        SendSMS(head->AddInfo(), head->fphone, head->pmCode, head->backwards, SenderIndex, kSmsLimitLatin,
                head->id_device, cust, xo, 0);
      DeleteMergedNotifies(del);
      if (Cursor >= QueueCount()) Cursor = 0;
      // A head that gave nothing to delete would only come round again unchanged.
      if (del.empty()) break;
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.GenerateSMSByNotifyStack ->", e.what());
  }
  return true;
}

}  // namespace qardoa::krn
