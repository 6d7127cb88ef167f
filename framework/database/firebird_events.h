// Database events of an attachment: the alerter asks the engine for the named events,
// hands every posted event to its callback by name (once per delivery in which its count
// rose) and asks again, until it is unregistered. The callback runs on the alerter's own
// thread, never on the thread that uses the attachment.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/firebird_client.h"

namespace qardoa {

class TFbEventAlerter {
 public:
  using TCallback = std::function<void(const std::string& Name)>;

  // At most 15 names, each at most 255 bytes. The attachment must outlive the alerter.
  TFbEventAlerter(TFbAttachment& Attachment, std::vector<std::string> Names, TCallback Callback);
  ~TFbEventAlerter();
  TFbEventAlerter(const TFbEventAlerter&) = delete;
  TFbEventAlerter& operator=(const TFbEventAlerter&) = delete;

  // Starts listening; raises when the engine refuses. Nothing happens when active.
  void Register();
  // Cancels the engine's request and stops the thread; events posted later are not passed.
  void Unregister() noexcept;
  bool Active() const noexcept;

 private:
  struct TState;
  std::shared_ptr<TState> fState;
};

}  // namespace qardoa
