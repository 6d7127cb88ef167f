#include "kernel/globals/notify_kinds.h"

#include <mutex>

#include "kernel/types/message_codes.h"

namespace qardoa::krn {

namespace {

struct TNotifyKindSeed {
  std::int32_t pmCode;
  std::int32_t Bit;
};

// Kinds named after their device message, in table order.
constexpr std::array<TNotifyKindSeed, 25> kNotifyMessageKinds{{
    {1, 0},    {2, 1},    {5, 2},    {6, 3},    {14, 4},   {15, 5},   {29, 6},
    {30, 7},   {31, 8},   {32, 9},   {33, 10},  {36, 11},  {38, 12},  {41, 13},
    {42, 14},  {13, 15},  {307, 16}, {309, 17}, {297, 18}, {299, 19}, {25, 20},
    {58, 21},  {116, 22}, {184, 23}, {185, 24},
}};

struct TNotifyText {
  std::int32_t Code;
  std::string_view Text;
};

constexpr std::array<TNotifyText, 5> kNotifySpecialTexts{{
    {-30, "Информация по заявке технику по СМС"},
    {-4, "Авторизационная информация по СМС"},
    {-3, "Баланс ниже критического"},
    {-2, "Договор приостановлен"},
    {-1, "Экспресс-уведомления ХАЛВЕК"},
}};

constexpr std::array<TNotifyText, 27> kNotifyShortTexts{{
    {-30, ""},
    {-3, ""},
    {-1, ""},
    {1, "Взят"},
    {2, "Снят"},
    {5, "Взят ХО"},
    {6, "Снят ХО"},
    {13, "Восст. шлейфа"},
    {14, "Тревога"},
    {15, "Тревога ТС"},
    {25, "Тревога ПС"},
    {29, "Переход на резерв. питание"},
    {30, "Восст. осн. питания"},
    {31, "Разряд батареи"},
    {32, "Батарея в норме"},
    {33, "Старт прибора"},
    {38, "Восст.  подчиненного"},
    {41, "Авария напр-ия"},
    {42, "Восст. аварии напр-ия"},
    {58, "Сработка дым. датчика"},
    {116, "Снят под принуждением"},
    {184, "Техн.шлейф нарушен"},
    {185, "Техн.шлейф в норме"},
    {297, "Влаж. выше нормы"},
    {299, "Влаж. ниже нормы"},
    {307, "Темп. выше нормы"},
    {309, "Темп. ниже нормы"},
}};

template <std::size_t N>
const TNotifyText* FindNotifyText(const std::array<TNotifyText, N>& Table, std::int32_t Code) {
  for (const TNotifyText& entry : Table)
    if (entry.Code == Code) return &entry;
  return nullptr;
}

void FillNotifyKinds(TKrnNotifyKindTable& Table) {
  for (const TNotifyKindSeed& kind : kNotifyMessageKinds)
    AddNotifyKind(Table, kind.pmCode, kind.Bit, KrnMsgCodeToStr(kind.pmCode));
  AddNotifyKind(Table, -3, 29, "Баланс ниже критического");
  AddNotifyKind(Table, -2, 28, "Договор приостановлен");
  AddNotifyKind(Table, -1, 30, "Экспресс-уведомления ХАЛВЕК");
}

bool MaskHasBit(std::uint32_t Mask, std::int32_t Bit) {
  return (Mask >> (static_cast<std::uint32_t>(Bit) % 32)) & 1u;
}

}  // namespace

bool AddNotifyKind(TKrnNotifyKindTable& Table, std::int32_t pmCode, std::int32_t Bit,
                   std::string_view Text) {
  if (Table.Count < 0 || Table.Count >= 64) return false;
  TGSMNotifyListRec& item = Table.Items[static_cast<std::size_t>(Table.Count)];
  item = TGSMNotifyListRec{};
  item.pmCode = pmCode;
  item.EventNum = Bit;
  item.EventName.Set(Text);
  ++Table.Count;
  return true;
}

const TKrnNotifyKindTable& KrnNotifyKinds() {
  static TKrnNotifyKindTable table;
  static std::once_flag filled;
  std::call_once(filled, [] { FillNotifyKinds(table); });
  return table;
}

bool IsNotifyTypeInMask(std::int32_t pmCode, std::uint32_t Mask) {
  const TKrnNotifyKindTable& kinds = KrnNotifyKinds();
  for (std::int32_t i = 0; i < kinds.Count; ++i) {
    const TGSMNotifyListRec& kind = kinds.Items[static_cast<std::size_t>(i)];
    if (kind.pmCode == pmCode) return MaskHasBit(Mask, kind.EventNum);
  }
  return false;
}

std::string NotifyMaskToText(std::uint32_t Mask) {
  const TKrnNotifyKindTable& kinds = KrnNotifyKinds();
  std::string text;
  for (std::int32_t i = 0; i < kinds.Count; ++i) {
    const TGSMNotifyListRec& kind = kinds.Items[static_cast<std::size_t>(i)];
    if (MaskHasBit(Mask, kind.EventNum)) text += kind.EventName.Get() + "; ";
  }
  return text;
}

std::string GetNotifyEventText(std::int32_t Code, bool Short) {
  if (Short) {
    if (const TNotifyText* entry = FindNotifyText(kNotifyShortTexts, Code))
      return std::string(entry->Text);
  }
  if (const TNotifyText* entry = FindNotifyText(kNotifySpecialTexts, Code))
    return std::string(entry->Text);
  return KrnMsgCodeToStr(Code);
}

std::int32_t AdjustNotifyKind(std::int32_t PhoneType, std::int32_t Kind, std::int32_t NotifyKind) {
  if ((NotifyKind == 1 || NotifyKind == 5) && PhoneType == 2 && Kind == 2) return 0;
  if ((NotifyKind == 2 || NotifyKind == 6) && PhoneType == 3 && Kind == 3) return 0;
  return NotifyKind;
}

bool IsClimateNotifyAllowed(bool Restricted, std::int32_t Code, std::int32_t Kind) {
  if (Code != 297 && Code != 299 && Code != 307 && Code != 309) return false;
  return !(Restricted && Kind == 3);
}

std::int32_t TStatusNotifyCustHelper::getByInt(std::int32_t N) {
  return N >= 1 && N <= 3 ? N : 0;
}

std::string TStatusNotifyCustHelper::toString(std::int32_t S) {
  switch (getByInt(S)) {
    case 1:
      return "Выключено";
    case 2:
      return "Частично выключено";
    case 3:
      return "Включено";
    default:
      return "Не задано";
  }
}

std::int32_t TStatusNotifyPhoneHelper::getByInt(std::int32_t N) { return N == 2 ? 2 : 1; }

std::string TStatusNotifyPhoneHelper::toString(std::int32_t S) {
  return S == 2 ? "Выключено" : "Включено";
}

}  // namespace qardoa::krn
