#include "kernel/gprs/telematics_client.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

std::atomic<Ti_IRZ_ClientMessageHandler*> KrnIRZClient{nullptr};

// pending: GPRS object units and telematics links
void Ti_IRZ_ClientMessageHandler::i_SendTMList() { NotePendingCall("Ti_IRZ_ClientMessageHandler.i_SendTMList", {}); }

}  // namespace qardoa::krn
