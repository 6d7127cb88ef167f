// The task that gathers configuration changes of device servers (their property links,
// the links between their ports and connection servers) and, once a burst of changes has
// had its latency since its first item, asks the data-change applier to load each
// changed server once.
//
// Switches of the command line (after "-", any letter case): "ravixautoloadoff" refuses
// enabling, "ravixautoloadlog" writes the task's log "ravixautoload",
// "ravixautoloadlatency" gives the latency in milliseconds (after the name or a colon).
//
// Lock order: fSync is never held while the links or the node store are read, so a
// caller holding the object-index lock (the delete walk) may put items at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sorted_list.h"
#include "framework/workers/task_processor.h"

namespace qardoa::krn {

class TkrnObjCh;

inline constexpr std::uint32_t kRavixAutoloadDefaultLatency = 5000;

struct TRavixAutoloadOptions {
  // The switches; the process's arguments when not given.
  std::optional<std::vector<std::string>> Args;
  // The clock of the latency; Now when not given.
  std::function<TDateTime()> Clock;
  // Where the task's log lines go when the log switch is on; the named log when not given.
  std::function<void(const std::string&)> Log;
};

class TRavixAutoloadTask : public ATaskProcessor {
 public:
  struct TItem {
    // 1 a device, 2 a device server.
    std::uint8_t Type = 0;
    std::int32_t Id = 0;
  };
  // Builds it through TThread::Create.
  TRavixAutoloadTask(TkrnObjCh& Cache, TRavixAutoloadOptions Options);

  // "device", "devhub" or empty.
  static std::string ItemTypeToString(std::uint8_t Type);

  // Queue a device, a device server, or (for a port link, category 9 type 1) the server
  // above the port. Ignored while disabled; an id already queued is kept once.
  void PutDevice(std::int32_t AId, std::string_view ALabel, std::string_view AThrname, std::string_view ASender);
  void PutDevhub(std::int32_t AId, std::string_view ALabel, std::string_view AThrname, std::string_view ASender);
  void PutLink(std::int32_t APortId, std::int32_t ACategory, std::int32_t AType, std::string_view AThrname,
               std::string_view ASender);
  // Enabling is refused under "ravixautoloadoff".
  void SetEnabled(bool Value);

  bool Enabled();
  std::uint32_t Latency() const noexcept { return fLatency; }
  std::int32_t PendingCount();

 protected:
  void OnError(const std::exception& E, const std::string& Method) override;
  bool Task(bool Forced) override;
  std::uint32_t Timeout() override;

 private:
  class TStorage : public ASortedList<TItem> {
   public:
    TStorage() : ASortedList(false) {}
    int Compare(const TItem& A, const TItem& B) const override;
  };

  void Put(std::uint8_t Type, std::int32_t AId, std::string_view ALabel, std::string_view AThrname,
           std::string_view ASender);
  // Milliseconds of the latency still to run; fSync held.
  std::int64_t Remaining() const;
  void Drain();
  void WriteLog(const std::string& Text);

  TkrnObjCh& fCache;
  const std::function<TDateTime()> fClock;
  const std::function<void(const std::string&)> fLog;
  bool fLogOn = false;
  bool fOffSwitch = false;
  bool fEnabled = false;
  TDateTime fStartDt = 0;
  TStorage fStorage;
  std::mutex fSync;
  std::uint32_t fLatency = kRavixAutoloadDefaultLatency;
  std::uint32_t fDurationInc = 0;
};

}  // namespace qardoa::krn
