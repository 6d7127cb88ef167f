// TKrnUpdateHandler: the data-change applier. Any thread that learns of a change of
// configuration or reference data in the database pushes a change message; the applier
// takes them one at a time, in arrival order, on its own thread and data module, applies
// each (DoUpdateQardoObject) and re-initialises the hardware branch a change names.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/core/database_thread.h"
#include "kernel/feeds/key_zone_uploads.h"
#include "kernel/types/config_tree_node.h"

namespace qardoa::krn {

// One change message.
struct TUpdateInfoRec3 {
  std::int32_t objCode = 0;
  std::int32_t actCode = 0;
  std::int32_t mode = 0;
  std::int32_t XML_len = 0;
  std::string XML_descr;
  std::uint64_t link = 0;
};

class TKrnUpdateHandler : public TGlobalThread {
 public:
  // Built through TThread::Create; a test double that only records pushes may be built
  // without starting it.
  explicit TKrnUpdateHandler(const TDM_44& maindb, void* AOwner = nullptr, TModuleFactory Factory = {});
  ~TKrnUpdateHandler() override;

  // Queues one change from any thread; false when the ring refused it (queueing off or
  // full). Virtual so that a caller's test can record what it pushes.
  virtual bool PushMSG(std::int32_t objCode, std::int32_t actCode, const std::string& as1, std::uint64_t link,
                       std::int32_t mode);
  // Whether a changed device needs its branch re-initialised: NewNode is the node as it was
  // before the change, the cache holds the changed one. True also for any node below a
  // 172/9 ancestor.
  bool CanUpdateHWById(std::int32_t Id, const TKrnConfigTreeNodeRec2& NewNode);
  // Binding-log line of a node (topic "bindlog"), when the binding log is on.
  void UpdateLog(const std::string& Text, std::int32_t Id);

  // The idle wait between passes, in seconds (UpdateHWLoopTimeout); 0 or less: none.
  std::atomic<std::int32_t> LoopTimeout{10};
  // The binding log switch (CustCheckerBinds).
  std::atomic<bool> LogBinds{false};
  // The database-change events of the change kinds (DBChangeToEvents).
  std::atomic<bool> LogDbChanges{false};
  // Changes lost to a full ring since the last loss line.
  std::int32_t LostChanges() const noexcept { return fLost.load(); }
  // Changes lost to a full ring since the start, for the memory report.
  std::int64_t LostChangesTotal() const noexcept { return fLostTotal.load(); }

  // The data module's uploads the change kinds call, bound at creation.
  TAddTZbyNCNToAllDevicesProc AddTZbyNCNToAllDevices = &krn::AddTZbyNCNToAllDevices;
  TDelTZbyNCNFromAllDevicesProc DelTZbyNCNFromAllDevices = &krn::DelTZbyNCNFromAllDevices;
  TAddHolydayByIdToAllDevicesProc AddHolydayByIdToAllDevices = &krn::AddHolydayByIdToAllDevices;
  TDeleteHolydayByIdFromAllDevicesProc DeleteHolydayByIdFromAllDevices = &krn::DeleteHolydayByIdFromAllDevices;
  TChangeKeysIntoDevsProc ChangeKeysIntoDevs = &krn::ChangeKeysIntoDevs;
  TChangeReadersTZNCNProc ChangeReadersTZNCN = &krn::ChangeReadersTZNCN;
  // Scratch list of the script change.
  std::vector<std::string> lst;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void ApplyOne(TUpdateInfoRec3& Rec);
  void Reinit(std::int32_t Id);
  // One half-second step of the idle wait; ends early on a push or a stop.
  void WaitStep();
  void CountLoss();

  std::mutex fWakeLock;
  std::condition_variable fWake;
  std::atomic<std::int32_t> fLost{0};
  std::atomic<std::int64_t> fLostTotal{0};
  std::atomic<std::int64_t> fLastLossLog{0};
};

// The kernel's applier; null while it does not run.
extern std::atomic<TKrnUpdateHandler*> KrnUpdateHandler;

// Starts the applier once (the kernel start) and publishes it in KrnUpdateHandler.
// LoopTimeout: UpdateHWLoopTimeout; LogBinds: the binding log switch.
void InitKrnUpdateHandler(const TDM_44& maindb, void* AOwner, std::int32_t LoopTimeout, bool LogBinds,
                          TGlobalThread::TModuleFactory Factory = {});
// Stops and frees the applier (the kernel stop).
void DoneKrnUpdateHandler();

}  // namespace qardoa::krn
