#pragma once
// The one thread that calls the program's notification function. Notices of all
// links queue here in the order the event loop raised them, so a slow callback
// never holds up socket work, and the callback runs with no lock of ours held:
// it may pick, send, kill or stop links from inside.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/corra/corra.h"

namespace qardoa::corra {

struct Link;

struct Notice {
  std::int32_t event = 0;
  std::shared_ptr<Link> link;
};

class NoticeThread {
 public:
  // Runs one notice: the engine's bookkeeping around the call of `callback`
  // (null when none is installed).
  using Deliver = std::function<void(const Notice&, CorraNotifyFunction callback)>;

  explicit NoticeThread(Deliver deliver);
  ~NoticeThread();
  NoticeThread(const NoticeThread&) = delete;
  NoticeThread& operator=(const NoticeThread&) = delete;

  void Start();
  // Drops what is queued and joins; no callback runs after it returns.
  void Stop();

  void Post(Notice notice);

  // Removing the function waits for a callback in progress on another thread,
  // so the caller may free what the callback uses once this returns.
  void SetCallback(CorraNotifyFunction callback);

  bool OnThread() const { return std::this_thread::get_id() == thread_id_; }

 private:
  void Run();

  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Notice> queue_;
  CorraNotifyFunction callback_ = nullptr;
  bool in_callback_ = false;
  bool stop_ = false;
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace qardoa::corra
