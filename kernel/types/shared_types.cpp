#include "kernel/types/shared_types.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kPanelObjType = 157;

struct TSubtypeFamily {
  std::int32_t Subtype;
  TVekrasVersion Family;
};

constexpr TSubtypeFamily kPanelFamilies[] = {
    {602, vkOldVer},    {603, vkVer2},    {605, vkDesigner}, {606, vkVer2},
    {607, vkVer1},      {608, vkVer1},    {609, vkVer3},     {610, vkVer3},
    {611, vkVer4},      {612, vkVer5},    {613, vkVer5},     {614, vkVer02_4},
    {615, vkVer4},      {616, vkVer3V2},  {617, vkVer3V2},   {618, vkVer01Mx},
    {619, vkVer01Mx},   {620, vkGsmKTS},  {621, vkVer3V2},   {622, vkVer4},
    {623, vkVer5},      {624, vkVer4},    {625, vkVer01Mx},
};

}  // namespace

std::string TTypeTacticsHelper::toString(std::int32_t Tactics) {
  switch (Tactics) {
    case 1: return "Взять сразу";
    case 2: return "Взять после выхода";
    case 3: return "Взять с задержкой";
    case 5: return "Действия с группой зон";
    case 6: return "Взять с задержкой (прибор)";
    default: return {};
  }
}

bool TFreeDiapTypeHelper::IsFreeDiap(std::int32_t Value) noexcept {
  return Value == kFreeDiapDevices || Value == kFreeDiapRT;
}

std::int32_t TFreeDiapTypeHelper::ToInt(std::int32_t Value) noexcept {
  return IsFreeDiap(Value) ? Value : -1;
}

std::string TFreeDiapTypeHelper::toString(std::int32_t Value) {
  if (Value == kFreeDiapDevices) return "Плавающий диапазон (приборы)";
  if (Value == kFreeDiapRT) return "Плавающий диапазон";
  return {};
}

bool TFreeDiapTypeHelper::IsDiapRT(std::int32_t Value) noexcept { return Value == kFreeDiapRT; }

bool TFreeDiapTypeHelper::IsTypeInclude(std::int32_t Value, std::int32_t ObjType) noexcept {
  if (Value == kFreeDiapDevices) return ObjType == kPanelObjType;
  if (Value == kFreeDiapRT) return ObjType == kLoopObjType || ObjType == kZoneObjType;
  return false;
}

TVekrasVersion TVekrasVersionHelper::GetFamily(std::int32_t ObjType,
                                               std::int32_t Subtype) noexcept {
  if (ObjType != kPanelObjType) return vkUnknown;
  for (const TSubtypeFamily& entry : kPanelFamilies) {
    if (entry.Subtype == Subtype) return entry.Family;
  }
  return vkUnknown;
}

void TExecOnlineArrHelper::Copy(const std::vector<TExecOnline>& Source,
                                std::vector<TExecOnline>& Dest) {
  if (&Source == &Dest) return;
  Dest.assign(Source.begin(), Source.end());
}

}  // namespace qardoa::krn
