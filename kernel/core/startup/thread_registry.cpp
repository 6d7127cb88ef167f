#include "kernel/core/startup/thread_registry.h"

#include <thread>

#include "kernel/core/worker_thread_base.h"
#include "kernel/globals/kernel_log_calls.h"

namespace qardoa::krn {

TKrnThreadRegistry::TSlot* TKrnThreadRegistry::Find(std::string_view Slot) {
  for (TSlot& s : fSlots)
    if (s.Name == Slot) return &s;
  return nullptr;
}

const TKrnThreadRegistry::TSlot* TKrnThreadRegistry::Find(std::string_view Slot) const {
  for (const TSlot& s : fSlots)
    if (s.Name == Slot) return &s;
  return nullptr;
}

void TKrnThreadRegistry::Put(std::string_view Slot, TThreadPtr<TThread> Thread,
                             TGTforGlobal* Queue) {
  std::lock_guard lock(fLock);
  if (TSlot* old = Find(Slot)) {
    old->Thread->Terminate();
    fEnding.push_back(std::move(*old));
    std::erase_if(fSlots, [](const TSlot& s) { return !s.Thread; });
  }
  fSlots.push_back({std::string(Slot), std::move(Thread), Queue});
}

bool TKrnThreadRegistry::Has(std::string_view Slot) const {
  std::lock_guard lock(fLock);
  return Find(Slot) != nullptr;
}

std::size_t TKrnThreadRegistry::Count() const {
  std::lock_guard lock(fLock);
  return fSlots.size();
}

bool TKrnThreadRegistry::VisitWorker(std::string_view Slot,
                                     const std::function<void(TGTforGlobal&)>& Visit) const {
  std::lock_guard lock(fLock);
  const TSlot* s = Find(Slot);
  auto* worker = s ? dynamic_cast<TGTforGlobal*>(s->Thread.get()) : nullptr;
  if (worker == nullptr) return false;
  Visit(*worker);
  return true;
}

void TKrnThreadRegistry::StopQueue(std::string_view Slot) {
  std::lock_guard lock(fLock);
  if (TSlot* s = Find(Slot); s && s->Queue) s->Queue->SetQueueingEnabled(false);
}

void TKrnThreadRegistry::AskToEnd(std::string_view Slot) {
  std::lock_guard lock(fLock);
  if (TSlot* s = Find(Slot)) s->Thread->Terminate();
}

void TKrnThreadRegistry::Clear(std::string_view Slot) {
  std::lock_guard lock(fLock);
  TSlot* s = Find(Slot);
  if (!s) return;
  s->Thread->Terminate();
  fEnding.push_back(std::move(*s));
  std::erase_if(fSlots, [](const TSlot& e) { return !e.Thread; });
}

void TKrnThreadRegistry::Join(std::chrono::milliseconds Limit) {
  std::vector<TSlot> ending;
  {
    std::lock_guard lock(fLock);
    ending.swap(fEnding);
  }
  for (TSlot& s : ending) {
    // A thread's end wakes no one here: its state is polled.
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    bool finished = !s.Thread->Started() || s.Thread->Finished();
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      finished = s.Thread->Finished();
    }
    if (finished) {
      s.Thread.reset();
      continue;
    }
    KrnLogError("StopKernel", "Поток " + s.Name + " не завершился");
    std::lock_guard lock(fLock);
    fStragglers.push_back(std::move(s));
  }
}

TKrnThreadRegistry& KrnThreads() {
  static TKrnThreadRegistry registry;
  return registry;
}

}  // namespace qardoa::krn
