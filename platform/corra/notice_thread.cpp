#include "platform/corra/notice_thread.h"

#include <utility>

namespace qardoa::corra {

NoticeThread::NoticeThread(Deliver deliver) : deliver_(std::move(deliver)) {}

NoticeThread::~NoticeThread() { Stop(); }

void NoticeThread::Start() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable() || stop_) return;
  thread_ = std::thread([this] { Run(); });
  thread_id_ = thread_.get_id();
}

void NoticeThread::Stop() {
  std::deque<Notice> dropped;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    callback_ = nullptr;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  if (thread_.joinable() && !OnThread()) thread_.join();
}

void NoticeThread::Post(Notice notice) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    queue_.push_back(std::move(notice));
  }
  wake_.notify_one();
}

void NoticeThread::SetCallback(CorraNotifyFunction callback) {
  std::unique_lock lock(mutex_);
  callback_ = callback;
  if (callback == nullptr && !OnThread()) idle_.wait(lock, [this] { return !in_callback_; });
}

void NoticeThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    Notice notice = std::move(queue_.front());
    queue_.pop_front();
    const CorraNotifyFunction callback = callback_;
    in_callback_ = true;
    lock.unlock();
    deliver_(notice, callback);
    notice.link.reset();
    lock.lock();
    in_callback_ = false;
    idle_.notify_all();
  }
  in_callback_ = false;
  idle_.notify_all();
}

}  // namespace qardoa::corra
