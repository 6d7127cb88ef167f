#include "kernel/objcache/zorvi_module_conf.h"

#include <exception>
#include <string>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/node_store.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/types/device_report_texts.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kZcDeviceType = 157;
constexpr std::int32_t kZcLoopType = 162;
constexpr std::int32_t kZcOutputModule = 700;
constexpr std::int32_t kZcClimateModule = 706;
constexpr std::int32_t kZcPowerModule = 718;
constexpr std::int16_t kZcTermLoop = 16;
constexpr std::int16_t kZcHumidityLoop = 17;
// Outputs a reported mask can name; the system mask sent covers LA 0 to 29.
constexpr std::int32_t kZcMaskBits = 31;
constexpr std::int32_t kZcSentMaskLast = 29;
constexpr std::int32_t kZcShownMaskLast = 30;

constexpr const char* kZcCrLf = "\r\n";

template <class TVisit>
void ZcForEachChild(TObjNodeStore& Store, std::int32_t ObjId, TVisit Visit) {
  if (ObjId <= 0) return;
  std::int32_t pos = Store.ObjIdx_FindFirstByParId(ObjId);
  if (pos < 0) return;
  for (; pos < Store.Count(); ++pos) {
    const PKrnConfigTreeNodeRec2 child = Store.ByParent(pos);
    if (child->parID != ObjId || !Visit(child)) return;
  }
}

bool ZcActive(PKrnConfigTreeNodeRec2 Node) { return KrnObjIsActive(NodeLoad(Node->isActive)); }

bool ZcIsLoopOf(PKrnConfigTreeNodeRec2 Node, std::int16_t Subtype) {
  return Node != nullptr && Node->objType == kZcLoopType && Node->ObjSubtype == Subtype;
}

// Bit n for each active child at LA n, n from 0 to Last.
std::uint32_t ZcSystemOutputs(TObjNodeStore& Store, std::int32_t ModuleId, std::int32_t Last) {
  std::uint32_t mask = 0;
  ZcForEachChild(Store, ModuleId, [&](PKrnConfigTreeNodeRec2 child) {
    if (ZcActive(child) && child->LA >= 0 && child->LA <= Last) mask |= 1u << child->LA;
    return true;
  });
  return mask;
}

// The first child that is not a loop of another subtype than Subtype, or null.
PKrnConfigTreeNodeRec2 ZcSensorChild(TObjNodeStore& Store, std::int32_t ModuleId, std::int16_t Subtype) {
  PKrnConfigTreeNodeRec2 sensor = nullptr;
  ZcForEachChild(Store, ModuleId, [&](PKrnConfigTreeNodeRec2 child) {
    if (child->objType == kZcLoopType && child->ObjSubtype != Subtype) return true;
    sensor = child;
    return false;
  });
  return sensor;
}

// "мин 12.50C": a threshold as text; empty for an invalid raw value.
std::string ZcThreshold(std::string_view Prefix, std::int16_t Raw, std::string_view Unit) {
  std::string value;
  if (!SensorRawToStr(static_cast<std::uint16_t>(Raw), value)) return {};
  return std::string(Prefix) + value + std::string(Unit);
}

std::string ZcOutputItem(std::int32_t Bit) { return Format("Отв%.02d", Bit + 1); }

// Calls Visit with each set bit of Mask, lowest first, among the first 31.
template <class TVisit>
void ZcForEachSetBit(std::uint32_t Mask, TVisit Visit) {
  for (std::int32_t bit = 0; bit < kZcMaskBits && (std::uint32_t{1} << bit) <= Mask; ++bit) {
    if ((Mask & (std::uint32_t{1} << bit)) != 0) Visit(bit);
  }
}

class TZcLines {
 public:
  void Line(std::string_view Text) {
    fText += Text;
    fText += kZcCrLf;
  }
  std::string& Text() { return fText; }

 private:
  std::string fText;
};

std::string ZcOutputsText(std::uint32_t Reported, std::uint32_t System, std::int32_t Mode) {
  if (Mode == 0) {
    std::string text;
    std::int32_t listed = 0;
    ZcForEachSetBit(Reported, [&](std::int32_t bit) {
      text += text.empty() ? kZcCrLf : ",";
      text += ZcOutputItem(bit);
      if (++listed % 5 == 0) text += kZcCrLf;
    });
    return text;
  }
  if ((Mode & 1) == 0) return {};
  if (Reported == System) return "Конфигурации в модуле и в системе совпадают";
  std::string inModule;
  std::string inSystem;
  ZcForEachSetBit(Reported ^ System, [&](std::int32_t bit) {
    std::string& list = (Reported & (std::uint32_t{1} << bit)) != 0 ? inModule : inSystem;
    if (!list.empty()) list += ',';
    list += ZcOutputItem(bit);
  });
  std::string text = "\r\nКонфигурации в модуле и в системе НЕ совпадают: ";
  if (!inModule.empty()) text += "\r\nЕсть в модуле: " + inModule;
  if (!inSystem.empty()) text += "\r\nУказаны в системе: " + inSystem;
  return text;
}

void ZcSensorPresence(TZcLines& Out, PKrnConfigTreeNodeRec2 Sensor, std::int16_t Subtype,
                      std::string_view Present, std::string_view Absent) {
  Out.Line(ZcIsLoopOf(Sensor, Subtype) && ZcActive(Sensor) ? Present : Absent);
}

std::string ZcClimateText(TObjNodeStore& Store, PKrnConfigTreeNodeRec2 Module, const TZorviClimateReport& R,
                          std::int32_t Mode) {
  const bool compare = (Mode & 1) != 0;
  TZcLines out;
  out.Text() = kZcCrLf;
  out.Line(R.ReportPeriod != 0 ? "Рассылка показаний датчиков включена:" : "Рассылка показаний датчиков ОТКЛЮЧЕНА.");
  if (compare) {
    const auto system = static_cast<std::uint16_t>(Module->ObjInfo.LayoutA.WorkSubState);
    // The abbreviation of seconds starts with a Latin "c" in these two lines.
    out.Line(Format("  Значение параметра в устройстве: %d cек.", +R.ReportPeriod));
    out.Line(Format("  Значение параметра в системе:    %d cек.", system));
    out.Line(system == R.ReportPeriod ? "  Значение параметра в системе и в устройстве совпадают."
                                      : "  Значение параметра в системе и в устройстве НЕ СОВПАДАЮТ.");
  }

  out.Line(R.TermOn != 0 ? "Контроль температуры включен:" : "Контроль температуры ОТКЛЮЧЕН.");
  const PKrnConfigTreeNodeRec2 term = compare ? ZcSensorChild(Store, Module->id, kZcTermLoop) : nullptr;
  if (compare) {
    ZcSensorPresence(out, term, kZcTermLoop, "  Есть активный датчик температуры в системе.",
                     "  Датчик температуры в системе ОТСУТСТВУЕТ или ОТКЛЮЧЕН.");
  }
  out.Line("  Пороговые значения в устройстве: " + ZcThreshold("мин ", R.TermMin, "C") + "; " +
           ZcThreshold("макс ", R.TermMax, "C"));
  if (compare && ZcIsLoopOf(term, kZcTermLoop)) {
    const std::int16_t min = term->ObjInfo.LayoutA.TermMinValue;
    const std::int16_t max = term->ObjInfo.LayoutA.TermMaxValue;
    out.Line("  Пороговые значения в системе:    " + ZcThreshold("мин ", min, "C") + "; " +
             ZcThreshold("макс ", max, "C"));
    out.Line(R.TermMin == min && R.TermMax == max
                 ? "  Пороговые значения в системе и в модуле совпадают."
                 : "  Пороговые значения в системе и в устройстве НЕ СОВПАДАЮТ.");
  }

  out.Line(R.HumidityOn != 0 ? "Контроль влажности включен:" : "Контроль влажности ОТКЛЮЧЕН.");
  const PKrnConfigTreeNodeRec2 humidity = compare ? ZcSensorChild(Store, Module->id, kZcHumidityLoop) : nullptr;
  if (compare) {
    ZcSensorPresence(out, humidity, kZcHumidityLoop, "  Есть активный датчик влажности в системе.",
                     "  Датчик влажности в системе ОТСУТСТВУЕТ или ОТКЛЮЧЕН.");
  }
  out.Line("  Пороговые значения в устройстве: " + ZcThreshold("мин ", R.HumidityMin, "%") + ", " +
           ZcThreshold("макс ", R.HumidityMax, "%"));
  if (compare && ZcIsLoopOf(humidity, kZcHumidityLoop)) {
    const std::int16_t min = humidity->ObjInfo.LayoutA.HumidityMinValue;
    const std::int16_t max = humidity->ObjInfo.LayoutA.HumidityMaxValue;
    out.Line("  Пороговые значения в системе: " + ZcThreshold("мин ", min, "%") + ", " +
             ZcThreshold("макс ", max, "%"));
    out.Line(R.HumidityMin == min && R.HumidityMax == max
                 ? "  Пороговые значения в системе и в устройстве совпадают."
                 : "  Пороговые значения в системе и в устройстве НЕ СОВПАДАЮТ.");
  }
  return std::move(out.Text());
}

// The relay action, with its duration for the timed actions 3 and 4.
std::string ZcAction(std::string_view Prefix, std::int32_t Action, std::int32_t Duration, bool& Timed) {
  Timed = Action == 3 || Action == 4;
  std::string text = Format("%s%d", Prefix, Action);
  if (Timed) text += Format(" на %d сек.", Duration);
  return text;
}

std::string ZcPowerText(PKrnConfigTreeNodeRec2 Module, const TZorviPowerReport& R, std::int32_t Mode) {
  const bool compare = (Mode & 1) != 0;
  const TKrnObjInfo2LayoutC& system = Module->ObjInfo.LayoutC;
  TZcLines out;
  out.Line(Format("Ёмкость аккумулятора в устройстве: %d", +R.capacityBattery));
  if (compare) {
    const std::uint16_t capacity = system.capacityBattery;
    out.Line(Format("Ёмкость аккумулятора в системе: %d", capacity));
    out.Line(capacity == R.capacityBattery ? "  Ёмкость аккумулятора в системе и в устройстве совпадают."
                                           : "  Ёмкость аккумулятора в системе и в устройстве НЕ СОВПАДАЮТ.");
  }
  out.Line("Список передаваемых событий в устройстве: " + KrnPowerUnitEventsText(R.sendEvents));
  if (compare) {
    const std::uint16_t events = system.sendEvents;
    out.Line("Список передаваемых событий в системе: " + KrnPowerUnitEventsText(events));
    out.Line(events == R.sendEvents ? "  Список передаваемых событий в системе и в устройстве совпадают."
                                    : "  Список передаваемых событий в системе и в устройстве НЕ СОВПАДАЮТ.");
  }
  out.Line("Параметры работы реле при неисправности:");
  bool reportedTimed = false;
  out.Line(ZcAction("  Действие в устройстве: ", R.progSwitch, R.timeSwitch, reportedTimed));
  if (compare) {
    bool systemTimed = false;
    out.Line(ZcAction("  Действие в системе: ", system.progSwitch, system.timeSwitch, systemTimed));
    const bool same = system.progSwitch == R.progSwitch &&
                      (!(reportedTimed || systemTimed) || system.timeSwitch == R.timeSwitch);
    out.Line(same ? "    Действие в системе и в устройстве совпадают."
                  : "    Действие в системе и в устройстве НЕ СОВПАДАЮТ.");
  }
  out.Line("  Выполнять для событий в устройстве: " + KrnPowerUnitFaultsText(R.paramExecSwitch));
  if (compare) {
    const std::uint16_t exec = system.paramExecSwitch;
    out.Line("  Выполнять для событий в системе: " + KrnPowerUnitFaultsText(exec));
    out.Line(exec == R.paramExecSwitch ? "    Выполнять для событий в системе и в устройстве совпадают."
                                       : "    Выполнять для событий в системе и в устройстве НЕ СОВПАДАЮТ.");
  }
  return std::move(out.Text());
}

template <class T>
bool ZcLoad(std::span<const std::uint8_t> Bytes, T& Record) {
  if (Bytes.size() < sizeof(T)) return false;
  Record = LoadRecord<T>(Bytes.first<sizeof(T)>());
  return true;
}

template <class T>
bool ZcSave(const T& Record, std::span<std::uint8_t> Bytes) {
  if (Bytes.size() < sizeof(T)) return false;
  SaveRecord(Record, Bytes.first<sizeof(T)>());
  return true;
}

TZorviClimateConf ZcClimateConf(TObjNodeStore& Store, PKrnConfigTreeNodeRec2 Module) {
  TZorviClimateConf conf{};
  ZcForEachChild(Store, Module->id, [&](PKrnConfigTreeNodeRec2 child) {
    if (ZcIsLoopOf(child, kZcTermLoop)) {
      if (ZcActive(child)) conf.TermOn = 1;
      conf.TermMax = child->ObjInfo.LayoutA.TermMaxValue;
      conf.TermMin = child->ObjInfo.LayoutA.TermMinValue;
    } else if (ZcIsLoopOf(child, kZcHumidityLoop)) {
      if (ZcActive(child)) conf.HumidityOn = 1;
      conf.HumidityMax = child->ObjInfo.LayoutA.HumidityMaxValue;
      conf.HumidityMin = child->ObjInfo.LayoutA.HumidityMinValue;
    }
    return true;
  });
  conf.ReportPeriod = static_cast<std::uint16_t>(Module->ObjInfo.LayoutA.WorkSubState);
  return conf;
}

TZorviPowerConf ZcPowerConf(PKrnConfigTreeNodeRec2 Module) {
  const TKrnObjInfo2LayoutC& system = Module->ObjInfo.LayoutC;
  TZorviPowerConf conf{};
  conf.capacityBattery = system.capacityBattery;
  conf.progSwitch = system.progSwitch;
  conf.paramExecSwitch = system.paramExecSwitch;
  conf.timeSwitch = system.timeSwitch;
  conf.sendEvents = system.sendEvents;
  return conf;
}

}  // namespace

bool TObjZorviModuleConf::GetModuleConf(std::int32_t DevId, std::span<std::uint8_t> buf) {
  if (DevId < 1 || buf.empty()) return false;
  try {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    const PKrnConfigTreeNodeRec2 module = store.iGet_ObjectById(DevId);
    if (module == nullptr || module->objType != kZcDeviceType) return false;
    switch (module->ObjSubtype) {
      case kZcOutputModule:
        return ZcSave(TZorviOutputConf{ZcSystemOutputs(store, DevId, kZcSentMaskLast)}, buf);
      case kZcClimateModule:
        return ZcSave(ZcClimateConf(store, module), buf);
      case kZcPowerModule:
        return ZcSave(ZcPowerConf(module), buf);
      default:
        return false;
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetModuleConf", e.what());
    return false;
  }
}

std::string TObjZorviModuleConf::GetModuleConfText(std::int32_t DevId, std::span<const std::uint8_t> buf,
                                                   std::int32_t Mode) {
  if (DevId < 1 || buf.empty()) return {};
  try {
    TObjNodeStore& store = fCache.Store();
    const TObjReadGuard guard(store);
    const PKrnConfigTreeNodeRec2 module = store.iGet_ObjectById(DevId);
    if (module == nullptr || module->objType != kZcDeviceType) return {};
    switch (module->ObjSubtype) {
      case kZcOutputModule: {
        TZorviOutputReport report{};
        if (!ZcLoad(buf, report) || report.Valid != 1) return {};
        const std::uint32_t system = (Mode & 1) != 0 ? ZcSystemOutputs(store, DevId, kZcShownMaskLast) : 0;
        return ZcOutputsText(report.Outputs, system, Mode);
      }
      case kZcClimateModule: {
        TZorviClimateReport report{};
        if (!ZcLoad(buf, report) || report.Valid != 1) return {};
        return ZcClimateText(store, module, report, Mode);
      }
      case kZcPowerModule: {
        TZorviPowerReport report{};
        if (!ZcLoad(buf, report)) return {};
        return ZcPowerText(module, report, Mode);
      }
      default:
        return {};
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetModuleConfText", e.what());
    return {};
  }
}

}  // namespace qardoa::krn
