// TAsyncCorraMsgHandler: the queue thread of an asynchronous link. It hands received
// messages, oldest first, to the handler that the link has at delivery time, away from
// the transport's notice thread, and releases each message afterwards whatever the
// handler answered (a handler keeps one only by moving it out).
#pragma once

#include <string>

#include "framework/corra/corra_handler.h"
#include "framework/tasks/queue_processor.h"

namespace qardoa {

class TAsyncCorraMsgHandler : public AQueueProcessor<TCorraMsg> {
 public:
  // Make it with TThread::Create<TAsyncCorraMsgHandler>(Provider, Sender); it starts at
  // once. Both references must outlive it (the link owns it).
  TAsyncCorraMsgHandler(ICorraMsgHandlerProvider& AMsgHandlerProvider,
                        ICorraMsgSender& AMsgSender);

 protected:
  void OnError(const std::exception& E, const std::string& Method) override;
  void Process(TCorraMsg& Item) override;
  void OnItemFinalize(TCorraMsg& Item) override;

 private:
  ICorraMsgHandlerProvider& fMsgHandlerProvider;
  ICorraMsgSender& fMsgSender;
};

// Stops and frees a link's queue. Called on the queue's own thread (a handler that
// disconnects its link), it lets the queue end and free itself once the handler returns.
void CorraReleaseQueue(TThreadPtr<TAsyncCorraMsgHandler>& Queue) noexcept;

}  // namespace qardoa
