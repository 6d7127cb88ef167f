// What tests read of the pending journal and of the request queue, as comparable lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/globals/pending_calls.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn::testing {

// The calls of one name, each as "a,b,c|text".
inline std::vector<std::string> CallsOf(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<std::string> out;
  for (const TPendingCall& c : Calls) {
    if (c.Name != Name) continue;
    std::string line;
    for (std::size_t i = 0; i < c.Args.size(); ++i) line += (i ? "," : "") + std::to_string(c.Args[i]);
    if (!c.Text.empty()) line += "|" + c.Text;
    out.push_back(line);
  }
  return out;
}

// The texts of the queued events (request 6), of one object or of all; the queue is taken.
inline std::vector<std::string> QueuedEventTexts(std::int32_t ObjId = 0) {
  std::vector<std::string> out;
  for (const TQueuedKrnRequest& r : TakeQueuedKrnRequests()) {
    if (r.Code != 6) continue;
    if (ObjId != 0 && r.Text.find("<OBJ_ID>" + std::to_string(ObjId) + "</OBJ_ID>") == std::string::npos) continue;
    out.push_back(ReadRequestText(r.Text, "AddInfo"));
  }
  return out;
}

}  // namespace qardoa::krn::testing
