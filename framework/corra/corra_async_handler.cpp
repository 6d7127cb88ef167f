#include "framework/corra/corra_async_handler.h"

#include <thread>

#include "framework/system/app_log.h"

namespace qardoa {

TAsyncCorraMsgHandler::TAsyncCorraMsgHandler(ICorraMsgHandlerProvider& AMsgHandlerProvider,
                                             ICorraMsgSender& AMsgSender)
    : AQueueProcessor<TCorraMsg>(1, INFINITE, false),
      fMsgHandlerProvider(AMsgHandlerProvider),
      fMsgSender(AMsgSender) {}

void TAsyncCorraMsgHandler::OnError(const std::exception& E, const std::string& Method) {
  try {
    if (TLog* log = TLog::Current()) log->Err(&E, "TAsyncCorraMsgHandler." + Method);
  } catch (...) {  // OnError must not raise
  }
}

void TAsyncCorraMsgHandler::Process(TCorraMsg& Item) {
  // Asked now, not when the message was queued: a message queued before the
  // registration answer goes to the handler chosen by it.
  const TCorraMsgHandler handler = fMsgHandlerProvider.GetMsgHandler();
  if (handler) (void)handler(Item, fMsgSender);
}

void TAsyncCorraMsgHandler::OnItemFinalize(TCorraMsg& Item) { Item.Free(); }

void CorraReleaseQueue(TThreadPtr<TAsyncCorraMsgHandler>& Queue) noexcept {
  if (!Queue) return;
  if (Queue->ThreadID() != std::this_thread::get_id()) {
    Queue.reset();
    return;
  }
  TAsyncCorraMsgHandler* own = Queue.release();
  own->SetFreeOnTerminate(true);
  own->Terminate();
}

}  // namespace qardoa
