#include "kernel/objcache/obj_cache.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/index_trace.h"

namespace qardoa::krn {

std::atomic<TkrnObjCh*> kc{nullptr};

TkrnObjCh::TkrnObjCh(bool, std::int32_t InitialCapacity)
    : TkrnObjCh(InitialCapacity, TObjCacheParts{}) {}

namespace {

template <class T>
std::unique_ptr<T> PartOrDefault(std::unique_ptr<T>& Given) {
  return Given ? std::move(Given) : std::make_unique<T>();
}

}  // namespace

TkrnObjCh::TkrnObjCh(std::int32_t InitialCapacity, TObjCacheParts Parts)
    : fStore(InitialCapacity, Parts.MaxPages),
      fStrings(PartOrDefault(Parts.Strings)),
      fDevPhones(PartOrDefault(Parts.DevPhones)),
      fTrelxConTable(PartOrDefault(Parts.TrelxConTable)),
      fPropsExt(PartOrDefault(Parts.PropsExt)),
      fVekraSections(PartOrDefault(Parts.VekraSections)) {
  // A cache without its channel table would fail later on every channel choice; the
  // creation fails as a whole instead, and what was built is released.
  fTrelxConTable->Attach(this);
  if (!fTrelxConTable->InitTrelxConTable(kTrelxConTableRows)) {
    throw std::runtime_error("Not enough memory for TrelxConTable?");
  }
  fRavixAutoloadTask = TThread::Create<TRavixAutoloadTask>(*this, std::move(Parts.RavixAutoload));
  fPropsExt->Attach(fRavixAutoloadTask.get());
}

TkrnObjCh::~TkrnObjCh() {
  // Nobody finds the cache any more once its release begins.
  TkrnObjCh* self = this;
  kc.compare_exchange_strong(self, nullptr);
  // The task's thread reads the tables; it ends before any of them goes.
  fPropsExt->Attach(nullptr);
  fRavixAutoloadTask.reset();
  try {
    fServices.Clear();
    fSoundLinks.LinksSound_ClearTable();
    fTrelxConTable->DoneTrelxConTable();
    FreeBigBuf();
    fObjNotes.ClearObjNotes();
    fArmedOutRezTimes.krnArmedOutRezTime_Clear();
    fDevPhones->krnDevPhone_Clear();
    fReactAlarmAutoEnd.Clear();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Destroy", e.what());
  }
}

PKrnConfigTreeNodeRec2 TkrnObjCh::Get_ObjectById(std::int32_t ObjId, std::string_view) {
  if (ObjId <= 0 && ObjId != -112) return nullptr;
  try {
    const TObjReadGuard guard(fStore);
    return fStore.iGet_ObjectById(ObjId);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectById", e.what());
    return nullptr;
  }
}

bool TkrnObjCh::Get_ObjectById2(std::int32_t ObjId, TKrnConfigTreeNodeRec2* buf,
                                std::string_view ThreadName) {
  if (ObjId <= 0 || buf == nullptr) return false;
  std::memset(static_cast<void*>(buf), 0, sizeof(*buf));
  try {
    const TObjIdxTrace trace(ThreadName, "Get_ObjectById2", "Id", ObjId);
    const TObjReadGuard guard(fStore);
    const PKrnConfigTreeNodeRec2 node = fStore.iGet_ObjectById(ObjId);
    if (node == nullptr) return false;
    NodeToRec(*node, *buf);
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Get_ObjectById2", e.what());
    return false;
  }
}

PKrnConfigTreeNodeRec2 TkrnObjCh::iAddObject(const TKrnConfigTreeNodeRec2& Obj,
                                             std::string_view ThreadName) {
  // No lookup could find a node stored under such an id.
  if (Obj.id <= 0 && Obj.id != -112) return nullptr;
  // A routine running under this thread's read hold (a lookup's callback) would wait for
  // its own hold to end.
  if (TObjReadGuard::ThreadReads()) {
    KrnLogError("TkrnObjCh.iAddObject",
                Format("Запись в кэш объектов во время чтения отклонена (Id=%d)", Obj.id));
    return nullptr;
  }
  try {
    const SyncWriteGuard guard(fStore.Lock());
    bool luidCleared = false;
    const PKrnConfigTreeNodeRec2 node = fStore.iAddNode(Obj, luidCleared);
    // A node that leaves its Trelx module leaves the channel table too.
    if (luidCleared) iDelFromTrelxConTable(Obj.id, ThreadName);
    return node;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.iAddObject", e.what());
    return nullptr;
  }
}

bool TkrnObjCh::iDelObject(std::int32_t ObjId, std::string_view) { return fStore.iDelObject(ObjId); }

void InitKrnCache(std::int32_t InitialCapacity) {
  DoneKrnCache();
  try {
    kc.store(std::make_unique<TkrnObjCh>(false, InitialCapacity).release());
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Create", e.what());
  }
}

void DoneKrnCache() {
  const std::unique_ptr<TkrnObjCh> cache(kc.exchange(nullptr));
}

}  // namespace qardoa::krn
