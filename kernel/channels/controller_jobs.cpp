#include "kernel/channels/controller_jobs.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: controller, radio and access-control channels
bool InitControllerThread(TControllerThread*& Job, TDM_44*, std::int64_t Link, std::int32_t Id, std::int32_t Code,
                          std::int32_t Mode, const std::string& User, const std::vector<std::uint8_t>* Buffer) {
  Job = nullptr;
  std::vector<std::int64_t> args{Link, Id, Code, Mode};
  if (Buffer != nullptr) args.push_back(static_cast<std::int64_t>(Buffer->size()));
  NotePendingCall("InitControllerThread", args, User);
  return PendingAnswer("InitControllerThread", 1).Value != 0;
}

}  // namespace qardoa::krn
