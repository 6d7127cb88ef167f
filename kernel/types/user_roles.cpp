#include "kernel/types/user_roles.h"

#include <string_view>

#include "framework/base/exceptions.h"

namespace qardoa::krn {
namespace {

struct TRoleEntry {
  std::uint32_t Value;
  std::string_view Text;
  std::string_view Key;
};

constexpr TRoleEntry kRoles[] = {
    {1, "Пульт", "Pult"},
    {2, "Экипаж", "Gz"},
    {4, "Мониторинг", "Monitoring"},
    {8, "Обслуживание", "Service"},
    {16, "Реагирование", "Reactions"},
};

constexpr TRoleEntry kDeviceUsers[] = {
    {1, "Мониторинг", "assignedByDevice"},
    {2, "Обсл. орг.", "assignedByServiceOrg"},
    {4, "Экипаж", "assignedByGZ"},
};

template <std::size_t N>
const TRoleEntry* FindEntry(const TRoleEntry (&Entries)[N], std::uint32_t Value) {
  for (const TRoleEntry& entry : Entries) {
    if (entry.Value == Value) return &entry;
  }
  return nullptr;
}

// One step of either iterator: the first value, then doubling while a value has a text and
// a key.
template <class Helper>
bool StepIterator(bool& Init, bool& IsBOF, bool& IsEOF, std::uint8_t& CurValue,
                  const char* NotInitText, std::uint8_t& Value) {
  if (!Init) throw Exception(NotInitText);
  if (IsBOF) {
    IsBOF = false;
    Value = CurValue;
    return true;
  }
  if (IsEOF) return false;
  CurValue = static_cast<std::uint8_t>(CurValue * 2);
  if (CurValue != 0 && CurValue <= Helper::GetMax() && !Helper::toString(CurValue).empty() &&
      !Helper::GetName(CurValue).empty()) {
    Value = CurValue;
    return true;
  }
  IsEOF = true;
  return false;
}

template <class Set, class Iterator>
Set SetFromMask(std::int32_t Mask) {
  Set result;
  Iterator it;
  it.Init();
  std::uint8_t value = 0;
  while (it.Next(value)) {
    if ((static_cast<std::uint32_t>(Mask) & value) == value) result.Include(value);
  }
  return result;
}

template <class Set, class Iterator, class Helper>
std::string SetToString(Set Members) {
  std::string text;
  Iterator it;
  it.Init();
  std::uint8_t value = 0;
  while (it.Next(value)) {
    if (!Members.Contains(value)) continue;
    if (!text.empty()) text += ", ";
    text += Helper::toString(value);
  }
  return text;
}

}  // namespace

std::string TBitMaskRoleUserHelper::toString(std::uint32_t Value) {
  const TRoleEntry* entry = FindEntry(kRoles, Value);
  return entry ? std::string(entry->Text) : std::string();
}

std::string TBitMaskRoleUserHelper::GetName(std::uint32_t Value) {
  const TRoleEntry* entry = FindEntry(kRoles, Value);
  return entry ? std::string(entry->Key) : std::string();
}

std::string TBitMaskDeviceUserHelper::toString(std::uint32_t Value) {
  const TRoleEntry* entry = FindEntry(kDeviceUsers, Value);
  return entry ? std::string(entry->Text) : std::string();
}

std::string TBitMaskDeviceUserHelper::GetName(std::uint32_t Value) {
  const TRoleEntry* entry = FindEntry(kDeviceUsers, Value);
  return entry ? std::string(entry->Key) : std::string();
}

void TItteratorBitMask::Init() noexcept {
  fCurValue = TBitMaskRoleUserHelper::GetMin();
  fInit = true;
  fIsBOF = true;
  fIsEOF = false;
}

bool TItteratorBitMask::Next(TBitMaskRoleUser& Value) {
  return StepIterator<TBitMaskRoleUserHelper>(fInit, fIsBOF, fIsEOF, fCurValue,
                                              "not init TItteratorBitMask", Value);
}

void TItteratorBitMaskDeviceUser::Init() noexcept {
  fCurValue = TBitMaskDeviceUserHelper::GetMin();
  fInit = true;
  fIsBOF = true;
  fIsEOF = false;
}

bool TItteratorBitMaskDeviceUser::Next(TBitMaskDeviceUser& Value) {
  return StepIterator<TBitMaskDeviceUserHelper>(fInit, fIsBOF, fIsEOF, fCurValue,
                                                "not init TItteratorBitMaskDeviceUser", Value);
}

TSetBitMaskRoleUser TSetBitMaskRoleUserHelper::GetSetTypeUsersByInt(std::int32_t Mask) {
  return SetFromMask<TSetBitMaskRoleUser, TItteratorBitMask>(Mask);
}

std::string TSetBitMaskRoleUserHelper::toString(TSetBitMaskRoleUser Set) {
  return SetToString<TSetBitMaskRoleUser, TItteratorBitMask, TBitMaskRoleUserHelper>(Set);
}

TSetBitMaskDeviceUser TSetBitMaskDeviceUserHelper::GetSetTypeUsersByInt(std::int32_t Mask) {
  return SetFromMask<TSetBitMaskDeviceUser, TItteratorBitMaskDeviceUser>(Mask);
}

std::string TSetBitMaskDeviceUserHelper::toString(TSetBitMaskDeviceUser Set) {
  return SetToString<TSetBitMaskDeviceUser, TItteratorBitMaskDeviceUser,
                     TBitMaskDeviceUserHelper>(Set);
}

}  // namespace qardoa::krn
