#include "framework/database/firebird_events.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "framework/database/firebird_binding.h"

namespace qardoa {

using namespace Firebird;
using fbdetail::TStatus;

namespace {

constexpr unsigned char kEventBlockVersion = 1;
constexpr std::size_t kMaxEventNames = 15;

// The event parameter block: version, then per name its length, bytes and a 32-bit count.
std::vector<unsigned char> EventBlock(const std::vector<std::string>& Names) {
  std::vector<unsigned char> block{kEventBlockVersion};
  for (const std::string& name : Names) {
    block.push_back(static_cast<unsigned char>(name.size()));
    block.insert(block.end(), name.begin(), name.end());
    block.insert(block.end(), 4, 0);
  }
  return block;
}

}  // namespace

struct TFbEventAlerter::TState {
  TFbAttachment* Attachment = nullptr;
  std::vector<std::string> Names;
  TCallback Callback;

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<unsigned char> Counts;   // the counts last seen
  std::vector<unsigned char> Arrived;  // the block of the last delivery
  bool Delivered = false;
  bool Stopping = false;
  bool Baseline = true;  // the first delivery only reports the counts as they are
  IEvents* Events = nullptr;
  std::jthread Worker;

  // What the engine calls, counted by the engine's own references so that it outlives a
  // late call; once detached it passes nothing on.
  class TEngineCallback : public IEventCallbackImpl<TEngineCallback, CheckStatusWrapper> {
   public:
    explicit TEngineCallback(TState* Owner) : fOwner(Owner) {}
    void addRef() override { fRefs.fetch_add(1); }
    int release() override {
      if (fRefs.fetch_sub(1) == 1) {
        delete this;
        return 0;
      }
      return 1;
    }
    void eventCallbackFunction(unsigned int Length, const ISC_UCHAR* Events) override {
      std::lock_guard guard(fOwnerLock);
      if (!fOwner) return;
      std::lock_guard lock(fOwner->Lock);
      if (Length > 0 && Events) fOwner->Arrived.assign(Events, Events + Length);
      fOwner->Delivered = true;
      fOwner->Changed.notify_all();
    }
    void Detach() {
      std::lock_guard guard(fOwnerLock);
      fOwner = nullptr;
    }

   private:
    std::atomic<int> fRefs{1};
    std::mutex fOwnerLock;
    TState* fOwner;
  };
  TEngineCallback* EngineCallback = new TEngineCallback(this);

  ~TState() {
    EngineCallback->Detach();
    EngineCallback->release();
  }

  // Asks the engine for the next delivery against the counts last seen.
  void Queue() {
    IAttachment* att = fbdetail::AttachmentHandle(*Attachment);
    if (!att) throw EFirebirdException("Database is not connected");
    TStatus st;
    IEvents* events = att->queEvents(&st, EngineCallback, static_cast<unsigned>(Counts.size()),
                                     Counts.data());
    st.Check();
    std::lock_guard lock(Lock);
    if (Events) Events->release();
    Events = events;
  }

  void Run() {
    for (;;) {
      std::vector<unsigned char> arrived;
      {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [this] { return Delivered || Stopping; });
        if (Stopping) return;
        Delivered = false;
        arrived.swap(Arrived);
      }
      if (arrived.size() != Counts.size()) continue;  // a cancelled request
      ISC_ULONG rose[20] = {};
      isc_event_counts(rose, static_cast<short>(Counts.size()), Counts.data(), arrived.data());
      const bool baseline = std::exchange(Baseline, false);
      if (!baseline)
        for (std::size_t i = 0; i < Names.size(); ++i)
          if (rose[i] > 0) Callback(Names[i]);
      try {
        Queue();
      } catch (const std::exception&) {
        return;  // the attachment is gone: nothing more will arrive
      }
    }
  }

  // The engine's request is cancelled outside the lock: a delivery in progress takes it.
  void Cancel() noexcept {
    {
      std::lock_guard lock(Lock);
      Stopping = true;
      Changed.notify_all();
    }
    if (Worker.joinable()) Worker.join();
    IEvents* events = nullptr;
    {
      std::lock_guard lock(Lock);
      events = std::exchange(Events, nullptr);
    }
    if (!events) return;
    TStatus st;
    events->cancel(&st);
    if (st.Failed()) events->release();
  }
};

TFbEventAlerter::TFbEventAlerter(TFbAttachment& Attachment, std::vector<std::string> Names,
                                 TCallback Callback)
    : fState(std::make_shared<TState>()) {
  if (Names.empty() || Names.size() > kMaxEventNames)
    throw EFirebirdException("An event alerter takes 1 to 15 event names");
  for (const std::string& name : Names)
    if (name.empty() || name.size() > 255)
      throw EFirebirdException("Event name \"" + name + "\" is empty or too long");
  fState->Attachment = &Attachment;
  fState->Names = std::move(Names);
  fState->Callback = std::move(Callback);
}

TFbEventAlerter::~TFbEventAlerter() { Unregister(); }

void TFbEventAlerter::Register() {
  if (Active()) return;
  TState& state = *fState;
  state.Counts = EventBlock(state.Names);
  state.Arrived.clear();
  state.Delivered = false;
  state.Stopping = false;
  state.Baseline = true;
  state.Queue();
  state.Worker = std::jthread([&state] { state.Run(); });
}

void TFbEventAlerter::Unregister() noexcept {
  if (fState->Worker.joinable() || fState->Events) fState->Cancel();
}

bool TFbEventAlerter::Active() const noexcept { return fState->Worker.joinable(); }

}  // namespace qardoa
