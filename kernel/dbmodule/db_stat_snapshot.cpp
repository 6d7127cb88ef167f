#include "kernel/dbmodule/db_stat_snapshot.h"

#include "kernel/globals/pending_calls.h"

#include <mutex>
#include <utility>

namespace qardoa::krn {

namespace {

struct TDBStatAnswer {
  std::mutex Lock;
  bool Answer = false;
  std::string Xml;
};

TDBStatAnswer& DBStatAnswer() {
  static TDBStatAnswer answer;
  return answer;
}

}  // namespace

// pending: kernel database module: core and start-up load
bool GetDBStatSnapshot(TDM_44&, std::int32_t, std::string& Xml) {
  std::lock_guard lock(DBStatAnswer().Lock);
  Xml = DBStatAnswer().Xml;
  return DBStatAnswer().Answer;
}

void SetDBStatSnapshotAnswer(bool Answer, std::string Xml) {
  std::lock_guard lock(DBStatAnswer().Lock);
  DBStatAnswer().Answer = Answer;
  DBStatAnswer().Xml = std::move(Xml);
}

// pending: kernel database module: core and start-up load
void CheckDBStats(TDM_44&, std::int32_t Mode, std::int32_t Threshold) {
  NotePendingCall("CheckDBStats", {Mode, Threshold});
}

}  // namespace qardoa::krn
