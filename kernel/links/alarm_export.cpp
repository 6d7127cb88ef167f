#include "kernel/links/alarm_export.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {
namespace {

std::mutex ExportNoticesLock;
std::vector<TAlarmExportNotice> ExportNotices;

void NoteExport(char Kind, const TAlarmRec& AR) {
  const std::lock_guard lock(ExportNoticesLock);
  ExportNotices.push_back({Kind, AR.id, AR.id_Glass});
}

}  // namespace

void Olvash_AlarmCreate(const TAlarmRec& AR, const TKrnCustRec*) { NoteExport('C', AR); }
void Olvash_AlarmGz(const TAlarmRec& AR, const TKrnCustRec*) { NoteExport('G', AR); }
void Olvash_AlarmClose(const TAlarmRec& AR, const TKrnCustRec*) { NoteExport('X', AR); }

std::vector<TAlarmExportNotice> TakeAlarmExportNotices() {
  const std::lock_guard lock(ExportNoticesLock);
  return std::exchange(ExportNotices, {});
}

}  // namespace qardoa::krn
