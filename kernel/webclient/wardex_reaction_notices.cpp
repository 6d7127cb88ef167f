// pending: web-client protocol — each notice is noted with its changed and removed
// counts; the organisation notice answers the targets listed in the test's answer text
// ("-112,5"), none without one.
#include "kernel/webclient/wardex_reaction_notices.h"

#include <algorithm>
#include <sstream>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

namespace {

std::vector<std::int64_t> EntryCounts(const TRecExecReact& Entry) {
  std::int64_t changed = 0, removed = 0;
  for (const TRecActionReact& act : Entry.arrAct) {
    if (act.typeAction == 2) changed += static_cast<std::int64_t>(act.arrInfo.size());
    if (act.typeAction == 3) removed += static_cast<std::int64_t>(act.arrInfo.size());
  }
  return {Entry.typeExec, changed, removed};
}

bool HasChanges(const std::vector<std::int64_t>& Counts) { return Counts[1] > 0 || Counts[2] > 0; }

}  // namespace

void WardexNotyAlarmgzChanges(const std::string& ThreadName, const TRecExecReact& Entry) {
  const std::vector<std::int64_t> counts = EntryCounts(Entry);
  if (!HasChanges(counts)) return;
  NotePendingCall("WardexNotyAlarmgzChanges", counts, ThreadName);
}

std::vector<std::int32_t> WardexNotyAlarmreactChanges(const std::string& ThreadName, const TRecExecReact& Entry,
                                                      const std::vector<std::int32_t>& Target) {
  std::vector<std::int32_t> reached;
  std::vector<std::int64_t> counts = EntryCounts(Entry);
  if (!HasChanges(counts)) return reached;
  counts.insert(counts.end(), Target.begin(), Target.end());
  NotePendingCall("WardexNotyAlarmreactChanges", counts, ThreadName);
  std::istringstream answer(PendingAnswer("WardexNotyAlarmreactChanges").Text);
  for (std::string id; std::getline(answer, id, ',');) {
    if (id.empty()) continue;
    const std::int32_t value = std::stoi(id);
    if (std::find(Target.begin(), Target.end(), value) != Target.end()) reached.push_back(value);
  }
  return reached;
}

}  // namespace qardoa::krn
