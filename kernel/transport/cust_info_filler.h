// TKrnDelayedCustInfoFiller: the delayed card-detail loader. The customer cache starts
// without the long texts of the cards; some minutes after the start, once the device queue
// is quiet (or at the latest after the full delay), this thread fills them in once on its
// own connection, leaving cards already filled by an edit as they are, and ends.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/date_time.h"
#include "kernel/core/database_thread.h"

namespace qardoa::krn {

class TKrnDelayedCustInfoFiller : public TGlobalThread {
 public:
  // Delay: seconds (CacheCustsInfoFillerDelay); below 0 means 600.
  TKrnDelayedCustInfoFiller(const TDM_44& MainDatabase, void* AOwner, std::int32_t Delay,
                            TModuleFactory Factory = {});

  // The moment the load began (0 before), the cards it filled, and whether it is over.
  TDateTime LoadStart() const noexcept { return fLoadStart.load(); }
  std::int32_t Filled() const noexcept { return fFilled.load(); }
  bool Done() const noexcept { return fDone.load(); }

 protected:
  void Execute() override;

 private:
  // True once the load ran or cannot run; false to try again.
  bool LoadOnce();

  const std::int32_t fDelay;
  std::atomic<TDateTime> fLoadStart{0};
  std::atomic<std::int32_t> fFilled{0};
  std::atomic<bool> fDone{false};
};

// Starts the loader once (the database step of the kernel start); false while the kernel
// stops its threads or when it could not be created.
bool RunCustInfoFiller(const TDM_44& MainDatabase, std::int32_t Delay);
// Stops and frees the loader (the kernel stop).
void DoneCustInfoFiller();

}  // namespace qardoa::krn
