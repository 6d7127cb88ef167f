// The object cache's lines of the kernel's memory and queue report: one line per table
// with its fill and its memory. The counts are read without the tables' locks, so the
// figures are a snapshot that may mix moments.
#include <cstdint>
#include <exception>
#include <string>

#include "framework/base/format.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {

namespace {

constexpr std::int64_t kReportMaxNodes = 786432;
constexpr std::int64_t kReportPages = 48;
constexpr std::int64_t kReportPageBytes = 16384LL * 2446;

// Adds the line and its memory figure.
void AddReportLine(std::string& Text, std::uint64_t& TotalInUse, const std::string& Line, std::int64_t Memory) {
  Text += Line;
  Text += "\r\n";
  TotalInUse += static_cast<std::uint64_t>(Memory);
}

}  // namespace

std::string TkrnObjCh::GetMemInfo(std::uint64_t& TotalInUse) {
  TotalInUse = 0;
  std::string text;
  try {
    // Figures in 64 bits: a store of 48 full pages would not fit in 32.
    const std::int64_t pages = static_cast<std::int64_t>(fStore.PageNo()) + 1;
    const std::int64_t storeMem = pages * kReportPageBytes + static_cast<std::int64_t>(fStore.IdxCapacity()) * 40;
    AddReportLine(text, TotalInUse,
                  Format("Конфигурация: %d из %d, Страниц %d из %d, всего памяти(Страницы + 5 индексов) %d",
                         fStore.Count(), kReportMaxNodes, pages, kReportPages, storeMem),
                  storeMem);
    const std::int64_t stringsMem = fStrings->Strings_GetSize();
    AddReportLine(text, TotalInUse,
                  Format("Таблица строк: %d из %d, всего памяти %d", fStrings->Strings_Count(), kReportMaxNodes,
                         stringsMem),
                  stringsMem);
    const std::int64_t trelxCapacity = fTrelxConTable->Capacity();
    AddReportLine(text, TotalInUse,
                  Format("Таблица маршрутизации: %d из %d, всего памяти %d", fTrelxConTable->Count(), trelxCapacity,
                         trelxCapacity * 216),
                  trelxCapacity * 216);
    const std::int64_t linksMem = static_cast<std::int64_t>(fLinks.Capacity()) * 20;
    AddReportLine(text, TotalInUse,
                  Format("Таблица связей: %d из %d, всего памяти %d", fLinks.Count(), kReportMaxNodes, linksMem),
                  linksMem);
    const std::int64_t scriptsMem = fScripts.Scripts_GetSize();
    AddReportLine(text, TotalInUse,
                  Format("Скрипты: %d из %d, привязок: %d из %d, всего памяти %d", fScripts.ScriptsCount(), 4096,
                         fScripts.ScriptLinksCount(), kReportMaxNodes, scriptsMem),
                  scriptsMem);
    const std::int64_t soundsMem = static_cast<std::int64_t>(fSoundLinks.LinksCapacity()) * 12;
    AddReportLine(text, TotalInUse,
                  Format("Привязки звуков: %d из %d, всего памяти %d", fSoundLinks.LinksCount(), kReportMaxNodes,
                         soundsMem),
                  soundsMem);
    const std::int64_t eventsMem = static_cast<std::int64_t>(fSoundLinks.EventsCapacity()) * 24;
    AddReportLine(text, TotalInUse,
                  Format("Список рассылки звуков: %d из %d, всего памяти %d", fSoundLinks.SpisokSndEvent_CountRec(),
                         kReportMaxNodes, eventsMem),
                  eventsMem);
    const std::int64_t rangesMem = static_cast<std::int64_t>(fRanges.RangeCapacity()) * kRangeRecSize;
    AddReportLine(text, TotalInUse,
                  Format("Таблица диапазонов: %d из %d, всего памяти %d", fRanges.RangeCount(), 16384, rangesMem),
                  rangesMem);
    const std::int64_t conListMem = fConList.ConList_Size();
    AddReportLine(text, TotalInUse,
                  Format("Журнал TCP соединений: %d из %d, свободно: %d из %d, всего памяти %d", fConList.Count(),
                         65536, fConList.FreeCount(), 65536, conListMem),
                  conListMem);
    const std::int64_t notesMem = fObjNotes.GetObjNotesSize();
    AddReportLine(text, TotalInUse,
                  Format("Журнал заметок: %d из %d, всего памяти %d", fObjNotes.Count(), 4096, notesMem), notesMem);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.GetMemInfo", e.what());
  }
  return text;
}

}  // namespace qardoa::krn
